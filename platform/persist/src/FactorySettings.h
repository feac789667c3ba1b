// What a new settings store holds from the start: the colour settings node (root, child
// 171, its child 134) with the factory value of each of its twenty attributes, in the
// store's own terms and as the colour server sees it through the plug-in, side by side.
// Built once on first use, read-only afterwards, thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "Interfaces/PersistAttributeValue.h"
#include "persist/PersistControl.h"
#include "persist/StoreBackend.h"

namespace kez::ctlrsvc::persistlib {

struct FactoryAttribute {
    std::int32_t id;
    std::variant<std::string, bool, RemAttributeValue> value;
    ShownValue shown;
};

struct FactoryNode {
    std::vector<std::int32_t> path;  // child ids from the root down
    std::vector<FactoryAttribute> attributes;
};

const FactoryNode& factorySettings();

// Writes the factory settings into store, making the node path where it is absent.
void fillWithFactorySettings(StoreBackend& store);

}  // namespace kez::ctlrsvc::persistlib
