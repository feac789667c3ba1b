/*
 * Sets a fixed time zone for the life of each test and gives the tests access to the history table
 * of the store. Hosts are started through the base fixture, while reading ids and adding foreign
 * rows go straight to the database with SQL.
 */
#include "HistoryFixture.h"

#include <cstdlib>
#include <sstream>

namespace cs2hosttest {

namespace {

constexpr const char* kZoneVariable = "TZ";

}  // namespace

HistoryFixture::HistoryFixture() {
    // Copied before setenv, which may invalidate the pointer. An empty optional means TZ was
    // unset, so the destructor can tell that from an empty value.
    if (const char* zone = std::getenv(kZoneVariable)) mZoneBefore = zone;
    setenv(kZoneVariable, kZone, 1);
}

HistoryFixture::~HistoryFixture() {
    if (mZoneBefore)
        setenv(kZoneVariable, mZoneBefore->c_str(), 1);
    else
        unsetenv(kZoneVariable);
}

void HistoryFixture::run(const std::vector<std::string>& arguments) const {
    const HostResult result = host(arguments);
    EXPECT_EQ(result.exitCode, 0) << arguments.front() << ": " << result.err;
    EXPECT_EQ(result.err, "") << arguments.front();
}

std::vector<std::int64_t> HistoryFixture::recordedIds() const {
    std::vector<std::int64_t> ids;
    for (const std::string& line : linesOf(runSql(store(), "SELECT seq FROM history ORDER BY seq")))
        ids.push_back(std::stoll(line));
    return ids;
}

void HistoryFixture::recordChange(const std::string& columnsFromNode) const {
    // 2440587.5 is the Julian day of the Unix epoch, so the difference in days times 86400000
    // gives milliseconds since 1970. columnsFromNode is pasted in as it stands and must be ten SQL
    // expressions separated by commas.
    runSql(store(),
           "INSERT INTO history (at_ms, program, pid, uid, user, command, node, id, old_kind, old_text, old_number, "
           "old_type_code, new_kind, new_text, new_number, new_type_code) VALUES "
           "(CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER), 'other-writer', 42, 4242, 'someone', '', " +
               columnsFromNode + ")");
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// Takes the text up to the first space, or the whole line if there is none; stoll throws when it
// does not start with a number.
std::int64_t idOf(const std::string& line) { return std::stoll(line.substr(0, line.find(' '))); }

}  // namespace cs2hosttest
