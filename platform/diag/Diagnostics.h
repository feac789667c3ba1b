/* The controller's diagnostics service: level-gated traces and structured fatal reports.
 * C linkage. Message values belong to the service: each stays valid until the next message
 * is made on the same thread, and no caller frees one. All functions are thread-safe. */
#pragma once

#include "KezExport.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An opaque message made by dus_trc_msg or dus_sds_fatal. */
typedef const struct dus_message* dus_message_t;

/* Non-zero when traces of this level are to be written. */
KEZ_EXPORT int trace_enabled(int level);

/* Formats a trace message, printf-style. */
KEZ_EXPORT dus_message_t dus_trc_msg(const char* format, ...) __attribute__((format(printf, 1, 2)));

/* Writes a trace message as one line naming its source. */
KEZ_EXPORT void dus_trc_log(const char* file, int line, const char* function, const char* component,
                            dus_message_t message);

/* Formats a structured fatal error with its severity and message code, printf-style. */
KEZ_EXPORT dus_message_t dus_sds_fatal(int severity, int code, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

/* Writes a structured error as one line naming its source. */
KEZ_EXPORT void dus_sds_log(const char* file, int line, const char* function, const char* component,
                            dus_message_t message);

#ifdef __cplusplus
}
#endif
