// The messages of what the store raises, alike for every backend: how a node, a kind and
// each failure of a read are named. Stateless and thread-safe.
#pragma once

#include <cstdint>
#include <string>

#include "persist/StoreError.h"

namespace kez::ctlrsvc::persistlib {

// "root" or "node 134": how messages name a node.
std::string nodeName(bool isRoot, std::int32_t id);

// What messages say of a store another program keeps locked, while one waits and once it
// gave up.
inline constexpr const char* kLockedByAnother = "is locked by another program";

// How messages name the three kinds of attribute.
inline constexpr const char* kTextKind = "a text";
inline constexpr const char* kFlagKind = "a flag";
inline constexpr const char* kRecordKind = "a value record";

// What a refusal of a damaged or mismatched store adds: which files make the store at path,
// and how a backup is put in its place.
std::string keptTogether(const std::string& path);

// The errors every backend raises alike: a node key it does not have, an attribute that is
// absent, an attribute that holds another kind (held, wanted: as the k...Kind texts name them),
// or a part that does not fit its kind.
StoreError noNodeWithKey(std::int64_t key);
DamagedAttribute noAttribute(const std::string& node, std::int32_t id);
DamagedAttribute otherKind(const std::string& node, std::int32_t id, const char* held, const char* wanted);
// An attribute of kind wanted whose stored part (what) is not what that kind holds.
DamagedAttribute unfitPart(const std::string& node, std::int32_t id, const char* wanted, const std::string& what);

}  // namespace kez::ctlrsvc::persistlib
