// Lines of a repository file and the line= field of a call log line, so that a test can
// check that a report names a line holding the reporting code. Tests run with the source
// root as working directory and open files by their repository path. Stateless.
#pragma once

#include <string>
#include <vector>

namespace cs2test {

// The lines of the file at path (relative to the source root); raises when it cannot be read.
std::vector<std::string> repositoryLines(const std::string& path);

// Line number 'line' (counted from 1) of the file at path; raises when there is none.
std::string repositoryLine(const std::string& path, int line);

// The number after " line=" in a recorded call, e.g. "diag.dus_sds_log file=... line=42 ...".
int lineField(const std::string& call);

}  // namespace cs2test
