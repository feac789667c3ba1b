// Controller-side face of the diagnostics service: the trace level and where lines go.
// The level starts from the environment variable KEZ_TRACE_LEVEL (unset: 0, no tracing).
// Thread-safe; the sink is called with one complete line, without its newline.
#pragma once

namespace kez::diag {

void setTraceLevel(int level) noexcept;
int traceLevel() noexcept;

using LineSink = void (*)(const char* line);
// Installs sink (null restores standard error); returns the one it replaces.
LineSink setLineSink(LineSink sink) noexcept;

}  // namespace kez::diag
