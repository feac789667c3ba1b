#include "persist/src/SqliteFileCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "persist/PersistControl.h"
#include "persist/StoreError.h"
#include "persist/src/AccountNames.h"
#include "persist/src/KeptFiles.h"
#include "persist/src/SqliteFileAccess.h"
#include "persist/src/SqliteSchema.h"
#include "persist/src/StoreMessages.h"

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
constexpr std::size_t kTextEncodingAt = 56;
constexpr std::size_t kApplicationIdAt = 68;
constexpr std::size_t kJournalOriginalPagesAt = 16;
constexpr std::size_t kReadVersionAt = 19;
constexpr unsigned char kWriteAheadVersion = 2;
constexpr std::uint32_t kUtf8 = 1;

std::uint32_t bigEndianAt(const unsigned char* bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 | static_cast<std::uint32_t>(bytes[at + 3]);
}

[[noreturn]] void refuse(const std::string& path, const std::string& why) {
    throw StoreError(storeNamed(path) + ' ' + why);
}

using keptfiles::readAt;

// Whether the first bytes of a file under one of SQLite's names beside a store (up to
// kStartSize of them, size in all) are such a file's.
using StartsRight = bool (*)(const unsigned char* start, std::uint64_t size);
constexpr std::size_t kStartSize = 96;

// A file SQLite keeps beside the store: its rollback journal, its write-ahead log, the log's index.
struct Companion {
    const char* suffix;
    StartsRight startsRight;
};

constexpr unsigned char kLogMagic[] = {0x37, 0x7f, 0x06};  // then 0x82 or 0x83
// The log's header: its magic number (whose last bit says its checksums read the header's
// words as big-endian), its format version, the size of the pages it holds, and from
// kLogChecksumAt two checksums of the words before them.
constexpr std::uint32_t kLogMagicNumber = 0x377f0682;
constexpr std::size_t kLogVersionAt = 4;
constexpr std::uint32_t kLogVersion = 3007000;
constexpr std::size_t kLogPageSizeAt = 8;
constexpr std::size_t kLogChecksumAt = 24;
constexpr std::uint64_t kLogHeaderSize = 32;
constexpr std::uint32_t kLeastPageSize = 512;
constexpr std::uint32_t kMostPageSize = 65536;

std::uint32_t littleEndianAt(const unsigned char* bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at + 3]) << 24 | static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 1]) << 8 | static_cast<std::uint32_t>(bytes[at]);
}

// Whether a log's header holds the checksums SQLite computes of it (bigEndianAt checksums:
// pairs of words, each sum carried into the next).
bool sumsUp(const unsigned char* header) {
    const auto wordAt = (bigEndianAt(header, 0) & 1u) != 0 ? &bigEndianAt : &littleEndianAt;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    for (std::size_t at = 0; at < kLogChecksumAt; at += 8) {
        first += wordAt(header, at) + second;
        second += wordAt(header, at + 4) + first;
    }
    return first == bigEndianAt(header, kLogChecksumAt) && second == bigEndianAt(header, kLogChecksumAt + 4);
}

// Whether the first size bytes at start (at most kStartSize) are zeros.
bool zerosAt(const unsigned char* start, std::uint64_t size) {
    return std::all_of(start, start + std::min<std::uint64_t>(size, kStartSize),
                       [](unsigned char b) { return b == 0; });
}

// A log's header is SQLite's, whole and summing up, or zeros: one that never reached the
// disk (a power cut just after the log was made), which SQLite reads as a log without
// frames. A connection that only reads takes any other header for a log it must wait for,
// and waits in vain.
bool isLogHeader(const unsigned char* start, std::uint64_t size) {
    if (size < kLogHeaderSize)
        return zerosAt(start, size) ||
               std::memcmp(start, kLogMagic, std::min<std::uint64_t>(size, sizeof kLogMagic)) == 0;
    const std::uint32_t pageSize = bigEndianAt(start, kLogPageSizeAt);
    const bool sqlites = (bigEndianAt(start, 0) & ~1u) == kLogMagicNumber &&
                         bigEndianAt(start, kLogVersionAt) == kLogVersion && pageSize >= kLeastPageSize &&
                         pageSize <= kMostPageSize && (pageSize & (pageSize - 1)) == 0 && sumsUp(start);
    return sqlites || zerosAt(start, kLogHeaderSize);
}

// The index begins with its format's version in this machine's byte order, or with zeros
// until SQLite first fills it; SQLite cuts it to 3 bytes before it fills it anew.
constexpr std::uint32_t kIndexVersion = 3007000;
constexpr std::uint64_t kIndexCutTo = 3;

// The index begins with two copies of its header, which once SQLite filled it say so and
// name the salts of the log they index, as the log's own header does.
constexpr std::size_t kIndexHeaderSize = 48;
constexpr std::size_t kIndexFilledAt = 12;
constexpr std::size_t kIndexSaltsAt = 32;
constexpr std::size_t kLogSaltsAt = 16;
constexpr std::size_t kSaltsSize = 8;

constexpr Companion kJournal{"-journal", [](const unsigned char* start, std::uint64_t) {
                                 // A journal whose first byte is zero is one SQLite has finished with.
                                 return start[0] == 0 || std::memcmp(start, kJournalMagic, sizeof kJournalMagic) == 0;
                             }};
constexpr Companion kLog{"-wal", &isLogHeader};
constexpr Companion kIndex{"-shm", [](const unsigned char* start, std::uint64_t size) {
                               std::uint32_t version = 0;
                               std::memcpy(&version, start, sizeof version);
                               return size <= kIndexCutTo || version == kIndexVersion || zerosAt(start, sizeof version);
                           }};

// What lies beside a store under one of SQLite's names.
struct CompanionFile {
    bool exists = false;
    std::uint64_t size = 0;
    unsigned char start[kStartSize] = {};
};

// Whether a process writes to the database at path now: SQLite's writers hold a lock on
// its reserved byte while their journal is live. Such a journal is no write cut short.
bool writerHolds(const std::string& path) {
    constexpr off_t kReservedByte = 0x40000001;
    const int descriptor = keptfiles::readable(path);
    if (descriptor < 0) return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kReservedByte;
    lock.l_len = 1;
    return ::fcntl(descriptor, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// The owner of the store's file, where there is one: SQLite gives the files it makes beside
// a store that owner (also when root writes).
struct StoreOwner {
    bool known;
    uid_t uid;
    gid_t gid;
    bool groupWrites;  // whether the store's group may write it, and so make what lies beside it

    // Whether a file of this owner and mode beside the store is the store's own: its owner's, or
    // made by a member of a group that may write the store (and gives others nothing), who could
    // change the store through SQLite anyway.
    bool owns(const struct stat& file) const {
        return file.st_uid == uid || (groupWrites && file.st_gid == gid && (file.st_mode & S_IRWXO) == 0);
    }
};
constexpr StoreOwner kNoFile{false, 0, 0, false};

// The companion beside path; raises for a file SQLite would take for its own although it
// is not (a device, a pipe that would block every opening, another file under its name,
// which SQLite would delete or overwrite), and for one of another owner than the store's file
// (put there by another user, who could read or change what SQLite writes into it or rolls
// back from it), but a journal a writer holds now.
CompanionFile companionOf(const std::string& path, const std::string& shown, const Companion& companion,
                          StoreOwner owner) {
    const std::string name = path + companion.suffix;
    struct stat status {};
    CompanionFile found;
    if (::stat(name.c_str(), &status) != 0) return found;
    const std::string beside = "has \"" + shown + companion.suffix + "\" beside it, ";
    if (!S_ISREG(status.st_mode)) refuse(shown, beside + "which is not a regular file; move it away");
    const bool live = &companion == &kJournal && writerHolds(path);
    if (owner.known && !owner.owns(status) && !live)
        refuse(shown, beside + "which belongs to " + userNamed(status.st_uid) + ", not to the store's owner, " +
                          userNamed(owner.uid) + ": SQLite would read it with the store; move it away");
    found.exists = true;
    found.size = static_cast<std::uint64_t>(status.st_size);
    if (found.size == 0) return found;
    const int file = keptfiles::readable(name);
    if (file >= 0) readAt(file, 0, found.start, sizeof found.start);
    if (!companion.startsRight(found.start, found.size)) refuse(shown, beside + "which is not SQLite's; move it away");
    return found;
}

// Whether the index was filled for another log than the one beside it: both copies of its
// header alike and filled, naming other salts than the log's header does. A writer killed
// between beginning a log anew and filling the index leaves that, which only a connection
// that may write the index rebuilds. An index SQLite cut back or has yet to fill, it fills
// itself as it opens the store; one a live writer has begun, the writer finishes.
bool indexOfAnotherLog(const CompanionFile& index, const CompanionFile& log) {
    return log.size >= kLogHeaderSize && index.size >= 2 * kIndexHeaderSize &&
           std::memcmp(index.start, index.start + kIndexHeaderSize, kIndexHeaderSize) == 0 &&
           index.start[kIndexFilledAt] != 0 &&
           std::memcmp(index.start + kIndexSaltsAt, log.start + kLogSaltsAt, kSaltsSize) != 0;
}

// Whether another process has the store open through the index now: each connection to a
// store kept with a log holds a lock on one of the index's lock bytes, and a writer that
// has begun the log anew without filling the index for it yet finishes it.
bool openedElsewhere(const std::string& index) {
    constexpr off_t kFirstLockByte = 120;
    constexpr off_t kLockBytes = 9;
    const int descriptor = keptfiles::readable(index);
    if (descriptor < 0) return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kFirstLockByte;
    lock.l_len = kLockBytes;
    return ::fcntl(descriptor, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// Whether a log holds frames that SQLite would read: its header, and something after it.
bool holdsFrames(const CompanionFile& log) {
    return log.size > kLogHeaderSize && std::memcmp(log.start, kLogMagic, sizeof kLogMagic) == 0;
}

// Whether the journal beside path holds a write cut short, which SQLite rolls back as it
// opens the file. SQLite leaves an empty journal and a finished one alone.
bool isHot(const CompanionFile& journal, const std::string& path) {
    return journal.size > 0 && journal.start[0] != 0 && !writerHolds(path);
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

bool isReadVersion(std::uint32_t version) {
    return version >= static_cast<std::uint32_t>(sqliteschema::kOldestVersion) &&
           version <= static_cast<std::uint32_t>(sqliteschema::kVersion);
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
    if (!isReadVersion(version)) refuse(path, sqliteschema::otherVersion(version));
    // SQLite takes a store with any other number for one in UTF-8 at first, and then refuses
    // to change its journal mode.
    if (bigEndianAt(header.data(), kTextEncodingAt) != kUtf8)
        refuse(path, "is not a settings store: its header does not say its texts are UTF-8");
    // A store kept with a log and none beside it: SQLite would make the log.
    return header[kReadVersionAt] == kWriteAheadVersion ? StoreFileState::Pending : StoreFileState::Store;
}

// Whether header is that of an SQLite database marked as a settings store, of any version.
bool isMarkedStore(const Header& header) {
    return std::memcmp(header.data(), kDatabaseMagic, sizeof kDatabaseMagic) == 0 &&
           bigEndianAt(header.data(), kApplicationIdAt) == static_cast<std::uint32_t>(sqliteschema::kApplicationId);
}

// Whether header is that of a settings store of this schema kept with a write-ahead log.
bool isLoggedStore(const Header& header) {
    return isMarkedStore(header) && isReadVersion(bigEndianAt(header.data(), kUserVersionAt)) &&
           bigEndianAt(header.data(), kTextEncodingAt) == kUtf8 && header[kReadVersionAt] == kWriteAheadVersion;
}

// Whether the file at path has a header, and it is marked as a settings store.
bool readsAsMarkedStore(const std::string& path, Header& header) {
    const int file = keptfiles::readable(path);
    return file >= 0 && readAt(file, 0, header.data(), header.size()) == header.size() && isMarkedStore(header);
}

// A store's file is kept with a log from its first write on: the change-over marks the file's
// own header (through a rollback journal) before the log holds a frame. A store whose header
// says it is kept with a rollback journal, with a log beside it that holds frames, is then no
// file that log was written for (a backup or an old copy moved over the store), and SQLite
// would read those frames into it. What the refusal says, of the store at path.
std::string logOfAnotherFile(const std::string& path) {
    const std::string log = '"' + path + kLog.suffix + '"';
    const std::string index = '"' + path + kIndex.suffix + '"';
    return "has " + log +
           " beside it, which holds changes written for another file: the file is kept with a rollback journal, as "
           "a backup is, and no program keeps a store so with a log; it was put there in place of the store the log "
           "belongs to. Moving " +
           log + " and " + index + " away leaves the file as it is, without the log's changes" + keptTogether(path);
}

// The pages the database had before the write that the journal beside path would undo.
std::uint32_t pagesBeforeJournal(const std::string& path) {
    const int file = keptfiles::readable(path + kJournal.suffix);
    unsigned char head[kJournalOriginalPagesAt + 4] = {};
    if (file >= 0) readAt(file, 0, head, sizeof head);
    return bigEndianAt(head, kJournalOriginalPagesAt);
}

// Beside a file without content (or none) SQLite deletes a journal and a log unread: only a
// journal of a store whose making was cut short, which would leave nothing anyway, and a
// log without frames may go so.
void refuseCompanionsOfNothing(const std::string& real, const std::string& path, StoreOwner owner) {
    const std::string why = "\" beside it, but no store; move it away";
    if (holdsFrames(companionOf(real, path, kLog, owner))) refuse(path, "has \"" + path + kLog.suffix + why);
    if (isHot(companionOf(real, path, kJournal, owner), real) && pagesBeforeJournal(real) != 0)
        refuse(path, "has \"" + path + kJournal.suffix + why);
    companionOf(real, path, kIndex, owner);
}

}  // namespace

bool isSettingsStoreFile(const std::string& path) {
    Header header{};
    return readsAsMarkedStore(path, header);
}

bool isSqliteBackupFile(const std::string& path) {
    Header header{};
    struct stat status {};
    const auto beside = [&](const Companion& companion) {
        return ::lstat((path + companion.suffix).c_str(), &status) == 0;
    };
    return readsAsMarkedStore(path, header) && header[kReadVersionAt] != kWriteAheadVersion && !beside(kJournal) &&
           !beside(kLog) && !beside(kIndex);
}

void refuseOthersFiles(const std::string& file, const std::string& shown) {
    const uid_t self = ::geteuid();
    if (self == 0) return;
    char* resolved = ::realpath(file.c_str(), nullptr);
    const std::string real = resolved != nullptr ? resolved : file;
    std::free(resolved);
    const std::string runsAs = "; this program runs as " + userNamed(self);
    struct stat status {};
    if (::stat(real.c_str(), &status) == 0 && status.st_uid != self)
        refuse(shown, "cannot be made in that file, which belongs to " + userNamed(status.st_uid) + runsAs +
                          ": a store is made only in a file of the user who makes it");
    for (const Companion* companion : {&kJournal, &kLog, &kIndex})
        if (::stat((real + companion->suffix).c_str(), &status) == 0 && status.st_uid != self)
            refuse(shown, "cannot be made beside \"" + shown + companion->suffix + "\", which belongs to " +
                              userNamed(status.st_uid) + runsAs + "; move it away");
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
        if (errno != ENOENT) refuse(path, "cannot be examined " + failedReading(path));
        refuseCompanionsOfNothing(path, path, kNoFile);
        return StoreFile{StoreFileState::Missing, path, 0, false, false, 0};
    }
    if (!S_ISREG(status.st_mode)) refuse(path, "is not a settings store: it is not a regular file");
    // SQLite keeps its journal and log beside the file a link leads to.
    char* resolved = ::realpath(path.c_str(), nullptr);
    const std::string real = resolved != nullptr ? resolved : path;
    std::free(resolved);
    const auto links = static_cast<std::uint64_t>(status.st_nlink);
    const StoreOwner owner{true, status.st_uid, status.st_gid, (status.st_mode & S_IWGRP) != 0};
    if (status.st_size == 0) {
        refuseCompanionsOfNothing(real, path, owner);
        return StoreFile{StoreFileState::Empty, real, links, false, false, 0};
    }
    const bool journal = isHot(companionOf(real, path, kJournal, owner), real);
    const CompanionFile logFile = companionOf(real, path, kLog, owner);
    const CompanionFile indexFile = companionOf(real, path, kIndex, owner);
    const bool log = logFile.exists;
    const bool index =
        indexFile.exists && (!indexOfAnotherLog(indexFile, logFile) || openedElsewhere(real + kIndex.suffix));
    // A write cut short may have left any page half written, the first one too.
    if (journal) return StoreFile{StoreFileState::Pending, real, links, false, log, 0};
    const int file = keptfiles::readable(real);
    if (file < 0) refuse(path, "cannot be read " + failedReading(path));
    Header header{};
    if (readAt(file, 0, header.data(), header.size()) < header.size())
        refuse(path, "is not a settings store: it is not an SQLite database");
    // SQLite reads through a log beside any database: what the file is then shows only
    // through it, which SQLite may read in place for a store kept so (reading writes
    // nothing there), and on a private copy for anything else.
    const bool logged = header[kReadVersionAt] == kWriteAheadVersion;
    const std::uint32_t version = bigEndianAt(header.data(), kUserVersionAt);
    if (!logged && holdsFrames(logFile) && isMarkedStore(header)) refuse(path, logOfAnotherFile(path));
    if (log)
        return StoreFile{isLoggedStore(header) && index ? StoreFileState::Store : StoreFileState::Pending,
                         real,
                         links,
                         logged,
                         true,
                         version};
    return StoreFile{
        judge(path, header, static_cast<std::uint64_t>(status.st_size)), real, links, logged, false, version};
}

}  // namespace kez::ctlrsvc::persistlib
