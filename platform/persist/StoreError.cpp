#include "persist/StoreError.h"

namespace kez::ctlrsvc::persistlib {

std::string nodeName(bool isRoot, std::int32_t id) { return isRoot ? "root" : "node " + std::to_string(id); }

}  // namespace kez::ctlrsvc::persistlib
