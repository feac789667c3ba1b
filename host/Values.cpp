/*
 * Turns text into a setting's value and a value back into text, each by the setting's kind.
 * parseValue matches the text against switch words, names, aliases and numbers, and what matches
 * nothing ends in refuseValue, whose message takes its list from allowedValues. plainValue gives
 * the bare text of a value, on which formatValue and jsonValue build where a kind needs no form of
 * its own. The value must hold the type that belongs to the setting's kind, or std::get throws.
 */
#include "Values.h"

#include <optional>

#include "CaseInsensitive.h"
#include "Exchange.h"
#include "ExitCode.h"
#include "Utf8.h"

namespace cs2host {

namespace {

struct SwitchWord {
    const char* word;
    bool value;
};

// The first two are how switches are shown; all are accepted.
constexpr SwitchWord kSwitchWords[] = {{"on", true},  {"off", false}, {"true", true}, {"false", false},
                                       {"yes", true}, {"no", false},  {"1", true},    {"0", false}};
constexpr std::size_t kShownSwitchWords = 2;

// Relies on the order of the table: entry 0 is the word shown for true, entry 1 the one for false.
const char* switchWord(bool value) { return kSwitchWords[value ? 0 : 1].word; }

bool isNumber(const std::string& text) {
    std::size_t start = text.size() > 1 && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    // A sign counts only when something follows it, so "-" alone is no number. At most nine digits
    // pass, so the value fits 32 bits and std::stoi cannot throw for its range.
    return text.size() > start && text.size() - start < 10 &&
           text.find_first_not_of("0123456789", start) == std::string::npos;
}

const kez::iface::colour::ValueName* findName(kez::iface::colour::ValueNames names, const std::string& text) {
    for (const auto& entry : names)
        if (equalsIgnoringCase(entry.name, text)) return &entry;
    return nullptr;
}

// The number a name, an alias or a number stands for; nothing for any other text.
std::optional<std::int32_t> enumerationValue(const Setting& setting, const std::string& text) {
    // Names come before aliases and numbers last, so a name made of digits would win over the
    // number it spells.
    for (const auto names : {setting.names, setting.aliases})
        if (const auto* entry = findName(names, text)) return entry->value;
    if (isNumber(text)) return std::stoi(text);
    return std::nullopt;
}

}  // namespace

Value parseValue(const Setting& setting, const std::string& text) {
    switch (setting.kind) {
        case Kind::Text:
            // Counted in bytes, not characters, so a text with accents reaches the limit sooner.
            if (text.size() > kLongestText)
                throw HostError(Usage, setting.name + std::string(": the text is ") + std::to_string(text.size()) +
                                           " bytes long; a text is at most " + std::to_string(kLongestText));
            if (isUtf8(text)) return Value(text);
            throw HostError(Usage, setting.name + std::string(": the text is not valid UTF-8; a text must be, so "
                                                              "that an export carries it unchanged"));
        case Kind::Switch:
            for (const SwitchWord& word : kSwitchWords)
                if (equalsIgnoringCase(word.word, text)) return Value(word.value);
            break;
        case Kind::Enumeration: {
            const std::optional<std::int32_t> value = enumerationValue(setting, text);
            // A number can be any that isNumber lets through, so it is accepted only if the
            // setting has a name for it.
            if (value && setting.names.nameOf(*value) != nullptr) return Value(*value);
            break;
        }
    }
    // Reached by switches and enumerations alone, since a text has returned or thrown by now. The
    // quotes that dumpJson adds keep an empty text visible in the message.
    refuseValue(setting, dumpJson(Json(text)));
}

void refuseValue(const Setting& setting, const std::string& shown) {
    throw HostError(Usage,
                    setting.name + std::string(": ") + shown + " is not allowed; allowed: " + allowedValues(setting));
}

Json jsonValue(const Setting& setting, const Value& value) {
    if (setting.kind == Kind::Switch) return Json(std::get<bool>(value));
    return Json(plainValue(setting, value));
}

std::string plainValue(const Setting& setting, const Value& value) {
    switch (setting.kind) {
        case Kind::Text:
            return std::get<std::string>(value);
        case Kind::Switch:
            return switchWord(std::get<bool>(value));
        case Kind::Enumeration:
            break;
    }
    const std::int32_t number = std::get<std::int32_t>(value);
    const char* name = setting.names.nameOf(number);
    // A value without a name is still shown, as its digits: formatValue makes "7 (7)" of an
    // unnamed 7. parseValue would refuse that 7.
    return name != nullptr ? name : std::to_string(number);
}

std::string formatValue(const Setting& setting, const Value& value) {
    if (setting.kind == Kind::Text) return dumpJson(Json(std::get<std::string>(value)));
    if (setting.kind == Kind::Switch) return plainValue(setting, value);
    return plainValue(setting, value) + " (" + std::to_string(std::get<std::int32_t>(value)) + ")";
}

std::string allowedValues(const Setting& setting) {
    std::string shown;
    std::string also;
    const auto add = [](std::string& list, const std::string& item) { list += (list.empty() ? "" : ", ") + item; };
    switch (setting.kind) {
        case Kind::Text:
            return "any text, an empty one too";
        case Kind::Switch:
            // Gives "on, off (also true, false, yes, no, 1, 0)".
            for (std::size_t i = 0; i < std::size(kSwitchWords); ++i)
                add(i < kShownSwitchWords ? shown : also, kSwitchWords[i].word);
            break;
        case Kind::Enumeration:
            for (const auto& entry : setting.names) add(shown, formatValue(setting, Value(entry.value)));
            // An alias is listed with the name it stands for, so its value must be one that
            // setting.names holds.
            for (const auto& entry : setting.aliases)
                add(also, entry.name + std::string(" = ") + setting.names.nameOf(entry.value));
            break;
    }
    return also.empty() ? shown : shown + " (also " + also + ")";
}

}  // namespace cs2host
