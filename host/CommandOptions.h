// Each command's own arguments and options, added to its CLI11 subcommand and bound to
// the request the parser fills; the command table names one of these for each command.
// Called while the command line is parsed, on the main thread.
#pragma once

#include "Request.h"

namespace CLI {
class App;
}  // namespace CLI

namespace cs2host {

void showOptions(CLI::App& command, Request& request);
void getOptions(CLI::App& command, Request& request);
void setOptions(CLI::App& command, Request& request);
void describeOptions(CLI::App& command, Request& request);
void resetOptions(CLI::App& command, Request& request);
void exportOptions(CLI::App& command, Request& request);
void importOptions(CLI::App& command, Request& request);
void lifecycleOptions(CLI::App& command, Request& request);

}  // namespace cs2host
