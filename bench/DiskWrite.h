// The disk's own durable write, the floor of a durable store write: a 4 KiB block
// overwritten in place at the start of a file of its own and synced with fdatasync. The
// file lies in a given directory (beside a store, on the same file system) and is removed
// with the object. One thread at a time.
#pragma once

#include <cstddef>
#include <string>

namespace cs2bench {

class DiskWrite {
public:
    // Makes the file in directory, its block written and synced once.
    explicit DiskWrite(const std::string& directory);
    ~DiskWrite();
    DiskWrite(const DiskWrite&) = delete;
    DiskWrite& operator=(const DiskWrite&) = delete;

    // Writes the block with content i % 2, which differs from what write(i - 1) left, and
    // returns once fdatasync says it is on the disk.
    void write(std::size_t i);

private:
    std::string mPath;
    int mDescriptor;
};

}  // namespace cs2bench
