// Fixture for tests that run cs2-host: a scratch directory of the test's own (removed
// afterwards) holding the store, and ways to run the host on that store and to look at
// or change the store file directly with SQLite, as a person with the sqlite3 tool would.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "HostProcess.h"

namespace cs2hosttest {

class HostFixture : public ::testing::Test {
public:
    HostFixture();
    ~HostFixture() override;

    const std::filesystem::path& directory() const { return mDirectory; }
    std::filesystem::path store() const { return mDirectory / "settings.db"; }

    // cs2-host --store store() arguments..., run to its end in directory().
    HostResult host(const std::vector<std::string>& arguments, const HostOptions& options = {}) const;
    // What export prints for store(); fails the test unless it exits 0.
    std::string exported() const;
    // Makes store() with the factory settings, as a person would (reset --all).
    void makeStore() const;

private:
    std::filesystem::path mDirectory;
};

// Runs SQL on the existing database at path and gives the rows it answers, a line each,
// columns separated by '|'; fails the test on an error.
std::string runSql(const std::filesystem::path& path, const std::string& sql);
// The file's bytes.
std::string bytesOf(const std::filesystem::path& path);
// Every file below directory with its bytes: a store, and any journal, log or index beside
// it or beside the file a link leads to. Pipes and devices are named but not read.
std::map<std::string, std::string> contentsOf(const std::filesystem::path& directory);
// The names in directory, sorted.
std::vector<std::string> filesIn(const std::filesystem::path& directory);

// What lies in the fixture's directory once the host has written the store: the file, its
// write-ahead log and the log's index, sorted.
inline const std::vector<std::string> kStoreFiles{"settings.db", "settings.db-shm", "settings.db-wal"};

}  // namespace cs2hosttest
