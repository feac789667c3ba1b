#include "Commands.h"
#include "Reading.h"
#include "ReadingOutput.h"

namespace cs2host {

namespace {

ExitCode show(Session& session, const std::vector<Reading>& readings, Json json) {
    if (session.request.json)
        session.out << dumpJson(json, 2) << '\n';
    else
        writeLines(session.out, readings);
    return reportFailures(readings, session.err);
}

}  // namespace

ExitCode showSettings(Session& session) {
    const std::vector<Reading> readings = readSettings(session.access, session.store);
    Json list = Json::array();
    for (const Reading& reading : readings) list.push_back(readingJson(reading));
    return show(session, readings, Json{{"store", session.request.store}, {"settings", std::move(list)}});
}

ExitCode getSetting(Session& session) {
    const std::vector<Reading> readings = readSettings(session.access, session.store, session.plan.settings);
    Json object = readingJson(readings.front());
    object["store"] = session.request.store;
    return show(session, readings, std::move(object));
}

}  // namespace cs2host
