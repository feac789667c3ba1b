/*
 * Reaches the settings node by walking from the root through 171 to 134 on every call, and writes
 * records there with flags 0.
 */
#include "SettingsNode.h"

namespace cs2test {

using kez::ctlrsvc::persistlib::RemAttributeValue;
using kez::ctlrsvc::persistlib::Resource;

Resource settingsNode() { return Resource::getRoot().getResource(171, 0).getResource(134, 0); }

void storeRecord(std::int32_t id, std::int32_t valueType, std::int32_t enumValue, const std::string& text) {
    settingsNode().setAttributeValue(id, RemAttributeValue::stored(valueType, enumValue, text), 0);
}

}  // namespace cs2test
