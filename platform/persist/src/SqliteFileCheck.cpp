#include "persist/src/SqliteFileCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "persist/PersistControl.h"
#include "persist/StoreError.h"
#include "persist/src/SqliteSchema.h"

namespace kez::ctlrsvc::persistlib {

namespace {

// The first bytes of a database file: what is needed to tell what it is.
constexpr std::size_t kHeaderSize = 100;
using Header = std::array<unsigned char, kHeaderSize>;

constexpr char kDatabaseMagic[] = "SQLite format 3";  // with its terminating zero: 16 bytes
constexpr unsigned char kJournalMagic[] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

// Offsets of the fields read here in the database header (numbers are big-endian).
constexpr std::size_t kPageSizeAt = 16;
constexpr std::size_t kPageCountAt = 28;
constexpr std::size_t kSchemaCookieAt = 40;
constexpr std::size_t kUserVersionAt = 60;
constexpr std::size_t kApplicationIdAt = 68;
constexpr std::size_t kJournalOriginalPagesAt = 16;
constexpr std::size_t kReadVersionAt = 19;
constexpr unsigned char kWriteAheadVersion = 2;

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

// A file SQLite keeps beside the store while it writes or reads through a log.
struct Companion {
    const char* suffix;
    const unsigned char* magic;  // how such a file starts; null: any content
    std::size_t magicSize;
};

constexpr unsigned char kLogMagic[] = {0x37, 0x7f, 0x06};  // then 0x82 or 0x83

constexpr Companion kJournal{"-journal", kJournalMagic, sizeof kJournalMagic};
constexpr Companion kLog{"-wal", kLogMagic, sizeof kLogMagic};
constexpr Companion kSharedMemory{"-shm", nullptr, 0};

// Whether a process writes to the database at path now: SQLite's writers hold a lock on
// its reserved byte while their journal is live. Such a journal is no write cut short.
bool writerHolds(const std::string& path) {
    constexpr off_t kReservedByte = 0x40000001;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kReservedByte;
    lock.l_len = 1;
    const bool held = ::fcntl(descriptor, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(descriptor);
    return held;
}

// Whether the companion beside path exists; raises for one SQLite would take for its own
// although it is not (a device, a pipe that would block every opening, another file under
// its name, which SQLite would delete).
bool companionExists(const std::string& path, const std::string& shown, const Companion& companion) {
    const std::string name = path + companion.suffix;
    struct stat status {};
    if (::stat(name.c_str(), &status) != 0) return false;
    const std::string beside = "has \"" + shown + companion.suffix + "\" beside it, ";
    if (!S_ISREG(status.st_mode)) refuse(shown, beside + "which is not a regular file; move it away");
    // SQLite leaves an empty journal alone, but reads through an empty log.
    if (status.st_size == 0) return companion.magic == kLogMagic;
    if (companion.magic == nullptr) return true;
    std::ifstream file(name, std::ios::binary);
    unsigned char start[sizeof kJournalMagic] = {};
    readAt(file, 0, start, sizeof start);
    // A journal whose first byte is zero is one SQLite has finished with.
    const bool finished = companion.magic == kJournalMagic && start[0] == 0;
    if (!finished && std::memcmp(start, companion.magic, companion.magicSize) != 0)
        refuse(shown, beside + "which is not SQLite's; move it away");
    return !finished && !(companion.magic == kJournalMagic && writerHolds(path));
}

bool isFileName(const std::string& path) {
    const std::string last = path.substr(path.find_last_of('/') + 1);
    return !last.empty() && last != "." && last != "..";
}

// The page size a database header gives: two bytes, where 1 stands for 65536.
std::uint64_t pageSizeOf(const Header& header) {
    const std::uint64_t size = static_cast<std::uint64_t>(header[kPageSizeAt]) << 8 | header[kPageSizeAt + 1];
    return size == 1 ? 65536 : size;
}

StoreFileState judge(const std::string& path, const Header& header, std::uint64_t fileSize) {
    if (std::memcmp(header.data(), kDatabaseMagic, sizeof kDatabaseMagic) != 0)
        refuse(path, "is not a settings store: it is not an SQLite database");
    const std::uint32_t applicationId = bigEndianAt(header.data(), kApplicationIdAt);
    const std::uint32_t version = bigEndianAt(header.data(), kUserVersionAt);
    if (applicationId != static_cast<std::uint32_t>(sqliteschema::kApplicationId)) {
        // One whole page and no schema: a database made and never used. A file cut short
        // is no such database, whatever SQLite would make of it.
        const bool holdsNothing = applicationId == 0 && version == 0 &&
                                  bigEndianAt(header.data(), kSchemaCookieAt) == 0 &&
                                  bigEndianAt(header.data(), kPageCountAt) <= 1 && fileSize == pageSizeOf(header);
        if (holdsNothing) return StoreFileState::Empty;
        refuse(path, "is not a settings store: it is an SQLite database of another program");
    }
    if (version != static_cast<std::uint32_t>(sqliteschema::kVersion))
        refuse(path, "has schema version " + std::to_string(version) + "; this program reads version " +
                         std::to_string(sqliteschema::kVersion));
    // A store kept with a log is read through files beside it, as one with a journal is.
    return header[kReadVersionAt] == kWriteAheadVersion ? StoreFileState::Pending : StoreFileState::Store;
}

// The pages the database had before the write that the journal beside path would undo.
std::uint32_t pagesBeforeJournal(const std::string& path) {
    std::ifstream file(path + kJournal.suffix, std::ios::binary);
    unsigned char head[kJournalOriginalPagesAt + 4] = {};
    readAt(file, 0, head, sizeof head);
    return bigEndianAt(head, kJournalOriginalPagesAt);
}

// Beside a file without content (or none) SQLite deletes a journal and a log unread: only a
// journal of a store whose making was cut short, which would leave nothing anyway, may go so.
void refuseCompanionsOfNothing(const std::string& real, const std::string& path) {
    const std::string why = "\" beside it, but no store; move it away";
    if (companionExists(real, path, kLog)) refuse(path, "has \"" + path + kLog.suffix + why);
    if (companionExists(real, path, kJournal) && pagesBeforeJournal(real) != 0)
        refuse(path, "has \"" + path + kJournal.suffix + why);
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
    // SQLite takes a name beginning with "file:" for a URI, and ":memory:" for no file at
    // all; "./file:..." and "./:memory:" are file names.
    return path.rfind("file:", 0) == 0 || path == ":memory:" ? "./" + path : path;
}

StoreFile inspectStoreFile(const std::string& path) {
    if (!isFileName(path)) refuse(path, "is not a file name");
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        if (errno != ENOENT) refuse(path, std::string("cannot be examined (") + std::strerror(errno) + ")");
        refuseCompanionsOfNothing(path, path);
        return StoreFile{StoreFileState::Missing, path, 0};
    }
    if (!S_ISREG(status.st_mode)) refuse(path, "is not a settings store: it is not a regular file");
    // SQLite keeps its journal and log beside the file a link leads to.
    char* resolved = ::realpath(path.c_str(), nullptr);
    const std::string real = resolved != nullptr ? resolved : path;
    std::free(resolved);
    const auto links = static_cast<std::uint64_t>(status.st_nlink);
    if (status.st_size == 0) {
        refuseCompanionsOfNothing(real, path);
        return StoreFile{StoreFileState::Empty, real, links};
    }
    const bool journal = companionExists(real, path, kJournal);
    const bool log = companionExists(real, path, kLog);
    companionExists(real, path, kSharedMemory);
    if (journal || log) return StoreFile{StoreFileState::Pending, real, links};
    std::ifstream file(real, std::ios::binary);
    if (!file) refuse(path, std::string("cannot be read (") + std::strerror(errno) + ")");
    Header header{};
    if (readAt(file, 0, header.data(), header.size()) < header.size())
        refuse(path, "is not a settings store: it is not an SQLite database");
    return StoreFile{judge(path, header, static_cast<std::uint64_t>(status.st_size)), real, links};
}

}  // namespace kez::ctlrsvc::persistlib
