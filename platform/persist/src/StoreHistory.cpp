/*
 * Reads recorded changes and values from a store, and writes a recorded value back through the
 * store's ordinary setters. Reading needs the SQLite backend, which is found at run time; writing
 * works with any backend.
 */
#include "persist/StoreHistory.h"

#include <limits>

#include "persist/StoreError.h"
#include "persist/src/SqliteBackend.h"

namespace kez::ctlrsvc::persistlib {

namespace {

SqliteBackend& keeperOf(StoreBackend& store) {
    // The pointer form of the cast gives null for another backend, which becomes a StoreError
    // instead of std::bad_cast.
    auto* sqlite = dynamic_cast<SqliteBackend*>(&store);
    if (sqlite == nullptr) throw StoreError("persist: this store keeps no history (only a store in a file does)");
    return *sqlite;
}

// Throws instead of wrapping: 2147483648 is one too many and would otherwise turn into
// -2147483648.
std::int32_t fitted(std::int64_t part, const char* what) {
    if (part < std::numeric_limits<std::int32_t>::min() || part > std::numeric_limits<std::int32_t>::max())
        throw StoreError(std::string("persist: a recorded ") + what + " of " + std::to_string(part) +
                         " does not fit a value record");
    return static_cast<std::int32_t>(part);
}

}  // namespace

std::vector<Change> readHistory(StoreBackend& store, const HistoryQuery& query) {
    return keeperOf(store).readHistory(query);
}

RecordedValue readRecorded(StoreBackend& store, NodeKey node, std::int32_t attribute) {
    return keeperOf(store).readStored(node, attribute);
}

void writeRecorded(StoreBackend& store, NodeKey node, std::int32_t attribute, const RecordedValue& value) {
    switch (value.kind) {
        case RecordedValue::Kind::Text:
            return store.setString(node, attribute, value.text);
        case RecordedValue::Kind::Flag:
            // Any number but 0 is written back as true, 2 as well as 1.
            return store.setBool(node, attribute, value.number != 0);
        case RecordedValue::Kind::Record:
            // Both numbers are checked before setRecord is entered, so one that does not fit
            // leaves the attribute as it was.
            return store.setRecord(node, attribute,
                                   RemAttributeValue::stored(fitted(value.typeCode, "type code"),
                                                             fitted(value.number, "number"), value.text));
        case RecordedValue::Kind::Absent:
            break;
    }
    throw StoreError("persist: attribute " + std::to_string(attribute) +
                     " was absent, and a store cannot make an attribute absent again");
}

}  // namespace kez::ctlrsvc::persistlib
