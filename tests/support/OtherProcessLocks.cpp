/*
 * Forks a child that asks for the lock and hands its finding back as the exit status, 0 meaning
 * held.
 */
#include "support/OtherProcessLocks.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cs2test {

bool lockedForOthers(const std::string& path) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int descriptor = ::open(path.c_str(), O_RDONLY);
        struct flock lock {};
        // A write lock conflicts with read and write locks alike; the zeroed start and length
        // cover the whole file.
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        const bool held = descriptor >= 0 && ::fcntl(descriptor, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
        ::_exit(held ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace cs2test
