// How messages name a user and a group: by name and number, as the system's accounts
// give them. Stateless; any thread.
#pragma once

#include <sys/types.h>

#include <string>

namespace kez::ctlrsvc::persistlib {

// "user alice (uid 1000)", or "user (uid 1000)" for a uid without a name.
std::string userNamed(uid_t uid);
// "group staff (gid 50)", likewise.
std::string groupNamed(gid_t gid);

}  // namespace kez::ctlrsvc::persistlib
