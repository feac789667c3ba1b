/*
 * Makes the eventfd behind the server's stop, and raises it by setting a flag and then adding one
 * to the descriptor's counter.
 */
#include "host/serve/StopSignal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "host/ExitCode.h"

namespace cs2host::serve {

namespace {

int eventDescriptor() {
    const int descriptor = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (descriptor < 0)
        throw HostError(Failure, std::string("cannot make the server's stop signal: ") + std::strerror(errno));
    return descriptor;
}

}  // namespace

StopSignal::StopSignal() : mDescriptor(eventDescriptor()) {}

StopSignal::~StopSignal() { ::close(mDescriptor); }

void StopSignal::raise() noexcept {
    // Set before the write, so that a thread the descriptor wakes finds raised() true already.
    mRaised.store(true);
    const std::uint64_t one = 1;
    // Nothing ever reads it: one write leaves it readable for good.
    [[maybe_unused]] const ssize_t written = ::write(mDescriptor, &one, sizeof one);
}

}  // namespace cs2host::serve
