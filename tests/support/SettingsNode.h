// A test's own handle on the settings node (root, 171, 134), to put records into the
// store as it would hand them back, or to read what it keeps. Needs a registered client.
#pragma once

#include <cstdint>
#include <string>

#include "persist/Resource.h"

namespace cs2test {

kez::ctlrsvc::persistlib::Resource settingsNode();

// Stores a record of any type code, value and text at attribute id of the settings node.
void storeRecord(std::int32_t id, std::int32_t valueType, std::int32_t enumValue, const std::string& text = {});

}  // namespace cs2test
