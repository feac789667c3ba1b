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

// Writes the factory settings into store (a backend, or one opening of a store in a file),
// making the node path where it is absent.
template <class Store>
void fillWithFactorySettings(Store& store) {
    const FactoryNode& node = factorySettings();
    NodeKey key = store.rootKey();
    for (const std::int32_t id : node.path) key = store.child(key, id);
    for (const FactoryAttribute& attribute : node.attributes) {
        if (const auto* text = std::get_if<std::string>(&attribute.value)) store.setString(key, attribute.id, *text);
        if (const auto* flag = std::get_if<bool>(&attribute.value)) store.setBool(key, attribute.id, *flag);
        if (const auto* record = std::get_if<RemAttributeValue>(&attribute.value))
            store.setRecord(key, attribute.id, *record);
    }
}

}  // namespace kez::ctlrsvc::persistlib
