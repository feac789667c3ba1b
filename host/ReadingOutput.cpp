/*
 * Renders readings in two forms, aligned text and ordered JSON, both covering the three outcomes
 * of a reading: value, translation failure or damage. Damage is tested before failure in the JSON
 * form, and the plain value is used only when neither is set. Member order in the JSON follows the
 * order of insertion, so moving a statement changes the output.
 */
#include "ReadingOutput.h"

#include <algorithm>
#include <cstring>
#include <iomanip>

#include "Values.h"

namespace cs2host {

namespace {

constexpr const char* kUntranslatable = "<not translatable>";
constexpr const char* kDamaged = "<damaged: ";
constexpr const char* kChangedMark = "  *";

Json failureJson(const kez::lang::AssertionReport& report) {
    return Json{{"component", report.component},
                {"file", report.file},
                {"line", report.line},
                {"operation", report.function},
                {"message", report.message}};
}

}  // namespace

std::string shownValue(const Reading& reading) {
    if (reading.value) return formatValue(*reading.setting, *reading.value);
    // Damage carries its reason into the text, so "bad size" shows as "<damaged: bad size>"; a
    // translation failure shows only the fixed mark.
    return reading.damage ? kDamaged + *reading.damage + '>' : kUntranslatable;
}

void writeLines(std::ostream& out, const std::vector<Reading>& readings) {
    // The widest name must be known before the first line is written, hence two passes over the
    // readings.
    std::size_t nameWidth = 0;
    for (const Reading& reading : readings) nameWidth = std::max(nameWidth, std::strlen(reading.setting->name));
    for (const Reading& reading : readings) {
        const Setting& setting = *reading.setting;
        // Left and right alignment persist on the stream while setw covers one item only, so both
        // are set again for each column. The stream is left-aligned afterwards.
        out << std::left << std::setw(static_cast<int>(nameWidth)) << setting.name << "  " << std::right << std::setw(3)
            << setting.attribute << "  " << std::left << std::setw(11) << kindName(setting.kind) << "  "
            << shownValue(reading) << (reading.changed() ? kChangedMark : "") << '\n';
    }
}

Json readingJson(const Reading& reading) {
    const Setting& setting = *reading.setting;
    Json object{{"name", setting.name}, {"attribute", setting.attribute}, {"kind", kindName(setting.kind)}};
    addValueJson(object, "value", reading);
    // A failed reading ends here with its error or damage member: without a value there is no
    // number to give and nothing to compare with the factory value.
    if (!reading.value) return object;
    // Enumeration values are held as a 32-bit integer; std::get would throw for a kind that holds
    // another type, so the test on kind must stay.
    if (setting.kind == Kind::Enumeration) object["number"] = std::get<std::int32_t>(*reading.value);
    object["changed"] = reading.changed();
    return object;
}

// The caller picks the key for a good value only; a failed one goes under "damaged" or "error"
// whatever member says. Adding two failed readings to the same object would therefore overwrite
// the first if both failed alike.
void addValueJson(Json& object, const char* member, const Reading& reading) {
    if (reading.damage)
        object["damaged"] = *reading.damage;
    else if (reading.failure)
        object["error"] = failureJson(*reading.failure);
    else
        object[member] = jsonValue(*reading.setting, *reading.value);
}

}  // namespace cs2host
