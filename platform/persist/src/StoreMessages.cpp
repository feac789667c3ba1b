/*
 * Builds the wording of the store's errors from their parts. The functions return the error rather
 * than throw it, so the caller raises it; node is expected as nodeName gives it.
 */
#include "persist/src/StoreMessages.h"

namespace kez::ctlrsvc::persistlib {

std::string keptTogether(const std::string& path) {
    // Starts with a semicolon and has no full stop, as it is appended to a sentence already begun.
    return "; a store is the files \"" + path + "\", \"" + path + "-wal\" and \"" + path +
           "-shm\", kept, moved and removed together, and a backup is put in a store's place with "
           "\"cs2-host restore-backup BACKUP\", never by moving it over the file";
}

std::string nodeName(bool isRoot, std::int32_t id) { return isRoot ? "root" : "node " + std::to_string(id); }

StoreError noNodeWithKey(std::int64_t key) { return StoreError("persist: no node with key " + std::to_string(key)); }

DamagedAttribute noAttribute(const std::string& node, std::int32_t id) {
    return DamagedAttribute("persist: " + node + " has no attribute " + std::to_string(id));
}

// With "root", 12, "a flag" and "a text" this reads "persist: attribute 12 of root holds a flag,
// not a text".
DamagedAttribute otherKind(const std::string& node, std::int32_t id, const char* held, const char* wanted) {
    return DamagedAttribute("persist: attribute " + std::to_string(id) + " of " + node + " holds " + held + ", not " +
                            wanted);
}

// what follows "but its", so it must begin with a noun and carry its own verb.
DamagedAttribute unfitPart(const std::string& node, std::int32_t id, const char* wanted, const std::string& what) {
    return DamagedAttribute("persist: attribute " + std::to_string(id) + " of " + node + " should hold " + wanted +
                            " but its " + what);
}

}  // namespace kez::ctlrsvc::persistlib
