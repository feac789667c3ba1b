// The vtable slot that a pointer to a virtual member function names, read from its
// Itanium C++ ABI representation (1 + the slot's byte offset in the vtable). Lets tests
// state the slot order of an interface so that moving a declaration fails them. Pure.
#pragma once

#include <cstddef>
#include <cstring>
#include <optional>

namespace cs2test {

// The slot of member, or empty when member does not name a virtual function.
template <class Class, class Function>
std::optional<std::size_t> virtualSlot(Function Class::*member) {
    static_assert(sizeof member == 2 * sizeof(std::ptrdiff_t), "an Itanium pointer to member function");
    std::ptrdiff_t word;
    std::memcpy(&word, &member, sizeof word);
    if (word % 2 == 0) return std::nullopt;
    return static_cast<std::size_t>(word - 1) / sizeof(void*);
}

}  // namespace cs2test
