// SPDX-License-Identifier: MIT
#include "host/debug.h"
#include "host/internal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int DEBUGLEVEL_CLASS[PARAMS_DEBUG_CLASSES];

namespace {

/* The message that dbghdr() started and dbgtext() finishes; per thread, so
 * that messages raised on different threads do not mix. */
struct PendingMessage {
    int level;
    const char *file;
    const char *func;
    int line;
};
thread_local PendingMessage pending = {0, "", "", 0};

params_log_sink sink = params_stderr_sink;
void *sink_user = nullptr;

thread_local params_log_sink thread_sink = nullptr;
thread_local void *thread_sink_user = nullptr;

} // namespace

extern "C" int dbghdr(int level, const char *file, const char *func, int line) {
    pending = {level, file != nullptr ? file : "", func != nullptr ? func : "",
               line};
    return 1;
}

extern "C" int dbgtext(const char *format, ...) {
    /* Formatted with malloc rather than the params allocator, which a test
     * may have set to fail: a message about running out of memory must
     * still get out. Most fit the small buffer. */
    char small[256];
    char *text = small;
    va_list ap;
    va_start(ap, format);
    va_list copy;
    va_copy(copy, ap);
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) {
        small[0] = '\0';
    } else if (static_cast<size_t>(n) >= sizeof small) {
        text = static_cast<char *>(std::malloc(static_cast<size_t>(n) + 1));
        if (text == nullptr) {
            va_end(ap);
            return 0; /* out of memory: nothing can be said */
        }
        std::vsnprintf(text, static_cast<size_t>(n) + 1, format, ap);
    }
    va_end(ap);
    if (thread_sink != nullptr)
        thread_sink(thread_sink_user, pending.level, pending.file, pending.func,
                    pending.line, text);
    else
        sink(sink_user, pending.level, pending.file, pending.func, pending.line,
             text);
    if (text != small)
        std::free(text);
    return 1;
}

extern "C" void params_set_log_sink(params_log_sink new_sink, void *user) {
    sink = new_sink != nullptr ? new_sink : params_stderr_sink;
    sink_user = new_sink != nullptr ? user : nullptr;
}

extern "C" params_log_sink params_set_thread_log_sink(params_log_sink new_sink,
                                                      void *user,
                                                      void **old_user) {
    const params_log_sink old = thread_sink;
    *old_user = thread_sink_user;
    thread_sink = new_sink;
    thread_sink_user = user;
    return old;
}

extern "C" void params_log_to_process_sink(int level, const char *file,
                                           const char *func, int line,
                                           const char *text) {
    sink(sink_user, level, file, func, line, text);
}

extern "C" void params_stderr_sink(void *, int level, const char *file,
                                   const char *func, int line,
                                   const char *text) {
    /* One write per message, so that messages from several threads do not
     * interleave within a line. */
    const size_t len = std::strlen(text);
    const bool needs_newline = len == 0 || text[len - 1] != '\n';
    std::fprintf(stderr, "[%d] %s:%s(%d)\n%s%s", level, file, func, line, text,
                 needs_newline ? "\n" : "");
    std::fflush(stderr);
}
