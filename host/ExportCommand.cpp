#include "Commands.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "Exchange.h"
#include "Reading.h"

namespace cs2host {

ExitCode exportSettings(Session& session) {
    const std::vector<Reading> readings = readSettings(session.access);
    const ExitCode failures = reportFailures(readings, session.err);
    if (failures != Success) return failures;
    const std::string document = dumpJson(exportDocument(readings), 2) + '\n';
    const std::string& path = session.request.file;
    if (path.empty()) {
        session.out << document;
        return Success;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << document;
    file.close();
    if (!file) throw HostError(Failure, "cannot write " + path + ": " + std::strerror(errno));
    return Success;
}

}  // namespace cs2host
