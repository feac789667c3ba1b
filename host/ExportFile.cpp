#include "ExportFile.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Exchange.h"
#include "ExitCode.h"
#include "Failures.h"
#include "persist/PersistControl.h"
#include "persist/StoreFiles.h"

namespace cs2host {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void failWriting(const fs::path& path, int error) {
    throw HostError(Failure, "cannot write " + quoted(path.string()) + ": " + std::strerror(error));
}

bool sameFile(const fs::path& one, const fs::path& other) {
    struct stat a {};
    struct stat b {};
    if (::stat(one.c_str(), &a) == 0 && ::stat(other.c_str(), &b) == 0)
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    std::error_code ignored;
    return fs::weakly_canonical(fs::absolute(one, ignored), ignored) ==
           fs::weakly_canonical(fs::absolute(other, ignored), ignored);
}

// Whether the file at path holds a settings document (of any version).
bool holdsDocument(const std::string& path) {
    try {
        return isSettingsDocument(readDocument(path));
    } catch (const HostError&) {
        return false;
    }
}

// The names SQLite gives the files it keeps beside a store.
constexpr const char* kStoreCompanions[] = {kez::ctlrsvc::persistlib::kJournalSuffix,
                                            kez::ctlrsvc::persistlib::kLogSuffix,
                                            kez::ctlrsvc::persistlib::kIndexSuffix};

// What the replaced file was, so that its replacement keeps its mode and its owner.
struct Replaced {
    mode_t mode;
    std::optional<FileOwner> owner;  // none for a new file
};

// The settings store whose journal, log or shared memory target would be, if any: those
// files are a store's as much as the store itself, whichever store it is.
std::string storeOfCompanion(const fs::path& target) {
    std::error_code unknown;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(target, unknown), unknown);
    for (const fs::path& name : {target, resolved}) {
        const std::string text = name.string();
        for (std::string_view companion : kStoreCompanions) {
            if (text.size() <= companion.size() ||
                text.compare(text.size() - companion.size(), companion.size(), companion) != 0)
                continue;
            const std::string base = text.substr(0, text.size() - companion.size());
            if (kez::ctlrsvc::persistlib::isSettingsStoreFile(base)) return base;
        }
    }
    return {};
}

// Raises where kind is written only alone and one of SQLite's files lies beside target.
void checkAlone(const fs::path& target, const FileKind& kind) {
    struct stat status {};
    for (const char* companion : kStoreCompanions)
        if (kind.aloneOnly && ::lstat((target.string() + companion).c_str(), &status) == 0)
            throw HostError(Usage, quoted(target.string()) + " has " + quoted(target.string() + companion) +
                                       " beside it, which SQLite would read with it; move that away first");
}

// Raises unless target may be replaced by a file of kind.
Replaced checkReplaceable(const fs::path& target, const FileKind& kind, const std::string& store, bool force) {
    const std::string neverWrites = std::string("; ") + kind.command + " never writes there";
    const std::string neverReplaces = std::string("; ") + kind.command + " never replaces a store";
    for (const char* companion : kStoreCompanions)
        if (sameFile(target, store + companion))
            throw HostError(Usage, quoted(target.string()) + " is a name the store's own files take" + neverWrites);
    if (const std::string other = storeOfCompanion(target); !other.empty())
        throw HostError(Usage, quoted(target.string()) + " is a name the files of the settings store " + quoted(other) +
                                   " take" + neverWrites);
    if (sameFile(target, store))
        throw HostError(Usage, quoted(target.string()) + " is the settings store in use" + neverReplaces);
    struct stat status {};
    if (::stat(target.c_str(), &status) != 0) {
        checkAlone(target, kind);
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return Replaced{static_cast<mode_t>(0666 & ~mask & ~kind.withheld), std::nullopt};
    }
    if (!S_ISREG(status.st_mode)) throw HostError(Usage, quoted(target.string()) + " is not a regular file");
    const bool isOne = kind.isOne(target.string());
    if (!isOne && kez::ctlrsvc::persistlib::isSettingsStoreFile(target.string()))
        throw HostError(Usage, quoted(target.string()) + " is a settings store" + neverReplaces);
    checkAlone(target, kind);
    if (!force && !isOne)
        throw HostError(Usage, quoted(target.string()) + " exists and is not " + kind.what + "; " + kind.command +
                                   " --force replaces it");
    return Replaced{static_cast<mode_t>(status.st_mode & 07777 & ~kind.withheld),
                    FileOwner{status.st_uid, status.st_gid}};
}

// How many symbolic links a name may lead through, as the kernel allows.
constexpr int kMostLinks = 40;

// Where path leads through each symbolic link, to a file that need not exist yet.
fs::path followed(const fs::path& path) {
    fs::path at = path;
    for (int hop = 0; hop <= kMostLinks; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(at, error))) return at;
        const fs::path next = fs::read_symlink(at, error);
        if (error) throw HostError(Failure, quoted(at.string()) + ": " + error.message());
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    throw HostError(Usage, quoted(path.string()) + " is a symbolic link that leads round in a circle");
}

}  // namespace

void writeFileWhole(const std::string& path, const FileKind& kind, const FileContent& content, const std::string& store,
                    bool force) {
    const fs::path given = followed(path);
    const fs::path target = given.has_parent_path() ? given : fs::path(".") / given;
    const Replaced replaced = checkReplaceable(target, kind, store, force);
    // Once the file is in place, its folder's entry is as durable as the folder lets it be.
    if (const int failure = replaceWhole(target, content, replaced.mode, replaced.owner).failure; failure != 0)
        failWriting(target, failure);
}

void writeExportFile(const std::string& path, const std::string& document, const std::string& store, bool force) {
    constexpr FileKind kExport{"export", "a settings document", &holdsDocument, false, 0};
    writeFileWhole(
        path, kExport, [&](int descriptor) { return writeAll(descriptor, document); }, store, force);
}

}  // namespace cs2host
