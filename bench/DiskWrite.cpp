#include "DiskWrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace cs2bench {

namespace {

constexpr const char* kFileName = "/disk-write.bin";
constexpr std::size_t kBlock = 4096;
constexpr mode_t kMode = 0600;

// The two contents the block takes in turn.
const std::vector<char>& blockOf(std::size_t i) {
    static const std::vector<char> blocks[2] = {std::vector<char>(kBlock, 'a'), std::vector<char>(kBlock, 'b')};
    return blocks[i % 2];
}

}  // namespace

DiskWrite::DiskWrite(const std::string& directory)
    : mPath(directory + kFileName), mDescriptor(open(mPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, kMode)) {
    if (mDescriptor < 0) throw std::runtime_error("bench: cannot make " + mPath);
    // Written and synced before the first timed write, so that each one only overwrites.
    write(1);
    if (fsync(mDescriptor) != 0) throw std::runtime_error("bench: cannot sync " + mPath);
}

DiskWrite::~DiskWrite() {
    close(mDescriptor);
    unlink(mPath.c_str());
}

void DiskWrite::write(std::size_t i) {
    const std::vector<char>& block = blockOf(i);
    if (pwrite(mDescriptor, block.data(), block.size(), 0) != static_cast<ssize_t>(block.size()) ||
        fdatasync(mDescriptor) != 0)
        throw std::runtime_error("bench: the disk write to " + mPath + " failed");
}

}  // namespace cs2bench
