// Waits, without spending time, until a store may have changed: inotify on the store file, its
// write-ahead log and its folder (for a log made later), SIGINT and SIGTERM through a signal
// descriptor (blocked while it lives), and the end of standard output closed by its reader;
// with looks that follow a write until its commit shows, and a slow look now and then in case
// inotify is unavailable or misses a write (another machine's, on a network file system).
// Owned by watch, on the host's one thread.
#pragma once

#include <signal.h>

#include <optional>
#include <string>

namespace cs2host {

class StoreWatch {
public:
    // LogMade: the store's log or its index was made, so that a reader that found them
    // missing, and so read a private copy of the store, now reads the store itself when it
    // opens it anew.
    enum class Wake { MayHaveChanged, LogMade, Stopped, OutputClosed };

    // HostError (Failure) when the signals cannot be received.
    explicit StoreWatch(const std::string& storePath);
    ~StoreWatch();
    StoreWatch(const StoreWatch&) = delete;
    StoreWatch& operator=(const StoreWatch&) = delete;

    // Returns once a write may have changed the store (or the slow look is due), a signal came,
    // or the reader of standard output has gone.
    Wake wait();

private:
    void watchLog();
    // Reads every event there is: what they say of the store, or nothing.
    std::optional<Wake> eventsOfStore();

    std::string mLog;
    std::string mLogName;
    std::string mIndexName;
    sigset_t mSignalSet;
    sigset_t mBlockedBefore;
    int mSignals = -1;
    int mInotify = -1;
    int mFolderWatch = -1;
    int mLogWatch = -1;
    bool mOutputWatched = true;
    int mNextLookMs;  // how long the next wait lasts at most
};

}  // namespace cs2host
