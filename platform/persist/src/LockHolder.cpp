#include "persist/src/LockHolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "persist/StoreFiles.h"
#include "persist/src/AccountNames.h"
#include "persist/src/KeptFiles.h"
#include "persist/src/SqliteSetUp.h"

namespace kez::ctlrsvc::persistlib {

namespace {

// Which of the store's files a lock lies in.
enum class Where { Index, File };
// Whose lock on the bytes is named: anyone's, or only a lock taken for writing, since every
// program that merely reads holds the others (a reader's mark, the file's shared lock).
enum class Whose { Anyone, Writer };

// Bytes SQLite locks with fcntl, in the order they are looked at: probes runs of length
// bytes from start. The log's index keeps its eight locks at 120..127 (write, checkpoint,
// recovery, then five readers' marks); the file keeps its pending byte at 1 GiB, then the
// reserved byte and 510 bytes of the shared lock, which a writer takes whole for itself.
struct LockBytes {
    Where where;
    off_t start;
    off_t length;
    int probes;
    Whose whose;
    const char* what;
};

constexpr off_t kPendingByte = 0x40000000;
constexpr LockBytes kLockBytes[] = {
    {Where::Index, 120, 1, 1, Whose::Anyone, "the log's write lock"},
    {Where::Index, 121, 1, 1, Whose::Anyone, "the log's checkpoint lock"},
    {Where::Index, 122, 1, 1, Whose::Anyone, "the log's recovery lock"},
    {Where::Index, 123, 1, 5, Whose::Writer, "a reader's mark in the log's index"},
    {Where::File, kPendingByte, 1, 1, Whose::Anyone, "the file's pending lock"},
    {Where::File, kPendingByte + 1, 1, 1, Whose::Anyone, "the file's reserved lock"},
    {Where::File, kPendingByte + 2, 510, 1, Whose::Writer, "the file's shared lock"},
};

constexpr const char* kProcesses = "/proc/";

// Another process's lock that conflicts with a write lock on the bytes, if any.
bool heldByOther(int descriptor, off_t start, off_t length, flock& held) {
    held = flock{};
    held.l_type = F_WRLCK;
    held.l_whence = SEEK_SET;
    held.l_start = start;
    held.l_len = length;
    return ::fcntl(descriptor, F_GETLK, &held) == 0 && held.l_type != F_UNLCK;
}

}  // namespace

std::string processNamed(pid_t pid) {
    // Another pid namespace's process, or a lock that belongs to no process.
    if (pid <= 0) return "a process not visible here";
    const std::string folder = kProcesses + std::to_string(pid);
    std::string program;
    std::getline(std::ifstream(folder + "/comm"), program);
    std::string named = "process " + std::to_string(pid) + (program.empty() ? "" : " (" + program + ")");
    struct stat status {};
    if (::stat(folder.c_str(), &status) == 0) named += " of " + userNamed(status.st_uid);
    return named;
}

std::string findLockHolder(sqlite3* connection) {
    const char* const file = sqlite3_db_filename(connection, "main");
    if (file == nullptr || *file == '\0') return {};
    const int descriptors[] = {keptfiles::readable(std::string(file) + kIndexSuffix), keptfiles::readable(file)};
    // Without the log, a writer waits for every reader's shared lock on the file.
    const bool keptWithLog = descriptors[static_cast<int>(Where::Index)] >= 0;
    for (const LockBytes& bytes : kLockBytes) {
        const int descriptor = descriptors[static_cast<int>(bytes.where)];
        if (descriptor < 0) continue;
        for (int probe = 0; probe < bytes.probes; ++probe) {
            flock held{};
            if (!heldByOther(descriptor, bytes.start + probe * bytes.length, bytes.length, held)) continue;
            if (bytes.whose == Whose::Writer && held.l_type != F_WRLCK && keptWithLog) continue;
            return processNamed(held.l_pid) + ", which holds " + bytes.what;
        }
    }
    return {};
}

std::optional<pid_t> otherHolder(const std::string& real) {
    const LockBytes& shared = kLockBytes[std::size(kLockBytes) - 1];
    const int descriptor = keptfiles::readable(real);
    flock held{};
    if (descriptor < 0 || !heldByOther(descriptor, shared.start, shared.length, held)) return std::nullopt;
    return held.l_pid;
}

std::optional<pid_t> indexHolder(const std::string& real) {
    // Every connection to a store kept with a log holds this lock of the index while it is
    // open, and the file's shared lock from before it takes it until after it gives it up.
    constexpr off_t kIndexInUse = 128;
    const int index = keptfiles::readable(real + kIndexSuffix);
    flock held{};
    if (index < 0 || !heldByOther(index, kIndexInUse, 1, held)) return std::nullopt;
    return held.l_pid;
}

std::optional<pid_t> holderOfAnotherFilesLog(const std::string& real) {
    const auto holder = indexHolder(real);
    if (!holder || otherHolder(real)) return std::nullopt;
    // A program that only holds the index's locks is waited for as any holder of a lock is;
    // one that has the log open, and another file than this one, keeps another store.
    const auto log = FileIdentity::of(real + kLogSuffix);
    const auto file = FileIdentity::of(real);
    bool hasLog = false;
    bool hasFile = false;
    std::error_code unreadable;
    for (const auto& entry :
         std::filesystem::directory_iterator(kProcesses + std::to_string(*holder) + "/fd", unreadable)) {
        const auto opened = FileIdentity::of(entry.path().string());
        hasLog = hasLog || (opened && log && opened->sameFileAs(*log));
        hasFile = hasFile || (opened && file && opened->sameFileAs(*file));
    }
    if (!hasLog || hasFile) return std::nullopt;
    return holder;
}

LostLog awaitLostLog(const std::string& real) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(sqlitesetup::kBusyTimeoutMilliseconds);
    for (LostLog look;; look.waited = true) {
        std::error_code unknown;
        const bool lost = !std::filesystem::exists(real + kLogSuffix, unknown) ||
                          !std::filesystem::exists(real + kIndexSuffix, unknown);
        look.holder = lost ? otherHolder(real) : std::nullopt;
        if (!look.holder || std::chrono::steady_clock::now() >= deadline) return look;
        std::this_thread::sleep_for(sqlitesetup::kLockRetry);
    }
}

}  // namespace kez::ctlrsvc::persistlib
