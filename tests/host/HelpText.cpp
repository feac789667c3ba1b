/*
 * Reads the entry names under one heading of a help text by skipping to that heading and
 * collecting until a blank line.
 */
#include "HelpText.h"

#include <sstream>

namespace cs2hosttest {

namespace {

constexpr const char* kEntryIndent = "  ";

}  // namespace

std::vector<std::string> helpEntries(const std::string& help, const std::string& heading) {
    std::istringstream lines(help);
    std::string line;
    while (std::getline(lines, line) && line != heading) {
    }
    std::vector<std::string> entries;
    while (std::getline(lines, line) && !line.empty()) {
        // Skips wrapped description lines, which are indented deeper than the two spaces of an
        // entry.
        if (line.rfind(kEntryIndent, 0) != 0 || line[2] == ' ') continue;
        // "  -h,--help  Print" gives "-h,--help", then "--help". Without a comma, rfind gives
        // npos, and npos + 1 is 0, which keeps the whole word.
        const std::string word = line.substr(2, line.find(' ', 2) - 2);
        entries.push_back(word.substr(word.rfind(',') + 1));
    }
    return entries;
}

}  // namespace cs2hosttest
