// Controller-side face of the diagnostics service: the trace level and where lines go.
// The level starts from the environment variable KEZ_TRACE_LEVEL (unset: 0, no tracing).
// Thread-safe; the sink is called with one complete line, without its newline.
#pragma once

#include "KezExport.h"

namespace kez::diag {

KEZ_EXPORT void setTraceLevel(int level) noexcept;
KEZ_EXPORT int traceLevel() noexcept;

using LineSink = void (*)(const char* line);
// Installs sink (null restores standard error); returns the one it replaces.
KEZ_EXPORT LineSink setLineSink(LineSink sink) noexcept;

}  // namespace kez::diag
