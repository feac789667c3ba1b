/*
 * Supplies what changes are recorded under. Program and user are fixed at first use and then
 * shared without a lock, while the command may change at any time and so sits behind a mutex.
 */
#include "persist/src/ChangeAuthor.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "persist/StoreHistory.h"

namespace kez::ctlrsvc::persistlib {

namespace {

std::string userName(uid_t uid) {
    std::vector<char> buffer(4096);
    passwd entry{};
    // Stays null when the uid has no entry or the lookup fails otherwise than by ERANGE; the uid's
    // digits then stand in.
    passwd* found = nullptr;
    while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE) buffer.resize(buffer.size() * 2);
    return found != nullptr ? std::string(found->pw_name) : std::to_string(uid);
}

std::mutex gCommandMutex;
std::string gCommand;

}  // namespace

const ChangeAuthor& processAuthor() {
    static const ChangeAuthor author = [] {
        const uid_t uid = ::getuid();
        return ChangeAuthor{program_invocation_short_name, static_cast<std::int64_t>(uid), userName(uid)};
    }();
    return author;
}

std::string changeCommand() {
    // The copy is made under the lock, so a concurrent setChangeCommand cannot alter it.
    const std::lock_guard<std::mutex> lock(gCommandMutex);
    return gCommand;
}

void setChangeCommand(std::string command) {
    const std::lock_guard<std::mutex> lock(gCommandMutex);
    gCommand = std::move(command);
}

}  // namespace kez::ctlrsvc::persistlib
