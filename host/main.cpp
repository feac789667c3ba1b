// cs2-host: loads the colour settings plug-in and lets a person see and change the twenty
// colour settings in a persistent store. Exit codes and output formats: cs2-host --help and
// the README. The program answers a lone --version itself; every other command line goes to
// the host's commands (HostEntry), loaded from the library directory with the C++ library and
// the platform they need. Only the C library here.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "host/ExitCode.h"
#include "host/HostEntry.h"
#include "host/ProgramTexts.h"

namespace {

// Whether the version line went out whole. Where it did not, the commands answer the option
// again, and say why the line could not be written.
bool wroteVersion() {
    char line[64];
    const int length = std::snprintf(line, sizeof line, "%s\n", cs2host::kVersionText);
    return length > 0 && static_cast<std::size_t>(length) < sizeof line && ::write(1, line, length) == length;
}

// The commands' library, named in full: in the library folder beside the program's bin/, as
// the plug-in is.
// (The loader's search through the program's run path would start from the caller of dlopen,
// which a sanitizer's interceptor takes the place of.)
bool findCommands(char (&path)[PATH_MAX]) {
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return false;
    path[length] = '\0';
    for (int up = 0; up < 2; ++up) {
        char* const slash = std::strrchr(path, '/');
        if (slash == nullptr) return false;
        *slash = '\0';
    }
    const std::size_t used = std::strlen(path);
    const int added = std::snprintf(path + used, sizeof path - used, "/" CS2_LIBRARY_DIR "/%s", CS2_COMMANDS_FILE);
    return added > 0 && static_cast<std::size_t>(added) < sizeof path - used;
}

int cannotLoad(const char* why) {
    std::fprintf(stderr, "%scannot load its commands: %s\n", cs2host::kMessagePrefix, why);
    return cs2host::Failure;
}

}  // namespace

int main(int argc, char** argv) {
    // A closed pipe shows as a failed write, which the host reports, instead of ending it at
    // once (after a change was committed, say).
    std::signal(SIGPIPE, SIG_IGN);
    if (argc == 2 && std::strcmp(argv[1], cs2host::kVersionFlag) == 0 && wroteVersion()) return 0;
    char file[PATH_MAX];
    if (!findCommands(file)) return cannotLoad("the program's own path is unknown");
    void* const commands = ::dlopen(file, RTLD_LAZY | RTLD_LOCAL);
    const auto entry = commands == nullptr
                           ? nullptr
                           : reinterpret_cast<cs2host::HostEntry>(::dlsym(commands, cs2host::kHostEntryName));
    if (entry == nullptr) return cannotLoad(::dlerror());
    return entry(argc, argv);
}
