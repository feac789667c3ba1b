/*
 * Runs one command line with std::cout routed through a StandardOutput buffer, and turns what the
 * run raises into an exit code.
 */
#include "host/HostEntry.h"

#include <iostream>
#include <variant>

#include "CommandLine.h"
#include "Failures.h"
#include "Host.h"
#include "StandardOutput.h"
#include "persist/PersistControl.h"

namespace {

int runCommandLine(int argc, char** argv) {
    const auto parsed = cs2host::parseCommandLine(argc, argv);
    // An exit code here means there is no request to run.
    if (const auto* code = std::get_if<cs2host::ExitCode>(&parsed))
        return *code == cs2host::Success ? cs2host::deliveredHelp() : *code;
    try {
        return cs2host::runHost(std::get<cs2host::Request>(parsed));
    } catch (...) {
        return cs2host::reportCurrentException(std::cerr);
    }
}

}  // namespace

int cs2HostMain(int argc, char** argv) {
    kez::ctlrsvc::persistlib::setStoreNotice(&cs2host::writeStoreNotice);
    cs2host::StandardOutput output;
    std::streambuf* const original = std::cout.rdbuf(&output);
    const int code = runCommandLine(argc, argv);
    std::cout.flush();
    // output dies with this function, so std::cout must get its former buffer back first, after
    // the flush.
    std::cout.rdbuf(original);
    return code;
}
