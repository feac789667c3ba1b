#include "persist/src/WalIndex.h"

#include <cstdint>

namespace kez::ctlrsvc::persistlib::walindex {

namespace {

// The index's first region, in which its header and checkpoint information lie.
constexpr int kRegionSize = 32 * 1024;
// In 32-bit words of the host's byte order: the header's last valid frame (mxFrame), and the
// checkpoint information's count of frames copied into the file (nBackfill), which follows
// the header's two copies of 48 bytes each.
constexpr int kLastFrameWord = 16 / 4;
constexpr int kFoldedFramesWord = 96 / 4;

}  // namespace

bool holdsNothingUnfolded(sqlite3* connection) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(connection, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || file == nullptr ||
        file->pMethods == nullptr || file->pMethods->iVersion < 2 || file->pMethods->xShmMap == nullptr)
        return false;
    volatile void* region = nullptr;
    if (file->pMethods->xShmMap(file, 0, kRegionSize, 0, &region) != SQLITE_OK || region == nullptr) return false;
    const auto* words = static_cast<const volatile std::uint32_t*>(region);
    return words[kLastFrameWord] <= words[kFoldedFramesWord];
}

}  // namespace kez::ctlrsvc::persistlib::walindex
