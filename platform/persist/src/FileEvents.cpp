/*
 * Counts file events without a thread: they wait in the kernel's queue until watch or eventsOf
 * reads them into the counters of one shared hub, under its mutex. A caller takes a Watch,
 * compares successive results of eventsOf to notice a change, and hands it back with unwatch. The
 * serial tells a descriptor's present entry from an ended one.
 */
#include "persist/src/FileEvents.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <map>
#include <mutex>

namespace kez::ctlrsvc::persistlib::fileevents {

namespace {

struct Watched {
    std::uint64_t serial;
    int users;
    std::uint64_t events;
};

struct Hub {
    std::mutex mutex;
    // Non-blocking, so that the read in readEvents fails on an empty queue and ends its loop
    // instead of hanging under the mutex.
    int descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    std::uint64_t serials = 0;
    std::uint64_t lost = 0;  // events a full queue dropped: every watch may have had one
    std::map<int, Watched> watched;
};

Hub& hub() {
    static Hub* const events = new Hub;  // never destroyed: closing it would wait for the kernel
    return *events;
}

// Reads every event that waits. Call under the hub's mutex.
void readEvents(Hub& events) {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(events.descriptor, buffer, sizeof buffer);
        if (got <= 0) return;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // An overflow event carries descriptor -1, so it finds no entry below and counts only
            // here.
            if (event->mask & IN_Q_OVERFLOW) ++events.lost;
            const auto found = events.watched.find(event->wd);
            if (found == events.watched.end()) continue;
            ++found->second.events;
            // The kernel ended it: its descriptor may be given to another file from now on.
            if (event->mask & IN_IGNORED) events.watched.erase(found);
        }
    }
}

}  // namespace

Watch watch(const std::string& path, std::uint32_t mask) {
    Hub& events = hub();
    const std::lock_guard<std::mutex> lock(events.mutex);
    if (events.descriptor < 0) return {};
    // Lets a waiting IN_IGNORED remove its entry before the add below could return the same
    // descriptor.
    readEvents(events);
    // A file already watched gives its old descriptor again; IN_MASK_ADD widens its mask, where a
    // plain add would replace what earlier users asked for.
    const int descriptor = ::inotify_add_watch(events.descriptor, path.c_str(), mask | IN_MASK_ADD);
    if (descriptor < 0) return {};
    // The serial is spent even when the entry exists: two watches of one file share serial 1, and
    // the next file gets 3.
    auto [entry, added] = events.watched.try_emplace(descriptor, Watched{++events.serials, 0, 0});
    ++entry->second.users;
    return {descriptor, entry->second.serial};
}

void unwatch(const Watch& watch) {
    if (watch.descriptor < 0) return;
    Hub& events = hub();
    const std::lock_guard<std::mutex> lock(events.mutex);
    const auto found = events.watched.find(watch.descriptor);
    if (found == events.watched.end() || found->second.serial != watch.serial) return;
    if (--found->second.users > 0) return;
    ::inotify_rm_watch(events.descriptor, watch.descriptor);
    events.watched.erase(found);
}

std::optional<std::uint64_t> eventsOf(const Watch& watch) {
    if (watch.descriptor < 0) return std::nullopt;
    Hub& events = hub();
    const std::lock_guard<std::mutex> lock(events.mutex);
    readEvents(events);
    const auto found = events.watched.find(watch.descriptor);
    if (found == events.watched.end() || found->second.serial != watch.serial) return std::nullopt;
    // Only a difference between two results means anything: after 2 losses a new watch starts at
    // 2, not 0.
    return found->second.events + events.lost;
}

}  // namespace kez::ctlrsvc::persistlib::fileevents
