// Waits, without spending time, until a store may have changed: inotify on the store file, its
// write-ahead log and its folder (for a log made later), SIGINT and SIGTERM through a signal
// descriptor (blocked while it lives), and the end of standard output closed by its reader;
// with looks that follow a write until its commit shows, and a slow look now and then in case
// inotify is unavailable or misses a write (another machine's, on a network file system).
// Owned by watch, on the host's one thread.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

#include "persist/StoreFiles.h"

namespace cs2host {

class StoreWatch {
    using FileIdentity = kez::ctlrsvc::persistlib::FileIdentity;

public:
    // FileWritten: the store file itself was written, by a writer folding its log in, or in
    // place past SQLite (an older copy put over it), which a reader's connection would never
    // see: it sees the file as it is once it opens the store anew. LogMade: the store's log or
    // its index was made, so that a reader that found them missing, and so read a private copy
    // of the store, now reads the store itself when it opens it anew. Of the events of one
    // wait, the last of these three in this order is the wake.
    enum class Wake { MayHaveChanged, FileWritten, LogMade, Stopped, OutputClosed };

    // HostError (Failure) when the signals cannot be received.
    explicit StoreWatch(const std::string& storePath);
    ~StoreWatch();
    StoreWatch(const StoreWatch&) = delete;
    StoreWatch& operator=(const StoreWatch&) = delete;

    // Returns once a write may have changed the store (or the slow look is due), a signal came,
    // or the reader of standard output has gone.
    Wake wait();

    // Runs write with SIGINT and SIGTERM let through: one that comes while the write waits for
    // a reader that reads nothing ends the program at once, with success, as one that comes
    // while it waits for changes ends the watch.
    template <class Write>
    void stoppable(Write write) {
        letStopsThrough(true);
        write();
        letStopsThrough(false);
    }

    // Notes the log's index as it is now: the one a reader that opened the store in place
    // reads the log through, if there is one.
    void noteIndex();
    // Whether the file at the store's path is no longer the one watched, or the index noted is
    // no longer there: removed, or another put in its place. A reader would not see through its
    // index what is written with the new one.
    bool storeReplaced() const;

private:
    void watchLog();
    void letStopsThrough(bool through);
    // Reads every event there is: what they say of the store, or nothing.
    std::optional<Wake> eventsOfStore();

    std::string mFile;
    FileIdentity mStore;
    std::string mLog;
    std::string mLogName;
    std::string mIndexName;
    std::string mIndex;
    std::optional<FileIdentity> mIndexNoted;
    sigset_t mSignalSet;
    sigset_t mBlockedBefore;
    static constexpr std::size_t kStops = 2;  // SIGINT and SIGTERM
    struct sigaction mHandledBefore[kStops];
    int mSignals = -1;
    int mInotify = -1;
    int mFileWatch = -1;
    int mFolderWatch = -1;
    int mLogWatch = -1;
    bool mOutputWatched = true;
    int mNextLookMs;  // how long the next wait lasts at most
};

}  // namespace cs2host
