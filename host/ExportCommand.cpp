/*
 * Reads the settings, refuses if one of them cannot be exported faithfully, and only then writes.
 * The document is built whole in memory first, so a refusal leaves standard output empty and an
 * existing file untouched.
 */
#include "Commands.h"

#include "Failures.h"

#include "Exchange.h"
#include "ExportFile.h"
#include "Reading.h"
#include "Utf8.h"

namespace cs2host {

namespace {

// A text the document could carry only changed (JSON strings are UTF-8) stops the export.
ExitCode refuseUnportableTexts(const std::vector<Reading>& readings, std::ostream& err) {
    // The loop goes on after a bad text, so one run names each setting that needs replacing.
    ExitCode code = Success;
    for (const Reading& reading : readings) {
        const auto* text = std::get_if<std::string>(&*reading.value);
        if (text == nullptr || isUtf8(*text)) continue;
        err << kMessagePrefix << reading.setting->name
            << ": the stored text is not valid UTF-8, which a settings document cannot carry unchanged; \"cs2-host set "
            << reading.setting->name << "=TEXT\" replaces it\n";
        code = Untranslatable;
    }
    return code;
}

}  // namespace

ExitCode exportSettings(Session& session) {
    const std::vector<Reading> readings = readSettings(session.access, session.store);
    // This check has to come first: refuseUnportableTexts dereferences each reading's value and
    // would fail on one that is missing.
    ExitCode refused = reportFailures(readings, session.err);
    if (refused == Success) refused = refuseUnportableTexts(readings, session.err);
    if (refused != Success) {
        session.err << kMessagePrefix << "no document was written\n";
        return refused;
    }
    const std::string document = dumpJson(exportDocument(readings), 2) + '\n';
    // Uses the limit of readDocument, final newline included, so a document of exactly 67108864
    // bytes is both written and accepted back.
    if (document.size() > kLargestDocument) {
        session.err << kMessagePrefix << "the document would be " << document.size()
                    << " bytes, more than import reads (" << kLargestDocument << "); no document was written\n";
        return Untranslatable;
    }
    if (session.request.file.empty() || session.request.file == "-")
        session.out << document;
    else
        writeExportFile(session.request.file, document, session.request.store, session.request.force);
    return Success;
}

}  // namespace cs2host
