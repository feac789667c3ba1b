/*
 * Compares an assertion report with the one a failed table lookup should make. The direction
 * selects the operation suffix and the check text; the message is built from that check and the
 * value, and component, file, function and message must all match exactly. The line number is not
 * fixed: it is looked up in the header's source, which must hold the check text there.
 */
#include "ConverterReports.h"

#include "SourceLines.h"

namespace cs2test {

namespace {

constexpr const char* kConverterHeader = "proglibs/Interfaces/KezLang_Conversion.h";

// Both texts must match the converter header literally: operation ends the reported function name,
// and check is searched for in the source line as well as quoted in the message.
struct TranslationText {
    const char* operation;
    const char* check;
};

TranslationText textOf(Translation translation) {
    return translation == Translation::Convert ? TranslationText{"::convert", "index != mConversion.end()"}
                                               : TranslationText{"::rconvert", "index != mRConversion.end()"};
}

}  // namespace

std::string conversionMessage(Translation translation, const std::string& valueText) {
    return "Conversion from " + valueText + " not found: [" + textOf(translation).check + "]";
}

::testing::AssertionResult isConverterReport(const std::optional<kez::lang::AssertionReport>& report,
                                             Translation translation, const std::string& converterName,
                                             const std::string& valueText) {
    // Tested first, since everything below dereferences report.
    if (!report) return ::testing::AssertionFailure() << "nothing was reported";
    const std::string function = converterName + textOf(translation).operation;
    const std::string message = conversionMessage(translation, valueText);
    if (report->component != "COLOR" || report->file != kConverterHeader || report->function != function ||
        report->message != message)
        return ::testing::AssertionFailure() << "reported " << kez::lang::toLine(*report) << "\nexpected COLOR "
                                             << kConverterHeader << ":<line> " << function << ": " << message;
    // Reading the line lets the header gain or lose lines without a change here. An unreadable
    // header or a line number outside it raises instead of giving a failure result.
    const std::string line = repositoryLine(kConverterHeader, report->line);
    if (line.find(textOf(translation).check) == std::string::npos)
        return ::testing::AssertionFailure()
               << "line " << report->line << " of " << kConverterHeader << " does not hold the check: " << line;
    return ::testing::AssertionSuccess();
}

}  // namespace cs2test
