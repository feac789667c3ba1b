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

int levelFromEnvironment() {
    const char* text = std::getenv("KEZ_TRACE_LEVEL");
    return text == nullptr ? 0 : std::atoi(text);
}

std::atomic<int> gTraceLevel{levelFromEnvironment()};

void writeToStandardError(const char* line) { std::fprintf(stderr, "%s\n", line); }

std::atomic<kez::diag::LineSink> gSink{&writeToStandardError};

std::string vformat(const char* format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    const int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (needed < 0) return format;
    std::string text(static_cast<std::size_t>(needed), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

// One slot per kind and thread: a message lives until the next one of its kind.
dus_message* traceSlot() {
    thread_local dus_message slot;
    return &slot;
}

dus_message* fatalSlot() {
    thread_local dus_message slot;
    return &slot;
}

const char* textOf(dus_message_t message) { return message == nullptr ? "" : message->text.c_str(); }

std::string source(const char* file, int line, const char* function, const char* component) {
    return std::string("file=") + file + " line=" + std::to_string(line) + " function=" + function +
           " component=" + component;
}

void writeLine(const char* kind, const char* file, int line, const char* function, const char* component,
               dus_message_t message) {
    const std::string text = std::string(component) + ' ' + kind + ' ' + file + ':' + std::to_string(line) + ' ' +
                             function + ": " + textOf(message);
    gSink.load()(text.c_str());
}

}  // namespace

namespace kez::diag {

void setTraceLevel(int level) noexcept { gTraceLevel.store(level, std::memory_order_relaxed); }

int traceLevel() noexcept { return gTraceLevel.load(std::memory_order_relaxed); }

LineSink setLineSink(LineSink sink) noexcept { return gSink.exchange(sink == nullptr ? &writeToStandardError : sink); }

}  // namespace kez::diag

extern "C" {

int trace_enabled(int level) {
    if (kez::calls::active()) kez::calls::recordQuietly("diag.trace_enabled", "level=" + std::to_string(level));
    const int current = gTraceLevel.load(std::memory_order_relaxed);
    return current > 0 && level <= current ? 1 : 0;
}

dus_message_t dus_trc_msg(const char* format, ...) {
    dus_message* message = traceSlot();
    va_list args;
    va_start(args, format);
    message->text = vformat(format, args);
    va_end(args);
    if (kez::calls::active())
        kez::calls::recordQuietly("diag.dus_trc_msg", std::string("format=") + format + " message=" + message->text);
    return message;
}

void dus_trc_log(const char* file, int line, const char* function, const char* component, dus_message_t message) {
    if (kez::calls::active())
        kez::calls::recordQuietly("diag.dus_trc_log",
                                  source(file, line, function, component) + " message=" + textOf(message));
    writeLine("TRACE", file, line, function, component, message);
}

dus_message_t dus_sds_fatal(int severity, int code, const char* format, ...) {
    dus_message* message = fatalSlot();
    va_list args;
    va_start(args, format);
    message->text = vformat(format, args);
    va_end(args);
    if (kez::calls::active())
        kez::calls::recordQuietly("diag.dus_sds_fatal", "severity=" + std::to_string(severity) +
                                                            " code=" + std::to_string(code) + " format=" + format +
                                                            " message=" + message->text);
    message->text = "[" + std::to_string(code) + "] " + message->text;
    return message;
}

void dus_sds_log(const char* file, int line, const char* function, const char* component, dus_message_t message) {
    if (kez::calls::active())
        kez::calls::recordQuietly("diag.dus_sds_log",
                                  source(file, line, function, component) + " message=" + textOf(message));
    writeLine("FATAL", file, line, function, component, message);
}

}  // extern "C"
