/*
 * Turns a stored value into one line of text by visiting the variant, with a different prefix for
 * each kind, so that the text "flag on" can never compare equal to a true flag.
 */
#include "StoredValues.h"

namespace platformtest {

std::string shown(const StoredValue& value) {
    return std::visit(Overloaded{[](const std::string& text) { return "text \"" + text + '"'; },
                                 [](bool flag) { return std::string(flag ? "flag on" : "flag off"); },
                                 [](const RemAttributeValue& record) {
                                     return "record type " + std::to_string(record.mValueType) + " value " +
                                            std::to_string(record.mEnumValue) + " \"" + record.mText + '"';
                                 }},
                      value);
}

}  // namespace platformtest
