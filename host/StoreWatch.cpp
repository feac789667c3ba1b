#include "StoreWatch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "ExitCode.h"

namespace cs2host {

namespace {

// How long a wait lasts at most before the store is looked at anyway.
constexpr int kSlowLookMs = 1000;
// A write to the log comes before its commit shows: that takes the writer's sync of the log
// and its update of the log's index in shared memory, which no event marks. So after a write
// the store is looked at again 1, 2, 4, ... ms later, up to the slow look's interval.
constexpr int kFirstLookMs = 1;
using kez::ctlrsvc::persistlib::kIndexSuffix;
using kez::ctlrsvc::persistlib::kLogSuffix;
constexpr int kStopSignals[] = {SIGINT, SIGTERM};

// The file a link leads to, where SQLite keeps its log beside; path itself when it cannot tell.
std::string resolved(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return path;
    std::string file = real;
    std::free(real);
    return file;
}

[[noreturn]] void fail(const char* what) {
    throw HostError(Failure, std::string("watch cannot ") + what + " (" + std::strerror(errno) + ")");
}

// While a write lets them through: ends the program as a stop while waiting does.
void stopAtOnce(int) { ::_exit(Success); }

}  // namespace

StoreWatch::StoreWatch(const std::string& storePath) : mNextLookMs(kSlowLookMs) {
    const std::string file = resolved(storePath);
    mFile = file;
    const auto store = FileIdentity::of(file);
    if (!store) fail("examine the store");
    mStore = *store;
    const std::size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    const std::string name = file.substr(slash == std::string::npos ? 0 : slash + 1);
    mLog = file + kLogSuffix;
    mLogName = name + kLogSuffix;
    mIndexName = name + kIndexSuffix;
    mIndex = file + kIndexSuffix;

    sigemptyset(&mSignalSet);
    for (const int signal : kStopSignals) sigaddset(&mSignalSet, signal);
    if (pthread_sigmask(SIG_BLOCK, &mSignalSet, &mBlockedBefore) != 0) fail("block SIGINT and SIGTERM");
    struct sigaction stop {};
    stop.sa_handler = &stopAtOnce;
    sigemptyset(&stop.sa_mask);
    static_assert(std::size(kStopSignals) == kStops);
    for (std::size_t i = 0; i < kStops; ++i) ::sigaction(kStopSignals[i], &stop, &mHandledBefore[i]);
    mSignals = ::signalfd(-1, &mSignalSet, SFD_CLOEXEC | SFD_NONBLOCK);
    if (mSignals < 0) {
        pthread_sigmask(SIG_SETMASK, &mBlockedBefore, nullptr);
        fail("receive SIGINT and SIGTERM");
    }
    // Without inotify, the slow look alone finds the changes.
    mInotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (mInotify < 0) return;
    mFileWatch = ::inotify_add_watch(mInotify, file.c_str(), IN_MODIFY);
    mFolderWatch = ::inotify_add_watch(mInotify, folder.c_str(), IN_CREATE | IN_MOVED_TO);
    watchLog();
}

StoreWatch::~StoreWatch() {
    if (mInotify >= 0) ::close(mInotify);
    ::close(mSignals);
    for (std::size_t i = 0; i < kStops; ++i) ::sigaction(kStopSignals[i], &mHandledBefore[i], nullptr);
    pthread_sigmask(SIG_SETMASK, &mBlockedBefore, nullptr);
}

void StoreWatch::letStopsThrough(bool through) {
    pthread_sigmask(through ? SIG_UNBLOCK : SIG_BLOCK, &mSignalSet, nullptr);
}

void StoreWatch::noteIndex() { mIndexNoted = FileIdentity::of(mIndex); }

bool StoreWatch::storeReplaced() const { return !mStore.isAt(mFile) || (mIndexNoted && !mIndexNoted->isAt(mIndex)); }

void StoreWatch::watchLog() { mLogWatch = ::inotify_add_watch(mInotify, mLog.c_str(), IN_MODIFY); }

std::optional<StoreWatch::Wake> StoreWatch::eventsOfStore() {
    std::optional<Wake> wake;
    const auto wakes = [&wake](Wake said) { wake = std::max(wake.value_or(said), said); };
    alignas(inotify_event) char buffer[4096 + NAME_MAX + 1];
    for (ssize_t got; (got = ::read(mInotify, buffer, sizeof buffer)) > 0;) {
        for (const char* next = buffer; next < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(next);
            next += sizeof(inotify_event) + event->len;
            if (event->wd == mFileWatch && (event->mask & IN_MODIFY) != 0) {
                wakes(Wake::FileWritten);
            } else if (event->wd != mFolderWatch) {
                // A write to the log, the log gone, or events lost.
                wakes(Wake::MayHaveChanged);
                if (event->wd == mLogWatch && (event->mask & IN_IGNORED) != 0) mLogWatch = -1;
            } else if (event->len > 0 && (mLogName == event->name || mIndexName == event->name)) {
                if (mLogName == event->name) watchLog();
                wakes(Wake::LogMade);
            }
        }
    }
    return wake;
}

StoreWatch::Wake StoreWatch::wait() {
    for (;;) {
        pollfd ends[] = {{mSignals, POLLIN, 0}, {mInotify, POLLIN, 0}, {mOutputWatched ? STDOUT_FILENO : -1, 0, 0}};
        const int ready = ::poll(ends, sizeof ends / sizeof ends[0], mNextLookMs);
        if (ready == 0) {
            mNextLookMs = std::min(2 * mNextLookMs, kSlowLookMs);
            return Wake::MayHaveChanged;
        }
        if (ready < 0) {
            if (errno == EINTR) continue;
            fail("wait for changes");
        }
        if ((ends[0].revents & POLLIN) != 0) {
            // Taken, so that it is not delivered once unblocked.
            signalfd_siginfo taken[4];
            while (::read(mSignals, taken, sizeof taken) > 0) {
            }
            return Wake::Stopped;
        }
        // Standard output closed before the program began is no reader gone.
        if ((ends[2].revents & POLLNVAL) != 0) mOutputWatched = false;
        if ((ends[2].revents & (POLLERR | POLLHUP)) != 0) return Wake::OutputClosed;
        if ((ends[1].revents & POLLIN) == 0) continue;
        if (const std::optional<Wake> wake = eventsOfStore()) {
            mNextLookMs = kFirstLookMs;
            return *wake;
        }
    }
}

}  // namespace cs2host
