// SPDX-License-Identifier: MIT
/*
 * What the scanner unit (params.cpp) and the parse-call unit (parse.cpp)
 * share: the file record, the handlers a scan delivers to, and the few
 * calls between them. Private to the library: not installed.
 *
 * pm_process() scans with plain callbacks and no context. params_parse()
 * scans the same way with a Context: then every delivery goes through the
 * context, which adds locations, follows includes and tells failures apart.
 * The scanners know nothing of it beyond the pointer they pass on.
 */
#ifndef PARAMS_SCAN_H
#define PARAMS_SCAN_H

#include <cstddef>

#include "host/host.h"
#include "messages.h"
#include "params/params.h"

/* The reference build (PARAMS_REFERENCE_SCAN) links beside the library, so
 * its internal names live apart. */
#ifdef PARAMS_REFERENCE_SCAN
#define PARAMS_SCAN_NAMESPACE reference_scan
#else
#define PARAMS_SCAN_NAMESPACE scan
#endif

namespace params {
namespace PARAMS_SCAN_NAMESPACE {

struct Context; /* one params_parse() call; parse.cpp */
struct Frame;   /* one of its open files; parse.cpp */

/* One open configuration file, loaded whole (or a caller's buffer). */
struct ConfFile {
    unsigned char *data;   /* the file's bytes */
    unsigned char *cursor; /* the next byte to read */
    size_t length;         /* the number of bytes in data */
    bool owned;            /* whether data is released with the record */
    /* Where the item being read starts, where its value starts, and the
     * byte that ended a parameter (its newline or NUL, or the end): a few
     * stores per line, which the context turns into locations. */
    const unsigned char *item;
    const unsigned char *value;
    const unsigned char *item_end;
    /* How many line breaks a final backslash has continued so far, and
     * where the line after the last one starts. */
    size_t breaks;
    const unsigned char *after_break;
    /* The line the item being read starts on, where that line starts, and
     * the breaks before the item: an item read while they stay the same
     * lies on one line. Counted by the scan only for a call that asks for
     * locations (ContextCountsLines), else line 1 at the text's start. */
    size_t line;
    const unsigned char *line_start;
    size_t item_breaks;
    Frame *frame; /* null for a pm_process() file */
};

/* Whom a scan delivers to: the plain callbacks, or a context. */
struct Handlers {
    SectionCallback sfunc;
    ParameterCallback pfunc;
    Context *ctx;
};

/* params.cpp: opening, scanning and closing. OpenConfFile() leaves the
 * load's errno in *error (0 when the record itself could not be taken). */
ConfFile *OpenConfFile(const char *FileName, int *error);
ConfFile *OpenBuffer(const char *text, size_t length);
void myfile_close(ConfFile *f);

/* Everything pm_process() does once its file is open: the progress
 * message, the shared buffer, the scan, the close and the summary message.
 * Returns pm_process()'s result. */
int ProcessFile(ConfFile *f, const char *FileName, const Handlers &h);

/* parse.cpp: what a scan with a context calls. A parameter's value starts
 * right after the NUL that ends its name, in the one line buffer. */
int ContextSection(Context *ctx, ConfFile *f, char *name);
/* Whether the scan is to count lines (ConfFile::line) for the locations. */
bool ContextCountsLines(const Context *ctx);
int ContextParameter(Context *ctx, ConfFile *f, char *name, char *value);
/* A file of the call is about to close, after its scan gave `result`; and
 * it has closed, its summary message raised. */
void ContextFileClosing(Context *ctx, ConfFile *f, int result);
void ContextFileDone(Context *ctx, Frame *frame, int result);

/* The params_parse() call whose scan runs on this thread, innermost first;
 * null while a pm_process() scan runs (even one that a handler started). */
inline thread_local Context *active = nullptr;

/* The level this thread's messages are raised up to, and a note of what
 * stopped the active call's scan. Both are called only with `active` set. */
int ActiveLevel();
void ActiveStopped(params_result why);

inline int MessageLevel() {
    return active == nullptr ? DEBUGLEVEL_CLASS[0] : ActiveLevel();
}

inline void NoteStop(params_result why) {
    if (active != nullptr)
        ActiveStopped(why);
}

/* Switches `active` for the length of a call. */
class ActiveScope {
  public:
    explicit ActiveScope(Context *ctx) : outer_(active) { active = ctx; }
    ~ActiveScope() { active = outer_; }
    ActiveScope(const ActiveScope &) = delete;
    ActiveScope &operator=(const ActiveScope &) = delete;

  private:
    Context *outer_;
};

} // namespace PARAMS_SCAN_NAMESPACE
} // namespace params

namespace params {
namespace PARAMS_SCAN_NAMESPACE {

/* The message being raised, between its header and the end of its text:
 * the context's message handler hands its code on. Any other message
 * (a host's own, raised from a handler) finds it unset. */
struct Raised {
    params_message_code code;
    const char *subject;
    const char *detail;
};
inline thread_local Raised raised = {PARAMS_MSG_UNKNOWN, nullptr, nullptr};

inline bool BeginMessage(params_message_code code, int level,
                         const char *subject, const char *detail,
                         const char *source, int line) {
    raised = Raised{code, subject, detail};
    if (dbghdr(level, source, catalogue::Of(code).function, line) != 0)
        return true;
    raised = Raised{PARAMS_MSG_UNKNOWN, nullptr, nullptr};
    return false;
}

inline bool EndMessage() {
    raised = Raised{PARAMS_MSG_UNKNOWN, nullptr, nullptr};
    return true;
}

} // namespace PARAMS_SCAN_NAMESPACE
} // namespace params

/* Raises the catalogue's message `code` with its format's arguments (the
 * location prefix first), up to the active call's level, which is the
 * process-wide one unless that call set its own. `subject` and `detail`
 * are what the text names, for a call's message handler. Nothing about the
 * message is computed unless its level is to be written. */
#define PARAMS_RAISE_AT(level, code, subject, detail, ...)                     \
    ((void)(params::PARAMS_SCAN_NAMESPACE::MessageLevel() >= (level) &&        \
            params::PARAMS_SCAN_NAMESPACE::BeginMessage(                       \
                (code), (level), (subject), (detail), PARAMS_SOURCE_NAME,      \
                __LINE__) &&                                                   \
            (dbgtext(params::catalogue::Of(code).format, __VA_ARGS__),         \
             params::PARAMS_SCAN_NAMESPACE::EndMessage())))

/* The same at the level the catalogue gives the message. */
#define PARAMS_RAISE(code, subject, detail, ...)                               \
    PARAMS_RAISE_AT(params::catalogue::Of(code).level, code, subject, detail,  \
                    __VA_ARGS__)

#endif /* PARAMS_SCAN_H */
