/*
 * Reads source files afresh on each call and picks lines from them, and extracts the line number
 * from a recorded call, so the two can be combined to check where a report points.
 */
#include "SourceLines.h"

#include <fstream>
#include <stdexcept>

namespace cs2test {

std::vector<std::string> repositoryLines(const std::string& path) {
    std::ifstream file(path);
    if (!file) throw std::runtime_error("cannot read " + path + " (tests run from the source root)");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

std::string repositoryLine(const std::string& path, int line) {
    const std::vector<std::string> lines = repositoryLines(path);
    // The lower bound is tested first, so the cast to an unsigned type never sees a negative
    // number.
    if (line < 1 || static_cast<std::size_t>(line) > lines.size())
        throw std::out_of_range(path + " has no line " + std::to_string(line));
    return lines[static_cast<std::size_t>(line) - 1];
}

int lineField(const std::string& call) {
    // The leading space keeps a field whose name merely ends in "line" from matching. stoi stops
    // at the first character after the digits.
    const std::string key = " line=";
    const std::size_t at = call.find(key);
    if (at == std::string::npos) throw std::invalid_argument("no line field in: " + call);
    return std::stoi(call.substr(at + key.size()));
}

}  // namespace cs2test
