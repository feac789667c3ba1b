#include "persist/SqliteFileCheck.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>

#include "persist/SqliteSchema.h"
#include "persist/StoreError.h"

namespace kez::ctlrsvc::persistlib {

namespace {

// The first bytes of a database file: what is needed to tell what it is.
constexpr std::size_t kHeaderSize = 100;
using Header = std::array<unsigned char, kHeaderSize>;

constexpr char kDatabaseMagic[] = "SQLite format 3";  // with its terminating zero: 16 bytes
constexpr unsigned char kJournalMagic[] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

// Offsets of the big-endian fields read here, in the database header and the journal header.
constexpr std::size_t kPageCountAt = 28;
constexpr std::size_t kSchemaCookieAt = 40;
constexpr std::size_t kUserVersionAt = 60;
constexpr std::size_t kApplicationIdAt = 68;
constexpr std::size_t kReadVersionAt = 19;
constexpr unsigned char kWriteAheadVersion = 2;
constexpr std::size_t kJournalOriginalPagesAt = 16;
constexpr std::size_t kJournalSectorSizeAt = 20;
constexpr std::size_t kJournalPageSizeAt = 24;
constexpr std::size_t kJournalHeaderSize = 28;

std::uint32_t bigEndianAt(const unsigned char* bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 | static_cast<std::uint32_t>(bytes[at + 3]);
}

[[noreturn]] void refuse(const std::string& path, const std::string& why) {
    throw StoreError(storeNamed(path) + ' ' + why);
}

// Up to size bytes at offset; fewer where the file ends first.
std::size_t readAt(std::ifstream& file, std::uint64_t offset, unsigned char* into, std::size_t size) {
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(file.gcount());
}

struct Journal {
    std::uint32_t originalPages;      // the database's size before the interrupted write
    std::optional<Header> firstPage;  // the header the database has once the journal is rolled back
};

// The rollback journal beside path when it holds a write that may have to be rolled back.
std::optional<Journal> pendingJournal(const std::string& path) {
    std::ifstream file(path + "-journal", std::ios::binary);
    unsigned char head[kJournalHeaderSize];
    if (!file || readAt(file, 0, head, sizeof head) != sizeof head ||
        std::memcmp(head, kJournalMagic, sizeof kJournalMagic) != 0)
        return std::nullopt;
    Journal journal{bigEndianAt(head, kJournalOriginalPagesAt), std::nullopt};
    const std::uint64_t sector = bigEndianAt(head, kJournalSectorSizeAt);
    const std::uint64_t page = bigEndianAt(head, kJournalPageSizeAt);
    if (sector < kJournalHeaderSize || page < kHeaderSize) return journal;
    // Records follow the header's sector: a page number, the page, a checksum.
    for (std::uint64_t at = sector;; at += 4 + page + 4) {
        unsigned char number[4];
        if (readAt(file, at, number, sizeof number) != sizeof number) break;
        if (bigEndianAt(number, 0) != 1) continue;
        Header header;
        if (readAt(file, at + 4, header.data(), header.size()) == header.size()) journal.firstPage = header;
        break;
    }
    return journal;
}

constexpr std::size_t kLogHeaderSize = 32;
constexpr std::size_t kFrameHeaderSize = 24;
constexpr std::size_t kLogPageSizeAt = 8;
constexpr std::size_t kLogSaltAt = 16;
constexpr std::size_t kFrameSaltAt = 8;

struct Log {
    bool present;                     // a log with frames not yet folded into the file
    std::optional<Header> firstPage;  // the header its latest frame of page 1 gives the file
};

// The write-ahead log beside path, and what it holds for the database's first page.
Log writeAheadLog(const std::string& path) {
    std::ifstream file(path + "-wal", std::ios::binary);
    unsigned char head[kLogHeaderSize];
    if (!file || readAt(file, 0, head, sizeof head) != sizeof head) return Log{false, std::nullopt};
    Log log{true, std::nullopt};
    const std::uint64_t page = bigEndianAt(head, kLogPageSizeAt);
    if (page < kHeaderSize) return log;
    // Frames of this log carry its salts; older frames beyond them do not count.
    for (std::uint64_t at = kLogHeaderSize;; at += kFrameHeaderSize + page) {
        unsigned char frame[kFrameHeaderSize];
        if (readAt(file, at, frame, sizeof frame) != sizeof frame ||
            std::memcmp(frame + kFrameSaltAt, head + kLogSaltAt, 8) != 0)
            break;
        if (bigEndianAt(frame, 0) != 1) continue;
        Header header;
        if (readAt(file, at + kFrameHeaderSize, header.data(), header.size()) == header.size()) log.firstPage = header;
    }
    return log;
}

StoreFileState judge(const std::string& path, const Header& header, bool pendingWrites) {
    if (std::memcmp(header.data(), kDatabaseMagic, sizeof kDatabaseMagic) != 0)
        refuse(path, "is not a settings store: it is not an SQLite database");
    const std::uint32_t applicationId = bigEndianAt(header.data(), kApplicationIdAt);
    const std::uint32_t version = bigEndianAt(header.data(), kUserVersionAt);
    if (applicationId != static_cast<std::uint32_t>(sqliteschema::kApplicationId)) {
        const bool holdsNothing = applicationId == 0 && version == 0 && !pendingWrites &&
                                  bigEndianAt(header.data(), kSchemaCookieAt) == 0 &&
                                  bigEndianAt(header.data(), kPageCountAt) <= 1;
        if (holdsNothing) return StoreFileState::Empty;
        refuse(path, "is not a settings store: it is an SQLite database of another program");
    }
    if (version != static_cast<std::uint32_t>(sqliteschema::kVersion))
        refuse(path, "has schema version " + std::to_string(version) + "; this program reads version " +
                         std::to_string(sqliteschema::kVersion));
    return header[kReadVersionAt] == kWriteAheadVersion ? StoreFileState::LoggedStore : StoreFileState::Store;
}

}  // namespace

bool isSettingsStoreFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    Header header{};
    return file && readAt(file, 0, header.data(), header.size()) == header.size() &&
           std::memcmp(header.data(), kDatabaseMagic, sizeof kDatabaseMagic) == 0 &&
           bigEndianAt(header.data(), kApplicationIdAt) == static_cast<std::uint32_t>(sqliteschema::kApplicationId);
}

std::string storeNamed(const std::string& path) { return "persist: store \"" + path + '"'; }

std::string plainFileName(const std::string& path) {
    // SQLite here takes a name beginning with "file:" for a URI; "./file:..." is a file name.
    return path.rfind("file:", 0) == 0 ? "./" + path : path;
}

StoreFileState inspectStoreFile(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) return StoreFileState::Missing;
        refuse(path, std::string("cannot be examined (") + std::strerror(errno) + ")");
    }
    if (!S_ISREG(status.st_mode)) refuse(path, "is not a settings store: it is not a regular file");
    // What the file becomes once SQLite has rolled back its journal or read its log.
    const std::optional<Journal> journal = pendingJournal(path);
    if (journal && journal->originalPages == 0) return StoreFileState::Interrupted;
    if (journal && journal->firstPage) return judge(path, *journal->firstPage, true);
    const Log log = writeAheadLog(path);
    if (log.firstPage) return judge(path, *log.firstPage, true);
    std::ifstream file(path, std::ios::binary);
    if (!file) refuse(path, std::string("cannot be read (") + std::strerror(errno) + ")");
    Header header{};
    const std::size_t size = readAt(file, 0, header.data(), header.size());
    const bool pending = journal.has_value() || log.present;
    if (size == 0 && !pending) return StoreFileState::Empty;
    if (size < header.size()) refuse(path, "is not a settings store: it is not an SQLite database");
    return judge(path, header, pending);
}

}  // namespace kez::ctlrsvc::persistlib
