#include "persist/src/AccountNames.h"

#include <grp.h>
#include <pwd.h>

#include <vector>

namespace kez::ctlrsvc::persistlib {

namespace {

constexpr std::size_t kEntrySize = 4096;

// "KIND NAME (ID_KIND ID)": the name of what lookUp finds in the system's accounts, if any.
template <class Entry, class Id, class LookUp>
std::string named(const char* kind, const char* idKind, Id id, LookUp lookUp, char* Entry::*name) {
    Entry entry{};
    Entry* found = nullptr;
    std::vector<char> buffer(kEntrySize);
    std::string text = kind;
    if (lookUp(id, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        text += std::string(" ") + (found->*name);
    return text + " (" + idKind + ' ' + std::to_string(id) + ')';
}

}  // namespace

std::string userNamed(uid_t uid) { return named("user", "uid", uid, ::getpwuid_r, &passwd::pw_name); }

std::string groupNamed(gid_t gid) { return named("group", "gid", gid, ::getgrgid_r, &group::gr_name); }

}  // namespace kez::ctlrsvc::persistlib
