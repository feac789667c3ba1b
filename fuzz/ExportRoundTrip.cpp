/*
 * Reads the settings directly, runs the export into a string, and judges its success by a separate
 * look at the readings. A refused export must have written nothing, and the readings are returned
 * at once. A written document goes through a scratch file into the import's planner, and the
 * planned changes are compared with the readings; no change is carried out, so the store is not
 * written here.
 */
#include "ExportRoundTrip.h"

#include <sstream>

#include "Finding.h"
#include "ScratchFiles.h"
#include "host/CommandTable.h"
#include "host/Commands.h"
#include "host/Json.h"
#include "host/Plan.h"
#include "host/Session.h"

namespace cs2fuzz {

namespace {

using cs2host::Change;
using cs2host::Reading;

constexpr const char* kExportFile = "export.json";
// How much of a document a finding shows.
constexpr std::size_t kShownDocument = 400;

bool exportable(const std::vector<Reading>& readings) {
    for (const Reading& reading : readings) {
        if (!reading.value) return false;
        const auto* text = std::get_if<std::string>(&*reading.value);
        if (text != nullptr && !isJsonText(*text)) return false;
    }
    return true;
}

// The scratch file must live until planFor has read it. A HostError here is a finding, since the
// document came from an export that succeeded; fail does not return, so no path lacks a result.
std::vector<Change> imported(const std::string& document) {
    const ScratchFiles files({{kExportFile, document}});
    cs2host::Request request;
    request.command = cs2host::findCommand("import");
    request.file = files.path(kExportFile);
    try {
        return cs2host::planFor(request).changes;
    } catch (const cs2host::HostError& refused) {
        fail("the import refuses what the export wrote (" + std::string(refused.what()) +
             "): " + document.substr(0, kShownDocument));
    }
}

}  // namespace

bool isJsonText(const std::string& text) {
    try {
        // With its default error handler, dump throws type_error on a string that is not valid
        // UTF-8; the dumped text itself is not needed.
        cs2host::Json(text).dump();
        return true;
    } catch (const cs2host::Json::type_error&) {
        return false;
    }
}

std::vector<Reading> checkExportRoundTrip(kez::ctlrsvc::cs2::IRemAccess& access,
                                          const std::shared_ptr<kez::ctlrsvc::persistlib::StoreBackend>& store) {
    const std::vector<Reading> readings = cs2host::readSettings(access, store);
    cs2host::Request request;
    request.command = cs2host::findCommand("export");
    const cs2host::Plan plan;
    std::ostringstream out;
    std::ostringstream err;
    cs2host::Session session{request, plan, access, store, out, err};
    const bool exported = cs2host::exportSettings(session) == cs2host::Success;
    // Either mismatch is a finding. Past this check, a successful export means that every reading
    // has a value, which the comparison below relies on when it dereferences them.
    if (exported != exportable(readings))
        fail(exported ? std::string("the export wrote a setting without a value or a text that is not UTF-8")
                      : "the export refused settings it can carry unchanged: " + err.str());
    if (!exported) {
        if (!out.str().empty()) fail("a refused export wrote a document: " + out.str().substr(0, kShownDocument));
        return readings;
    }
    const std::vector<Change> changes = imported(out.str());
    // Changes are matched to readings by position, so the import must plan them in the order they
    // were read. Comparing the sizes first keeps the index within both vectors.
    bool same = changes.size() == readings.size();
    for (std::size_t i = 0; same && i < readings.size(); ++i)
        same = changes[i].setting == readings[i].setting && changes[i].value == *readings[i].value;
    if (!same)
        fail("the settings do not come back from their export unchanged: " + out.str().substr(0, kShownDocument));
    return readings;
}

}  // namespace cs2fuzz
