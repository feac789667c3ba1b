#include "persist/src/ProcessDirectory.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

namespace kez::ctlrsvc::persistlib::processdirectory {

namespace {

namespace fs = std::filesystem;

using StartTime = unsigned long long;

constexpr char kSeparator = '-';
constexpr std::string_view kUniquePart = "XXXXXX";
// Of the fields of /proc/PID/stat after the program's name (which is in parentheses and may
// hold spaces), the 20th: when the process started, in clock ticks since boot.
constexpr int kFieldsBeforeStartTime = 19;

// When the process started; 0 where that cannot be told (no /proc, say).
StartTime startTimeOf(const std::string& process) {
    std::ifstream file("/proc/" + process + "/stat");
    std::string stat;
    std::getline(file, stat);
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) return 0;
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string skipped;
    for (int field = 0; field < kFieldsBeforeStartTime; ++field) fields >> skipped;
    StartTime start = 0;
    return fields >> start ? start : 0;
}

// The process a directory's name says made it.
struct Maker {
    pid_t pid;
    StartTime start;
};

// Reads a number and the separator after it off the front of text.
template <typename Number>
bool takeNumber(std::string_view& text, Number& number) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end == text.data() + text.size() || *end != kSeparator) return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
    return true;
}

// The maker of the directory named name, where it is one of prefix's.
std::optional<Maker> makerOf(std::string_view name, const std::string& prefix) {
    if (name.substr(0, prefix.size() + 1) != prefix + kSeparator) return std::nullopt;
    name.remove_prefix(prefix.size() + 1);
    Maker maker{};
    if (!takeNumber(name, maker.pid) || !takeNumber(name, maker.start)) return std::nullopt;
    if (maker.pid <= 0 || name.size() != kUniquePart.size()) return std::nullopt;
    return maker;
}

// Whether the process is gone: none has its pid, or the one that has it started at another
// time (it reused the pid). A start time that cannot be told counts as the same.
bool gone(const Maker& maker) {
    if (::kill(maker.pid, 0) != 0 && errno == ESRCH) return true;
    const StartTime now = startTimeOf(std::to_string(maker.pid));
    return maker.start != 0 && now != 0 && now != maker.start;
}

// A directory itself (not a link to one) that this user owns.
bool ownDirectory(const fs::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid();
}

void removeOrphans(const fs::path& temporary, const std::string& prefix) {
    std::error_code error;
    for (fs::directory_iterator entry(temporary, error), end; !error && entry != end; entry.increment(error)) {
        const fs::path& path = entry->path();
        const std::optional<Maker> maker = makerOf(path.filename().string(), prefix);
        std::error_code ignored;
        // Another process may be removing it at the same time.
        if (maker && ownDirectory(path) && gone(*maker)) fs::remove_all(path, ignored);
    }
}

}  // namespace

std::string make(const std::string& prefix) {
    static const StartTime ownStart = startTimeOf("self");
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    if (error) {
        errno = error.value();
        return {};
    }
    removeOrphans(temporary, prefix);
    std::string path = (temporary / (prefix + kSeparator + std::to_string(::getpid()) + kSeparator +
                                     std::to_string(ownStart) + kSeparator + std::string(kUniquePart)))
                           .string();
    // mkdtemp makes it 0700.
    if (::mkdtemp(path.data()) == nullptr) return {};
    return path;
}

}  // namespace kez::ctlrsvc::persistlib::processdirectory
