// What the settings store raises when it cannot do what was asked: an absent attribute,
// a value of another kind, a detached handle, an unreadable store. what() says which.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kez::ctlrsvc::persistlib {

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "root" or "node 134": how messages name a node.
std::string nodeName(bool isRoot, std::int32_t id);

}  // namespace kez::ctlrsvc::persistlib
