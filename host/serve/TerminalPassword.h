// How passwd reads a password: from the terminal without echo, asked twice so that a typing
// error does not lock a person out, or once from standard input for scripts. One thread.
#pragma once

#include <istream>
#include <string>

namespace cs2host::serve {

// Asks twice on the controlling terminal with echo off; HostError (Usage) when there is no
// terminal or the two differ. The terminal's settings are restored before it returns.
std::string passwordFromTerminal();

// The first line of in, without its line end (read no further than a password may reach);
// HostError (Usage) when in holds nothing.
std::string passwordFromStream(std::istream& in);

}  // namespace cs2host::serve
