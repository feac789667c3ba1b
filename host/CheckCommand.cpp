/*
 * Runs the store's full check on the requested path; the line saying it is intact is reached only
 * when the check throws nothing.
 */
#include "CheckCommand.h"

#include <iostream>

#include "Failures.h"
#include "persist/PersistControl.h"

namespace cs2host {

ExitCode checkStore(const Request& request, std::ostream& out) {
    if (request.verbose) std::cerr << kMessagePrefix << "store " << quoted(request.store) << '\n';
    kez::ctlrsvc::persistlib::checkSqliteStore(request.store);
    out << "store " << quoted(request.store) << " is intact\n";
    return Success;
}

}  // namespace cs2host
