// What a call raised, for tests of the two fatal paths: ToString's int and the throwing
// assertion handler's AssertionFailure. Anything else passes on. Stateless.
#pragma once

#include <optional>

#include "lang/LangControl.h"

namespace cs2test {

// The int that call raised, or empty when it returned.
template <class Call>
std::optional<int> intRaisedBy(Call&& call) {
    try {
        call();
    } catch (int raised) {
        return raised;
    }
    return std::nullopt;
}

// The report of the assertion that call raised, or empty when it returned.
template <class Call>
std::optional<kez::lang::AssertionReport> assertionRaisedBy(Call&& call) {
    try {
        call();
    } catch (const kez::lang::AssertionFailure& failure) {
        return failure.report();
    }
    return std::nullopt;
}

}  // namespace cs2test
