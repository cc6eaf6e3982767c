// SPDX-License-Identifier: MIT
/*
 * The state of one params_parse() call, shared by the unit that runs it
 * (parse.cpp) and the one that follows its includes (include.cpp).
 * Private to the library: not installed.
 */
#ifndef PARAMS_CONTEXT_H
#define PARAMS_CONTEXT_H

#include <cstddef>

#include "scan.h"

namespace params {
namespace PARAMS_SCAN_NAMESPACE {

/* A line and a column, both from 1. */
struct LineColumn {
    size_t line;
    size_t column;
};

/* One open file of the call: the one it names, or an include. */
struct Frame {
    ConfFile *file;   /* null once closed */
    const char *name; /* the display name, for locations */
    const char *path; /* what its relative includes resolve from */
    int depth;        /* 0 for the file the call names */
    size_t id;        /* its number in the call (params_location) */
    Frame *outer;     /* the file that included this one */
    bool known;       /* whether dev and ino were read */
    unsigned long long dev;
    unsigned long long ino;
    /* The line count: `line` is the line that `counted` is on, which
     * starts at line_start. Messages and items over several lines are
     * counted to from here, or from the scan's own count (ConfFile::line)
     * when that has gone further; an item on one line takes the scan's. */
    const unsigned char *counted;
    const unsigned char *line_start;
    size_t line;
    /* Where the scan stood when the file closed, for the messages after. */
    LineColumn stopped_at;
};

struct Context {
    const params_options *options;
    const char *include_name;
    size_t include_name_length;
    int max_include_depth;
    size_t max_includes;
    size_t max_include_bytes;

    Frame *frame;         /* the innermost open file, or null */
    const char *top_name; /* the display name of the file the call names */
    /* What stopped the scan of the innermost file; PARSED while it runs. */
    params_result stop;
    /* The first include that failed or was not followed. */
    params_result include_failure;
    int include_error;
    size_t include_line;

    size_t next_file_id; /* the number the next file tried gets */
    size_t includes_followed;
    size_t bytes_read;     /* by every file of the call, the first included */
    bool includes_stopped; /* a limit was reached: none is followed now */
};

/* Where `p`, a byte of the frame's open file (or null: the file as a
 * whole, line 0), stands. */
LineColumn Locate(Frame *frame, const unsigned char *p);

/* Starts `frame` on the open file `f`, makes it the innermost one and runs
 * the scan; returns pm_process()'s result for it. */
int ScanFile(Context *ctx, Frame *frame, ConfFile *f, const char *FileName);

/* Tells the caller's file handler (if any) how a file of the call ended:
 * the file numbered `id`, included from `parent`'s; `read`: whether its
 * scan ran, so that it has a stop to tell. */
struct EndedFile {
    const char *name;
    int depth;
    size_t id;
    size_t parent;
};
void ReportFile(Context *ctx, const EndedFile &file, params_result result,
                int error, bool read);

/* The line, in the file the call names, that the scan stands on now. */
size_t TopLine(Context *ctx);

/* include.cpp: the include parameter whose value (already copied, owned
 * now by the call) names `target`: follows it or says why not. Returns 0
 * when the whole parse is to stop. */
char *ResolveInclude(const char *including, const char *value);
int FollowInclude(Context *ctx, char *target);

} // namespace PARAMS_SCAN_NAMESPACE
} // namespace params

#endif /* PARAMS_CONTEXT_H */
