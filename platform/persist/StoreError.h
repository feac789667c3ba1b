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

// One attribute cannot be read as asked: it is absent, holds another kind, or holds what
// no value of its kind can be (a number beyond 32 bits, a real, a text in place of a
// number). The store itself is sound; a write of the attribute replaces what it holds.
class DamagedAttribute : public StoreError {
public:
    using StoreError::StoreError;
};

// Opened for reading, there is no store at the path yet (no file, or an empty one).
class NoStore : public StoreError {
public:
    using StoreError::StoreError;
};

// "root" or "node 134": how messages name a node.
std::string nodeName(bool isRoot, std::int32_t id);

// How messages name the three kinds of attribute.
inline constexpr const char* kTextKind = "a text";
inline constexpr const char* kFlagKind = "a flag";
inline constexpr const char* kRecordKind = "a value record";

// The errors every backend raises alike: a node key it does not have, an attribute that is
// absent, an attribute that holds another kind (held, wanted: as the k...Kind texts name them),
// or a part that does not fit its kind.
StoreError noNodeWithKey(std::int64_t key);
DamagedAttribute noAttribute(const std::string& node, std::int32_t id);
DamagedAttribute otherKind(const std::string& node, std::int32_t id, const char* held, const char* wanted);
// An attribute of kind wanted whose stored part (what) is not what that kind holds.
DamagedAttribute unfitPart(const std::string& node, std::int32_t id, const char* wanted, const std::string& what);

}  // namespace kez::ctlrsvc::persistlib
