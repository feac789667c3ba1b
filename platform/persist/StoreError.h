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

// How messages name the three kinds of attribute.
inline constexpr const char* kTextKind = "a text";
inline constexpr const char* kFlagKind = "a flag";
inline constexpr const char* kRecordKind = "a value record";

// The errors every backend raises alike: a node key it does not have, an attribute that is
// absent, an attribute that holds another kind (held, wanted: as the k...Kind texts name them).
StoreError noNodeWithKey(std::int64_t key);
StoreError noAttribute(const std::string& node, std::int32_t id);
StoreError otherKind(const std::string& node, std::int32_t id, const char* held, const char* wanted);

}  // namespace kez::ctlrsvc::persistlib
