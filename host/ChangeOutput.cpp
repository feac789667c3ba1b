#include "ChangeOutput.h"

#include <algorithm>

#include "ChangeLine.h"
#include "ReadingOutput.h"
#include "TimeText.h"
#include "Values.h"

namespace cs2host {

namespace {

using kez::ctlrsvc::persistlib::Change;
using kez::ctlrsvc::persistlib::RecordedValue;

constexpr const char* kAbsent = "<absent>";
constexpr const char* kGap = "  ";
// What readingJson gives that a recorded value's object leaves out: the change says them once.
constexpr const char* kSettingMembers[] = {"name", "attribute", "kind", "changed"};

Json storedJson(const RecordedValue& value) {
    switch (value.kind) {
        case RecordedValue::Kind::Text:
            return Json{{"kind", "text"}, {"text", value.text}};
        case RecordedValue::Kind::Flag:
            return Json{{"kind", "flag"}, {"number", value.number}};
        case RecordedValue::Kind::Record:
            return Json{
                {"kind", "record"}, {"number", value.number}, {"typeCode", value.typeCode}, {"text", value.text}};
        case RecordedValue::Kind::Absent:
            break;
    }
    return nullptr;
}

// null for an absent value; a translated one as a reading gives it ({"value", ["number"]}),
// any other as stored, with the plug-in's report or the damage beside it for a known setting.
Json valueJson(RecordedReader& reader, const Setting* setting, const RecordedValue& value) {
    if (value.kind == RecordedValue::Kind::Absent) return nullptr;
    Json object = Json::object();
    if (setting != nullptr) {
        object = readingJson(reader.read(*setting, value));
        for (const char* member : kSettingMembers) object.erase(member);
        if (object.contains("value")) return object;
    }
    Json stored{{"stored", storedJson(value)}};
    stored.update(object);
    return stored;
}

}  // namespace

std::string storedRecorded(const RecordedValue& value) {
    switch (value.kind) {
        case RecordedValue::Kind::Text:
            return dumpJson(Json(value.text));
        case RecordedValue::Kind::Flag:
            return "flag " + std::to_string(value.number);
        case RecordedValue::Kind::Record:
            return "record " + std::to_string(value.number) + " (type " + std::to_string(value.typeCode) + ", " +
                   dumpJson(Json(value.text)) + ")";
        case RecordedValue::Kind::Absent:
            break;
    }
    return kAbsent;
}

std::string recordedName(const Setting* setting, std::int32_t nodeId, std::int32_t attribute) {
    if (setting != nullptr) return setting->name;
    return "attribute " + std::to_string(attribute) + " of node " + std::to_string(nodeId);
}

std::string shownRecorded(RecordedReader& reader, const Setting* setting, const RecordedValue& value) {
    if (setting == nullptr || value.kind == RecordedValue::Kind::Absent) return storedRecorded(value);
    const Reading reading = reader.read(*setting, value);
    if (reading.value) return formatValue(*setting, *reading.value);
    return storedRecorded(value) + ' ' + shownValue(reading);
}

// A name as the history recorded it (a program, a user, a command with its file): as it is,
// or, where it holds a control character that would break the line or reach the terminal,
// quoted with every such character escaped, as texts are.
std::string lineSafe(const std::string& name) {
    const bool plain = std::none_of(name.begin(), name.end(),
                                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
    return plain ? name : dumpJson(Json(name));
}

std::string historyLine(RecordedReader& reader, const Change& change) {
    const Setting* setting = reader.settingOf(change.node, change.attribute);
    std::string line = std::to_string(change.id) + kGap + localTimeText(change.atMs) + kGap +
                       recordedName(setting, change.nodeId, change.attribute) + kGap +
                       shortened(shownRecorded(reader, setting, change.before)) + " -> " +
                       shortened(shownRecorded(reader, setting, change.after)) + kGap + lineSafe(change.program) + '[' +
                       std::to_string(change.pid) + ']' + kGap + lineSafe(change.user);
    if (!change.command.empty()) line += kGap + lineSafe(change.command);
    return line + '\n';
}

Json historyJson(RecordedReader& reader, const Change& change) {
    const Setting* setting = reader.settingOf(change.node, change.attribute);
    return Json{{"id", change.id},
                {"time", isoTimeText(change.atMs)},
                {"name", setting != nullptr ? Json(setting->name) : Json(nullptr)},
                {"node", change.nodeId},
                {"attribute", change.attribute},
                {"kind", setting != nullptr ? Json(kindName(setting->kind)) : Json(nullptr)},
                {"before", valueJson(reader, setting, change.before)},
                {"after", valueJson(reader, setting, change.after)},
                {"program", change.program},
                {"pid", change.pid},
                {"uid", change.uid},
                {"user", change.user},
                {"command", change.command.empty() ? Json(nullptr) : Json(change.command)}};
}

std::string historyEntry(RecordedReader& reader, const Change& change, bool json) {
    return json ? dumpJson(historyJson(reader, change)) + '\n' : historyLine(reader, change);
}

}  // namespace cs2host
