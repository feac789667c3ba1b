/*
 * Words the store's errors in one place; the functions return the StoreError instead of throwing
 * it, so the throw stays with the caller.
 */
#include "persist/StoreError.h"

namespace kez::ctlrsvc::persistlib {

// The id is ignored for the root; otherwise id 134 gives "node 134".
std::string nodeName(bool isRoot, std::int32_t id) { return isRoot ? "root" : "node " + std::to_string(id); }

StoreError noNodeWithKey(std::int64_t key) { return StoreError("persist: no node with key " + std::to_string(key)); }

StoreError noAttribute(const std::string& node, std::int32_t id) {
    return StoreError("persist: " + node + " has no attribute " + std::to_string(id));
}

StoreError otherKind(const std::string& node, std::int32_t id, const char* held, const char* wanted) {
    return StoreError("persist: attribute " + std::to_string(id) + " of " + node + " holds " + held + ", not " +
                      wanted);
}

}  // namespace kez::ctlrsvc::persistlib
