#include "persist/src/LocklessRead.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "persist/src/KeptFiles.h"
#include "persist/src/LockHolder.h"
#include "persist/src/SqliteFileCheck.h"
#include "persist/src/SqlitePrivateCopy.h"

namespace kez::ctlrsvc::persistlib {

namespace {

// The last byte of the file's shared lock (after the pending byte at 1 GiB and the reserved
// byte): a writer that takes the shared lock whole for itself waits for it, and a program
// that looks for the holders of the shared lock finds this one.
constexpr off_t kSharedLockByte = 0x40000000 + 2 + 509;

constexpr const char* kChanged = " was written while it was read; read it again";

bool setLock(int descriptor, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = kSharedLockByte;
    lock.l_len = 1;
    return ::fcntl(descriptor, F_SETLK, &lock) == 0;
}

bool sameState(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

}  // namespace

LocklessRead::LocklessRead(int descriptor, std::string shownAs, const struct stat& noted)
    : mDescriptor(descriptor), mShownAs(std::move(shownAs)), mNoted(noted) {}

std::unique_ptr<LocklessRead> LocklessRead::take(const std::string& real, const std::string& shownAs) {
    const int descriptor = keptfiles::readable(real);
    struct stat noted {};
    if (descriptor < 0 || ::fstat(descriptor, &noted) != 0 || otherHolder(real)) return nullptr;
    return std::unique_ptr<LocklessRead>(new LocklessRead(descriptor, shownAs, noted));
}

void LocklessRead::confirmUnchanged() const {
    struct stat now {};
    if (::fstat(mDescriptor, &now) != 0 || !sameState(now, mNoted)) throw StoreChanged(storeNamed(mShownAs) + kChanged);
}

void LocklessRead::begin() {
    // A writer that holds the shared lock whole is changing the file in place.
    if (!setLock(mDescriptor, F_RDLCK)) throw StoreChanged(storeNamed(mShownAs) + kChanged);
    try {
        confirmUnchanged();
    } catch (...) {
        abandon();
        throw;
    }
}

void LocklessRead::abandon() noexcept { setLock(mDescriptor, F_UNLCK); }

void LocklessRead::end() {
    abandon();
    confirmUnchanged();
}

}  // namespace kez::ctlrsvc::persistlib
