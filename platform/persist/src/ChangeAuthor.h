// Who the changes this process makes are recorded as made by: the program, its user, and the
// command a host names. The program and user are looked up once; the command is set by the
// host. Thread-safe.
#pragma once

#include <cstdint>
#include <string>

namespace kez::ctlrsvc::persistlib {

struct ChangeAuthor {
    std::string program;
    std::int64_t uid;
    std::string user;  // the user's name, or the uid where it has none
};

// This process's program and user, looked up on first use.
const ChangeAuthor& processAuthor();

// The command setChangeCommand named last; empty for none.
std::string changeCommand();

}  // namespace kez::ctlrsvc::persistlib
