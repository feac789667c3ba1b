#include "Commands.h"
#include "Reading.h"
#include "ReadingOutput.h"
#include "Values.h"

namespace cs2host {

namespace {

// The readings as lines, or with --json as the document that document() makes of them.
template <class Document>
ExitCode show(Session& session, const std::vector<Reading>& readings, Document document) {
    if (session.request.json)
        session.out << dumpJson(document(), 2) << '\n';
    else
        writeLines(session.out, readings);
    return reportFailures(readings, session.err);
}

// The value alone, as export writes it, on a line of its own; nothing when it cannot be read.
ExitCode showValue(Session& session, const std::vector<Reading>& readings) {
    const Reading& reading = readings.front();
    if (reading.value) session.out << plainValue(*reading.setting, *reading.value) << '\n';
    return reportFailures(readings, session.err);
}

}  // namespace

ExitCode showSettings(Session& session) {
    const std::vector<Reading> readings = readSettings(session.access, session.store);
    return show(session, readings, [&] {
        Json list = Json::array();
        for (const Reading& reading : readings) list.push_back(readingJson(reading));
        return Json{{"store", session.request.store}, {"settings", std::move(list)}};
    });
}

ExitCode getSetting(Session& session) {
    const std::vector<Reading> readings = readSettings(session.access, session.store, session.plan.settings);
    if (session.request.value) return showValue(session, readings);
    return show(session, readings, [&] {
        Json object = readingJson(readings.front());
        object["store"] = session.request.store;
        return object;
    });
}

}  // namespace cs2host
