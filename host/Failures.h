// How the host tells a person what went wrong: one message line on standard error, with
// a report of the assertion service written out in full. Stateless.
#pragma once

#include <ostream>
#include <string>

#include "ExitCode.h"
#include "ProgramTexts.h"
#include "lang/LangControl.h"

namespace cs2host {

// A file name as messages show it: in double quotes.
inline std::string quoted(const std::string& name) { return '"' + name + '"'; }

// Every part of report, one indented line each.
void writeReport(std::ostream& err, const kez::lang::AssertionReport& report);

// Call inside a catch block: writes what the exception being handled says and gives the
// exit code it stands for (its own for HostError, Failure for anything else).
ExitCode reportCurrentException(std::ostream& err);

// The store's notices (persist's setStoreNotice): each a message line on standard error.
void writeStoreNotice(const std::string& line);

}  // namespace cs2host
