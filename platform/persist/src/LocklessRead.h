// Guards the reads of a store file that a connection reads in place without taking SQLite's
// locks (SqliteConnection::Access::ReadingUnlocked): a store kept with a log that lies beside
// no name of it, which no program has open. Owned by the session that reads; one thread.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

namespace kez::ctlrsvc::persistlib {

class LocklessRead {
public:
    // A guard for the file at real (links resolved), noted as it is now; none where another
    // program holds one of SQLite's locks on it, and so has it open.
    static std::unique_ptr<LocklessRead> take(const std::string& real, const std::string& shownAs);

    // For the span of one read, holds a read lock on a byte of the file's shared lock, as
    // every connection to a store kept with a log holds it while open: a writer that would
    // make the log waits for it to end (persist/src/LockHolder.h), and no program folds its
    // log into the file as it closes. StoreChanged where the file changed since it was noted.
    void begin();
    // Ends the read. StoreChanged where the file was written meanwhile, by a program that
    // made the log and folded it into the file within the read: what was read may mix two
    // states of it.
    void end();
    // Ends a read that failed, raising nothing.
    void abandon() noexcept;

private:
    LocklessRead(int descriptor, std::string shownAs, const struct stat& noted);
    // Raises StoreChanged unless the file is as it was noted.
    void confirmUnchanged() const;

    int mDescriptor;  // kept open (persist/src/KeptFiles.h): never closed here
    std::string mShownAs;
    struct stat mNoted;
};

}  // namespace kez::ctlrsvc::persistlib
