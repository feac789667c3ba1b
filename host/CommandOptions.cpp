#include "CommandOptions.h"

#include <CLI/CLI.hpp>

namespace cs2host {

namespace {

constexpr const char* kJson = "--json";
constexpr const char* kName = "NAME";
constexpr const char* kFile = "FILE";

// The one setting that get and describe take.
void addSettingName(CLI::App& command, Request& request) {
    command.add_option(kName, request.arguments, "The setting")->required()->expected(1);
}

void addQuiet(CLI::App& command, Request& request) {
    command.add_flag("--quiet", request.quiet, "Print no line for each change");
}

}  // namespace

void showOptions(CLI::App& command, Request& request) { command.add_flag(kJson, request.json, "As one JSON document"); }

void getOptions(CLI::App& command, Request& request) {
    addSettingName(command, request);
    command.add_flag(kJson, request.json, "As a JSON object");
}

void setOptions(CLI::App& command, Request& request) {
    command.add_option("NAME=VALUE", request.arguments, "The settings and their new values")->required();
    addQuiet(command, request);
}

void describeOptions(CLI::App& command, Request& request) { addSettingName(command, request); }

void resetOptions(CLI::App& command, Request& request) {
    CLI::Option* names = command.add_option(kName, request.arguments, "The settings");
    CLI::Option* all = command.add_flag("--all", request.all, "All twenty");
    names->excludes(all);
    addQuiet(command, request);
}

void exportOptions(CLI::App& command, Request& request) {
    command.add_option(kFile, request.file, "Where to (default: standard output)");
    command.add_flag("--force", request.force, "Replace FILE also when it is not a settings document");
}

void importOptions(CLI::App& command, Request& request) {
    command.add_option(kFile, request.file, "A document written by export (-: standard input)")->required();
    command.add_flag("--dry-run", request.dryRun, "Only show what would change");
    addQuiet(command, request);
}

void lifecycleOptions(CLI::App& command, Request& request) {
    command.add_option("--cycles", request.cycles, "How often (default 1)")->check(CLI::Range(1u, 1000000u));
}

}  // namespace cs2host
