// Which of the changes a store recorded a command works on, as its plan says: the changes
// history and watch show, and what undo and restore take back. Plain values, built and used
// on the host's one thread.
#pragma once

#include <cstdint>

#include "persist/StoreHistory.h"

namespace cs2host {

// What undo and restore take back: the last count changes, every change after the change of
// an id, or every change after the last one made at or before a time.
struct TakeBackTarget {
    enum class Kind { LastChanges, AfterChange, AfterTime };
    Kind kind = Kind::LastChanges;
    std::int64_t value = 0;  // the count, the id, or the time (UTC ms)
};

struct HistorySelection {
    kez::ctlrsvc::persistlib::HistoryQuery query;  // history, watch
    TakeBackTarget takeBack;                       // undo, restore
};

}  // namespace cs2host
