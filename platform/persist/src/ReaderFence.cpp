/*
 * Wraps the raw membarrier system call: the process registers once, at the first
 * readersFenceLightly, since the kernel refuses the expedited command to a process that has not
 * registered.
 */
#include "persist/src/ReaderFence.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kez::ctlrsvc::persistlib {

namespace {

// GCC names ThreadSanitizer by a macro, Clang as a feature.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KEZ_PERSIST_THREAD_SANITIZER
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(KEZ_PERSIST_THREAD_SANITIZER)
constexpr bool kUnderThreadSanitizer = true;
#else
constexpr bool kUnderThreadSanitizer = false;
#endif

bool membarrier(int command) noexcept { return syscall(SYS_membarrier, command, 0, 0) == 0; }

}  // namespace

bool readersFenceLightly() noexcept {
    // The static runs the registration once even when threads race here; under ThreadSanitizer the
    // && skips the system call.
    static const bool light = !kUnderThreadSanitizer && membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED);
    return light;
}

bool fenceReaders() noexcept { return membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED); }

}  // namespace kez::ctlrsvc::persistlib
