/*
 * Gives each test a scratch directory, runs cs2-host in it, and reads back what the program left
 * on disk. The constructor makes the directory and the destructor removes it with all it holds.
 * host() starts one process on the fixture's store and waits for it, and exported() and
 * makeStore() are built on it. The free functions look at files and at the SQLite database
 * directly, without the program.
 */
#include "HostFixture.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace cs2hosttest {

HostFixture::HostFixture() {
    // The modes a new store gets follow the umask: the usual one, whatever the test's caller set.
    ::umask(022);
    std::string pattern = (std::filesystem::temp_directory_path() / "cs2-host-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so pattern holds the real path afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch directory");
    mDirectory = pattern;
}

HostFixture::~HostFixture() {
    // With an error_code remove_all reports failure instead of throwing, and an exception leaving
    // a destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(mDirectory, ignored);
}

HostResult HostFixture::host(const std::vector<std::string>& arguments, const HostOptions& options) const {
    // --store goes ahead of the caller's arguments, so it stands before the command.
    std::vector<std::string> all{"--store", store().string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return HostProcess(all, mDirectory, options).wait();
}

std::string HostFixture::exported() const {
    const HostResult result = host({"export"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
}

void HostFixture::makeStore() const {
    // A reset writes even when nothing changes, so it makes a missing store with factory settings.
    const HostResult result = host({"reset", "--all", "--quiet"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
}

namespace {

// sqlite3_exec calls this for each row; a row of 1 and null becomes "1|NULL\n". Returning anything
// but 0 would stop the query.
int collectRow(void* rows, int columns, char** values, char**) {
    std::string& text = *static_cast<std::string*>(rows);
    for (int column = 0; column < columns; ++column)
        text += (column == 0 ? "" : "|") + std::string(values[column] != nullptr ? values[column] : "NULL");
    text += '\n';
    return 0;
}

}  // namespace

std::string runSql(const std::filesystem::path& path, const std::string& sql) {
    sqlite3* database = nullptr;
    std::string rows;
    // Without SQLITE_OPEN_CREATE a missing file is an error, not a new empty database.
    int code = sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE, nullptr);
    if (code == SQLITE_OK) code = sqlite3_exec(database, sql.c_str(), &collectRow, &rows, nullptr);
    EXPECT_EQ(code, SQLITE_OK) << sql << ": " << sqlite3_errmsg(database);
    // SQLite wants the handle closed even when opening failed.
    sqlite3_close(database);
    return rows;
}

std::string bytesOf(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Directories and symbolic links appear with empty contents, so a link is recorded but not read
// through.
std::map<std::string, std::string> contentsOf(const std::filesystem::path& directory) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory))
        contents[entry.path().string()] = entry.is_regular_file() && !entry.is_symlink() ? bytesOf(entry.path()) : "";
    return contents;
}

std::vector<std::string> filesIn(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order; sorting lets tests compare with a plain list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace cs2hosttest
