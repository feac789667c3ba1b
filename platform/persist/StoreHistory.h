// The history an SQLite store keeps of every change of an attribute, whoever makes it: when,
// which program and user, the value before and after, and the host command if any. Each
// record is written in the transaction of its change. The memory store keeps no history.
// Thread-safe as the backend is; the change command is process-wide.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "KezExport.h"
#include "persist/StoreBackend.h"

namespace kez::ctlrsvc::persistlib {

// An attribute's value whole, as the store keeps it: absent, a text, a flag (number 0 or 1),
// or a value record (type code, number, text).
struct RecordedValue {
    enum class Kind { Absent, Text, Flag, Record };
    Kind kind = Kind::Absent;
    std::string text;
    std::int64_t number = 0;
    std::int64_t typeCode = 0;

    bool operator==(const RecordedValue& other) const noexcept {
        return kind == other.kind && text == other.text && number == other.number && typeCode == other.typeCode;
    }
    bool operator!=(const RecordedValue& other) const noexcept { return !(*this == other); }
};

struct Change {
    std::int64_t id = 0;    // grows in commit order, never given twice
    std::int64_t atMs = 0;  // UTC, milliseconds since 1970
    std::string program;
    std::int64_t pid = 0;
    std::int64_t uid = 0;
    std::string user;
    std::string command;  // the host command that made it ("set"), empty for other writers
    NodeKey node = 0;     // the key of the node, as the backend names it
    std::int32_t nodeId = 0;
    std::int32_t attribute = 0;
    RecordedValue before;
    RecordedValue after;
};

struct HistoryQuery {
    enum class Order { NewestFirst, OldestFirst };
    std::vector<std::int32_t> attributes;  // empty: every attribute
    std::int64_t afterId = 0;              // only changes with a greater id
    std::int64_t beforeId = 0;             // only changes with a smaller id (0: any)
    std::optional<std::int64_t> sinceMs;   // only changes made at or after
    std::size_t limit = 0;                 // at most this many (0: all)
    Order order = Order::NewestFirst;
};

// The recorded changes that match query. A store of an older schema, which has recorded
// nothing yet, gives none; the memory store raises StoreError. Inside a transaction on store,
// sees what the transaction sees.
KEZ_EXPORT std::vector<Change> readHistory(StoreBackend& store, const HistoryQuery& query);

// The attribute's value now, whole (Absent where it is not there); StoreError on the memory
// store.
KEZ_EXPORT RecordedValue readRecorded(StoreBackend& store, NodeKey node, std::int32_t attribute);

// Writes value as it was recorded (taking a change back); StoreError for Absent, which a
// store cannot write.
KEZ_EXPORT void writeRecorded(StoreBackend& store, NodeKey node, std::int32_t attribute, const RecordedValue& value);

// The command that the changes this process makes from now on are recorded with, e.g.
// "import settings.json"; empty (the start) records none.
KEZ_EXPORT void setChangeCommand(std::string command);

// How many changes a store keeps at least, and for how many days at least: a change goes
// once it is older than both bounds allow. A store's own row of bounds overrides these.
inline constexpr std::int64_t kKeptChanges = 10000;
inline constexpr std::int64_t kKeptDays = 365;

}  // namespace kez::ctlrsvc::persistlib
