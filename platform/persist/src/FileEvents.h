// One inotify instance for the whole process, never closed, whose watches are shared and
// counted: closing an instance that holds watches waits for the kernel (10 to 15 ms here), which
// a program would pay at each store it opens and again at its exit, where adding and removing a
// watch costs microseconds. Thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kez::ctlrsvc::persistlib::fileevents {

struct Watch {
    int descriptor = -1;       // -1: none could be had
    std::uint64_t serial = 0;  // which of the watches the descriptor was given to
};

// A watch of path for the events of mask; one that gets no descriptor where none can be had.
Watch watch(const std::string& path, std::uint32_t mask);
void unwatch(const Watch& watch);

// How many events the watch has had, all that wait read first, events lost to a full queue
// counted for every watch; none where the watch has ended (its file gone) or never began.
std::optional<std::uint64_t> eventsOf(const Watch& watch);

}  // namespace kez::ctlrsvc::persistlib::fileevents
