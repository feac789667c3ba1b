/*
 * Registers a private copy of SQLite's default VFS for the life of the object, with only xSleep
 * replaced. SQLite calls sleep, which tells the LockWatch and then lets the default VFS do the
 * waiting.
 */
#include "persist/src/SqliteWaitingVfs.h"

#include <sqlite3.h>

#include <cstdio>

#include "persist/StoreError.h"

namespace kez::ctlrsvc::persistlib {

namespace {

constexpr const char* kNamePrefix = "cs2-store-";
constexpr const char* kNoDefaultVfs = "persist: SQLite has no default VFS to open a store through";

}  // namespace

SqliteWaitingVfs::SqliteWaitingVfs(LockWatch& watch) : mRegistered{{}, sqlite3_vfs_find(nullptr), &watch} {
    if (mRegistered.base == nullptr) throw StoreError(kNoDefaultVfs);
    // Room for "0x", two hex digits a byte and the closing null: 19 characters with 8-byte
    // pointers.
    char address[2 * sizeof(void*) + 3];
    std::snprintf(address, sizeof address, "%p", static_cast<void*>(this));
    mName = kNamePrefix + std::string(address);
    mRegistered.vfs = *mRegistered.base;
    // SQLite keeps this pointer, so mName must not change while the VFS is registered.
    mRegistered.vfs.zName = mName.c_str();
    mRegistered.vfs.pNext = nullptr;
    mRegistered.vfs.xSleep = &SqliteWaitingVfs::sleep;
    // The 0 leaves the process's default VFS as it is.
    sqlite3_vfs_register(&mRegistered.vfs, 0);
}

SqliteWaitingVfs::~SqliteWaitingVfs() { sqlite3_vfs_unregister(&mRegistered.vfs); }

int SqliteWaitingVfs::sleep(sqlite3_vfs* vfs, int microseconds) {
    // The first member of a standard-layout struct shares its address.
    auto* const registered = reinterpret_cast<Registered*>(vfs);
    registered->watch->slept();
    return registered->base->xSleep(registered->base, microseconds);
}

}  // namespace kez::ctlrsvc::persistlib
