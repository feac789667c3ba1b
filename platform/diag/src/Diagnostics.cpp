/*
 * Formats trace and fatal messages, keeps them in per-thread slots and hands finished lines to a
 * replaceable sink. Both pairs of C functions take one path: make fills the slot that a Kind
 * names, then write builds the line, with the Kind giving its label and the names for the call
 * log. The level and the sink are process-wide atomics, so they may change while other threads
 * trace. Writing never looks at the level, so a caller asks trace_enabled first.
 */
#include "diag/Diagnostics.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "calls/src/Recording.h"
#include "diag/DiagnosticsControl.h"

struct dus_message {
    std::string text;
};

namespace {

// Text that does not start with a number gives 0 from atoi, which leaves tracing off just as an
// unset variable does.
int levelFromEnvironment() {
    const char* text = std::getenv("KEZ_TRACE_LEVEL");
    return text == nullptr ? 0 : std::atoi(text);
}

std::atomic<int> gTraceLevel{levelFromEnvironment()};

void writeToStandardError(const char* line) { std::fprintf(stderr, "%s\n", line); }

std::atomic<kez::diag::LineSink> gSink{&writeToStandardError};

std::string vformat(const char* format, va_list args) {
    // The measuring pass uses up its argument list, so it gets a copy and args stays fresh for the
    // second pass. For "%d left" with 12, needed is 7, and the terminator lands on the string's
    // own.
    va_list measure;
    va_copy(measure, args);
    const int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (needed < 0) return format;
    std::string text(static_cast<std::size_t>(needed), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

// The two kinds of message: what the call log names their making and their writing, how
// a written line labels them, and where each thread keeps the one it made last.
struct Kind {
    const char* made;
    const char* logged;
    const char* label;
    dus_message* (*slot)();
};

// The number only makes instantiations distinct: each has its own slot per thread, so making a
// trace does not overwrite a pending fatal message.
template <int>
dus_message* threadSlot() {
    thread_local dus_message slot;
    return &slot;
}

constexpr Kind kTrace{"diag.dus_trc_msg", "diag.dus_trc_log", "TRACE", &threadSlot<0>};
constexpr Kind kFatal{"diag.dus_sds_fatal", "diag.dus_sds_log", "FATAL", &threadSlot<1>};

const char* textOf(dus_message_t message) { return message == nullptr ? "" : message->text.c_str(); }

// The message of kind formatted from format and args, in its thread's slot; recorded with
// what the call was given besides (given, ending in a space when not empty).
dus_message* make(const Kind& kind, const std::string& given, const char* format, va_list args) {
    dus_message* message = kind.slot();
    message->text = vformat(format, args);
    if (kez::calls::active())
        kez::calls::recordQuietly(kind.made, given + "format=" + format + " message=" + message->text);
    return message;
}

// Records the call and writes message as one line naming its source.
void write(const Kind& kind, const char* file, int line, const char* function, const char* component,
           dus_message_t message) {
    if (kez::calls::active())
        kez::calls::recordQuietly(kind.logged, std::string("file=") + file + " line=" + std::to_string(line) +
                                                   " function=" + function + " component=" + component +
                                                   " message=" + textOf(message));
    const std::string text = std::string(component) + ' ' + kind.label + ' ' + file + ':' + std::to_string(line) + ' ' +
                             function + ": " + textOf(message);
    gSink.load()(text.c_str());
}

}  // namespace

namespace kez::diag {

void setTraceLevel(int level) noexcept { gTraceLevel.store(level, std::memory_order_relaxed); }

int traceLevel() noexcept { return gTraceLevel.load(std::memory_order_relaxed); }

// Null is swapped for the default here, so write can call the sink without a check.
LineSink setLineSink(LineSink sink) noexcept { return gSink.exchange(sink == nullptr ? &writeToStandardError : sink); }

}  // namespace kez::diag

extern "C" {

int trace_enabled(int level) {
    if (kez::calls::active()) kez::calls::recordQuietly("diag.trace_enabled", "level=" + std::to_string(level));
    const int current = gTraceLevel.load(std::memory_order_relaxed);
    // At level 3, a request for 2 passes and one for 4 does not; at 0 or below nothing passes, not
    // even level 0.
    return current > 0 && level <= current ? 1 : 0;
}

dus_message_t dus_trc_msg(const char* format, ...) {
    va_list args;
    va_start(args, format);
    dus_message* message = make(kTrace, "", format, args);
    va_end(args);
    return message;
}

void dus_trc_log(const char* file, int line, const char* function, const char* component, dus_message_t message) {
    write(kTrace, file, line, function, component, message);
}

dus_message_t dus_sds_fatal(int severity, int code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    dus_message* message =
        make(kFatal, "severity=" + std::to_string(severity) + " code=" + std::to_string(code) + ' ', format, args);
    va_end(args);
    // Added after make has recorded the call, so with code 17 the log entry for the making shows
    // "disk full" while the written line shows "[17] disk full".
    message->text = "[" + std::to_string(code) + "] " + message->text;
    return message;
}

void dus_sds_log(const char* file, int line, const char* function, const char* component, dus_message_t message) {
    write(kFatal, file, line, function, component, message);
}

}  // extern "C"
