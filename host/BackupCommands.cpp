#include "Commands.h"

// cs2-host backup and restore-backup: a store backed up whole into one file, and such a file
// put whole in a store's place, by the platform's store (persist/PersistControl.h).

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "ExportFile.h"
#include "Failures.h"
#include "FileReplacement.h"
#include "persist/PersistControl.h"

namespace cs2host {

namespace {

namespace fs = std::filesystem;
using kez::ctlrsvc::persistlib::isSqliteBackupFile;

// Every setting and the whole history, as a store holds them: others get no permission on it,
// as on a store.
constexpr FileKind kBackup{"backup", "a backup", &isSqliteBackupFile, true, S_IRWXO};
constexpr const char* kDirectoryPattern = "cs2-backup-XXXXXX";
constexpr const char* kMadeName = "backup.db";

// The backup of store, made in a directory of this process's own and open at its start. The
// directory is removed once the backup is open, so that nothing is left of it.
int madeBackup(const std::string& store) {
    std::error_code error;
    std::string directory = (fs::temp_directory_path(error) / kDirectoryPattern).string();
    if (error || ::mkdtemp(directory.data()) == nullptr)
        throw HostError(Failure, "no private directory to make the backup in (TMPDIR)");
    const std::string made = (fs::path(directory) / kMadeName).string();
    try {
        kez::ctlrsvc::persistlib::writeSqliteBackup(store, made);
    } catch (...) {
        fs::remove_all(directory, error);
        throw;
    }
    const int descriptor = ::open(made.c_str(), O_RDONLY | O_CLOEXEC);
    const int failure = errno;
    fs::remove_all(directory, error);
    if (descriptor < 0) throw HostError(Failure, std::string("cannot read the backup made: ") + std::strerror(failure));
    return descriptor;
}

void sayStore(const Request& request) {
    if (request.verbose) std::cerr << kMessagePrefix << "store " << quoted(request.store) << '\n';
}

}  // namespace

ExitCode backUpStore(const Request& request, std::ostream& out) {
    sayStore(request);
    const auto content = [&](int descriptor) {
        const int source = madeBackup(request.store);
        const int failure = copyAll(source, descriptor);
        ::close(source);
        return failure;
    };
    writeFileWhole(request.file, kBackup, content, request.store, request.force);
    out << "store " << quoted(request.store) << " backed up to " << quoted(request.file) << '\n';
    return Success;
}

ExitCode restoreBackup(const Request& request, std::ostream& out) {
    sayStore(request);
    const std::size_t changed = kez::ctlrsvc::persistlib::restoreSqliteStore(request.store, request.file);
    out << "store " << quoted(request.store) << " restored from the backup " << quoted(request.file) << ": " << changed
        << (changed == 1 ? " value" : " values") << " changed, each recorded in the history\n";
    return Success;
}

}  // namespace cs2host
