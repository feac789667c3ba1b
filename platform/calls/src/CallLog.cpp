/*
 * Keeps the recorded lines and the armed faults in one process-wide State behind one mutex.
 * CallLog and ScopedFault are handles that change that State, while record appends to the lines
 * and counts the faults down. Installing, arming and their undoing also refresh gActive, the flag
 * that can be read without the lock to skip recording.
 */
#include "calls/CallLog.h"
#include "calls/src/Recording.h"

#include <algorithm>
#include <mutex>

namespace kez::calls {

namespace detail {
std::atomic<bool> gActive{false};
}

namespace {

struct Fault {
    int id;
    std::string operation;
    int remaining;
};

struct State {
    std::mutex mutex;
    bool logInstalled = false;
    std::vector<std::string> lines;
    std::vector<Fault> faults;
    int nextFaultId = 0;

    // Call with mutex held, after changing logInstalled or faults. Relaxed order is enough, as the
    // flag guards no data: the State itself is read under the mutex.
    void updateActive() { detail::gActive.store(logInstalled || !faults.empty(), std::memory_order_relaxed); }
};

State& state() {
    static State instance;
    return instance;
}

std::string joined(const std::string& operation, const std::string& args) {
    return args.empty() ? operation : operation + ' ' + args;
}

}  // namespace

InjectedFault::InjectedFault(const std::string& operation) : std::runtime_error("injected fault in " + operation) {}

void record(const std::string& operation, const std::string& args) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Logged before the faults are looked at, so a call that raises is in the log too.
    if (s.logInstalled) s.lines.push_back(joined(operation, args));
    for (auto it = s.faults.begin(); it != s.faults.end(); ++it) {
        // Other operations leave the count alone: armed with nth 3, remaining drops to 2, then 1,
        // and the third matching call raises.
        if (it->operation == operation && --it->remaining == 0) {
            // Erased first, so a fault fires once; the throw then leaves the loop before the
            // invalidated iterator is used.
            s.faults.erase(it);
            s.updateActive();
            throw InjectedFault(operation);
        }
    }
}

// Leaves the faults untouched, so calls recorded here do not count towards nth.
void recordQuietly(const std::string& operation, const std::string& args) noexcept {
    try {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.logInstalled) s.lines.push_back(joined(operation, args));
    } catch (...) {
        // A line lost for want of memory is not worth ending a destructor over.
    }
}

CallLog::CallLog() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The destructor does not run after this throw, so the log already installed keeps its lines.
    if (s.logInstalled) throw std::logic_error("a call log is already installed");
    s.logInstalled = true;
    s.lines.clear();
    s.updateActive();
}

CallLog::~CallLog() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.logInstalled = false;
    s.lines.clear();
    s.updateActive();
}

std::vector<std::string> CallLog::lines() const {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.lines;
}

std::vector<std::string> CallLog::lines(const std::string& prefix) const {
    // lines() takes the mutex itself, so it must not be held here: std::mutex cannot be locked
    // twice by one thread.
    std::vector<std::string> all = lines();
    all.erase(
        std::remove_if(all.begin(), all.end(), [&](const std::string& line) { return line.rfind(prefix, 0) != 0; }),
        all.end());
    return all;
}

void CallLog::clear() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.lines.clear();
}

ScopedFault::ScopedFault(std::string operation, int nth) {
    if (nth < 1) throw std::invalid_argument("a fault is armed for the 1st call or later");
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    mId = s.nextFaultId++;
    s.faults.push_back({mId, std::move(operation), nth});
    s.updateActive();
}

ScopedFault::~ScopedFault() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Removes nothing if the fault has fired, since record erased it then.
    s.faults.erase(std::remove_if(s.faults.begin(), s.faults.end(), [&](const Fault& f) { return f.id == mId; }),
                   s.faults.end());
    s.updateActive();
}

}  // namespace kez::calls
