// cs2-host: loads the colour settings plug-in and lets a person see and change the twenty
// colour settings in a persistent store. Exit codes and output formats: cs2-host --help
// and the README.
#include <csignal>
#include <iostream>
#include <variant>

#include "CommandLine.h"
#include "Failures.h"
#include "Host.h"
#include "StandardOutput.h"

namespace {

int runCommandLine(int argc, char** argv) {
    const auto parsed = cs2host::parseCommandLine(argc, argv);
    if (const auto* code = std::get_if<cs2host::ExitCode>(&parsed))
        return *code == cs2host::Success ? cs2host::deliveredHelp() : *code;
    try {
        return cs2host::runHost(std::get<cs2host::Request>(parsed));
    } catch (...) {
        return cs2host::reportCurrentException(std::cerr);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A closed pipe shows as a failed write, which the host reports, instead of ending it
    // at once (after a change was committed, say).
    std::signal(SIGPIPE, SIG_IGN);
    cs2host::StandardOutput output;
    std::streambuf* const original = std::cout.rdbuf(&output);
    const int code = runCommandLine(argc, argv);
    std::cout.flush();
    std::cout.rdbuf(original);
    return code;
}
