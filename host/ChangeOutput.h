// How history and watch show a recorded change, and how undo and restore name settings and
// recorded values: a setting the host knows by its name and its values as show prints them
// (translated by the plug-in; one it cannot translate as stored, with show's note), any other
// attribute by its id and its values as stored. Used on the host's one thread.
#pragma once

#include <cstdint>
#include <string>

#include "Json.h"
#include "RecordedReader.h"
#include "Setting.h"
#include "persist/StoreHistory.h"

namespace cs2host {

// The setting's name, or "attribute ID of node NODE" for one the host does not know (null).
std::string recordedName(const Setting* setting, std::int32_t nodeId, std::int32_t attribute);

// The value as show prints it, or as stored ("record 9 (type 94, \"NAME\")") followed by
// show's note when the plug-in cannot translate it; "<absent>" for an absent one.
std::string shownRecorded(RecordedReader& reader, const Setting* setting,
                          const kez::ctlrsvc::persistlib::RecordedValue& value);

// The value as stored, whatever the setting: "flag 1", "record 9 (type 94, \"NAME\")".
std::string storedRecorded(const kez::ctlrsvc::persistlib::RecordedValue& value);

// ID  TIME  NAME  OLD -> NEW  PROGRAM[PID]  USER  COMMAND, and a newline.
std::string historyLine(RecordedReader& reader, const kez::ctlrsvc::persistlib::Change& change);

// {"id", "time", "name", "node", "attribute", "kind", "before", "after", "program", "pid",
// "uid", "user", "command"}, as the README describes it.
Json historyJson(RecordedReader& reader, const kez::ctlrsvc::persistlib::Change& change);

// The change as historyLine gives it, or with json as historyJson's object on a line.
std::string historyEntry(RecordedReader& reader, const kez::ctlrsvc::persistlib::Change& change, bool json);

}  // namespace cs2host
