// SPDX-License-Identifier: MIT
/*
 * params: the parser unit. It holds, in the order they build on each other:
 *   the shared line buffer and its growth rule; the configuration file
 *   source (the file record, the byte reader and the two skippers); the
 *   hooks into the fast paths; the line scanners (the continuation test,
 *   section headers, parameter lines); and the parse driver (the dispatcher
 *   and pm_process).
 *
 * Everything but pm_process is private to this unit.
 */
#define PARAMS_SOURCE_NAME "params"

#include "params/params.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>

#include "fast_paths.h"
#include "host/host.h"
#include "host/internal.h"
#include "scan.h"

namespace params {
namespace PARAMS_SCAN_NAMESPACE {

namespace {

/* Each scanner reads one byte at a time, as its algorithm does; where a run
 * of ordinary bytes can be taken in one go, a single hook hands it to the
 * fast paths (fast_paths.h). Built with PARAMS_REFERENCE_SCAN the hooks
 * are compiled out, and the differential test requires both builds to give
 * the same events, messages and growth steps. */
#ifdef PARAMS_REFERENCE_SCAN
constexpr bool kFastPaths = false;
#else
constexpr bool kFastPaths = true;
#endif

namespace fast = params::fast;

inline bool IsBlank(int c) { return c == ' ' || c == '\t'; }

/* The driver is built twice (with and without the line count); each build
 * takes the scanners it calls into itself, as the one build did, so that
 * pm_process pays no call for them. */
#if defined(__GNUC__)
#define PARAMS_FLATTEN [[gnu::flatten]]
#else
#define PARAMS_FLATTEN
#endif

/* ======================================================================
 * The shared line buffer
 * ====================================================================== */

/* The buffer that both scanners gather the current line into. It belongs to
 * the outermost pm_process call on this thread; nested calls share it. Null
 * and 0 whenever no parse runs on this thread. */
thread_local char *bufr = nullptr;
thread_local int bSize = 0;

constexpr int kBufferStep = 1024;

/* The growth rule: the highest index that a character may be written at
 * without growing first, which leaves room for a terminating NUL. The
 * scanners apply it before every character they handle. */
inline int LastIndexBeforeGrowth() { return bSize - 2; }

/* How many characters can go from index i on before the rule fires. */
inline int RoomBeforeGrowth(int i) { return LastIndexBeforeGrowth() - i + 1; }

/* Makes room for the character about to be written at index i and a
 * terminating NUL, growing the buffer by one step when needed. Returns 0
 * when it cannot grow; the buffer and its size are then left as they were,
 * so an enclosing parse can still use them. */
inline int GrowBuffer(int i) {
    if (i <= LastIndexBeforeGrowth())
        return 1;
    if (bSize > INT_MAX - kBufferStep) /* the size and indexes are ints */
        return 0;
    void *grown = Realloc(bufr, static_cast<size_t>(bSize) + kBufferStep);
    if (grown == nullptr)
        return 0;
    bufr = static_cast<char *>(grown);
    bSize += kBufferStep;
    return 1;
}

/* The growth rule as a scanner applies it: a failure is logged as the
 * scanner's message (`code`; its prefix is func) and ends the parse. */
inline bool GrowOrReport(int i, params_message_code code, const char *func) {
    if (GrowBuffer(i))
        return true;
    PARAMS_RAISE(code, nullptr, nullptr, func);
    NoteStop(PARAMS_OUT_OF_MEMORY);
    return false;
}

/* ======================================================================
 * Configuration file source
 * ====================================================================== */

inline size_t BytesLeft(const ConfFile *f) {
    return static_cast<size_t>(f->data + f->length - f->cursor);
}

/* Returns the next byte (0-255), or -1 at the end of the input. */
inline int mygetc(ConfFile *f) {
    if (f->cursor >= f->data + f->length)
        return -1;
    return *f->cursor++;
}

/* Skips spaces and tabs; returns the first other code, consumed. */
inline int EatWhitespace(ConfFile *f) {
    int c;
    while (IsBlank(c = mygetc(f)))
        ;
    return c;
}

/* Skips the rest of a line; returns its newline, or the code of 0 or less
 * (end of input, NUL byte) that cut it short. */
inline int EatComment(ConfFile *f) {
    if (kFastPaths)
        f->cursor += fast::SkipRun<fast::CommentStops>(f->cursor, BytesLeft(f));
    int c;
    while ((c = mygetc(f)) != '\n' && c > 0)
        ;
    return c;
}

/* A final backslash has continued the line: the text goes on on the next
 * one, which starts at the cursor. */
inline void NoteBreak(ConfFile *f) {
    f->breaks++;
    f->after_break = f->cursor;
}

/* An editor's UTF-8 byte-order mark is no part of the first line. */
void SkipByteOrderMark(ConfFile *f) {
    static const unsigned char bom[3] = {0xEF, 0xBB, 0xBF};
    if (f->length >= sizeof bom && std::memcmp(f->data, bom, sizeof bom) == 0)
        f->cursor += sizeof bom;
}

/* Sets up a record for `length` bytes at data, the cursor on the first. */
void InitConfFile(ConfFile *f, unsigned char *data, size_t length, bool owned) {
    *f = ConfFile{data, data, length, owned, nullptr, data,   data,
                  0,    data, 1,      data,  0,       nullptr};
    SkipByteOrderMark(f);
    f->line_start = f->cursor;
}

/* ======================================================================
 * Delivery: to the plain callbacks, or through the context of a
 * params_parse() call, which also records a handler's refusal.
 * ====================================================================== */

inline int DeliverSection(ConfFile *f, const Handlers &h, char *name) {
    return h.ctx == nullptr ? h.sfunc(name) : ContextSection(h.ctx, f, name);
}

inline int DeliverParameter(ConfFile *f, const Handlers &h, char *name,
                            char *value) {
    return h.ctx == nullptr ? h.pfunc(name, value)
                            : ContextParameter(h.ctx, f, name, value);
}

/* ======================================================================
 * Hooks into the fast paths: each takes what the character loop would
 * take next, never past the point where the growth rule would fire, and
 * leaves the cursor on the byte that ended the run.
 * ====================================================================== */

/* Copies the run of ordinary bytes after the one just written at i - 1;
 * returns the index after it. */
template <class StopSet> inline int CopyRun(ConfFile *f, int i) {
    const size_t room = static_cast<size_t>(RoomBeforeGrowth(i));
    const size_t left = BytesLeft(f);
    const size_t n =
        fast::CopyRun<StopSet>(f->cursor, left < room ? left : room, bufr + i);
    f->cursor += n;
    return i + static_cast<int>(n);
}

/* The same for a value, which keeps its blanks but ends (end mark) after
 * its last byte that is not one. */
inline int CopyValueRun(ConfFile *f, int i, int *end) {
    const int after = CopyRun<fast::ValueStops>(f, i);
    int last = after;
    while (last > i && IsBlank(bufr[last - 1]))
        last--;
    if (last > i)
        *end = last;
    return after;
}

/* A whole "name = value" line, when it has the simple shape; its first
 * byte has been consumed. */
inline bool SimpleParameter(ConfFile *f, const Handlers &h, int *result) {
    fast::SimpleLine line;
    if (!fast::ReadSimpleLine(f->cursor - 1, f->data + f->length, bufr,
                              static_cast<size_t>(RoomBeforeGrowth(0)), &line))
        return false;
    f->cursor = const_cast<unsigned char *>(line.next);
    f->value = line.value;
    f->item_end = line.next - 1;
    *result = DeliverParameter(f, h, bufr, bufr + line.value_start);
    return true;
}

/* ======================================================================
 * Line scanners
 * ====================================================================== */

/* The walk from the line's start, up to k, the last byte that is not a
 * blank: returns k when it is a backslash that is a character of its own. */
int WalkFromStart(const char *line, int k) {
    int i = 0;
    while (i <= k) {
        int n = 0;
        if (global_is_multibyte_codepage)
            n = _skip_multibyte_char(static_cast<signed char>(line[i]));
        if (n != 0) {
            i += n;
            continue;
        }
        if (i == k)
            return line[k] == '\\' ? k : -1;
        i++;
    }
    return -1; /* the last byte lies inside a multibyte character */
}

/* Returns the index of the backslash that ends (blanks aside) the first
 * `pos` bytes of `line`, or -1 when they do not end in one. In a multibyte
 * code page the text is walked character by character from its start, so a
 * backslash that is the second byte of a character does not count; `walk`
 * lets the walk go on from where the previous test of the same logical line
 * stopped. */
inline int Continuation(const char *line, int pos, fast::Walk *walk) {
    int k = pos - 1;
    while (k >= 0 && IsBlank(line[k]))
        k--;
    if (k < 0)
        return -1;
    /* With a single-byte code page every byte is a character of its own
     * (the hook is never consulted), so the walk would end at k anyway. */
    if (!global_is_multibyte_codepage)
        return line[k] == '\\' ? k : -1;
    if (kFastPaths)
        return fast::ResumeWalk(line, k, walk);
    return WalkFromStart(line, k);
}

/* A newline in a section or parameter name: when the text so far ends in
 * a backslash, the name goes on from the backslash's place, with one space
 * for the blanks on either side of the break. Returns false when it ends
 * the line instead. */
inline bool ContinueName(ConfFile *f, int *i, int *end, fast::Walk *walk) {
    *i = Continuation(bufr, *i, walk);
    if (*i < 0)
        return false;
    *end = (*i > 0 && bufr[*i - 1] == ' ') ? *i - 1 : *i;
    NoteBreak(f);
    return true;
}

/* The "]" of a header whose name ends at index end: hands the name on and
 * skips whatever follows on the line. */
int CloseSection(ConfFile *InFile, const Handlers &h, int end) {
    static const char func[] = "params:Section() -";
    bufr[end] = '\0';
    if (end == 0) {
        PARAMS_RAISE(PARAMS_MSG_EMPTY_SECTION_NAME, nullptr, nullptr, func);
        return 0;
    }
    if (!DeliverSection(InFile, h, _unix_to_dos(bufr, 1)))
        return 0;
    (void)EatComment(InFile);
    return 1;
}

/* Reads a section header after its "[" and hands the name on. Returns 0
 * when the header is malformed, memory runs out, or the section callback
 * refuses; every failure here ends the parse. */
int Section(ConfFile *InFile, const Handlers &h) {
    static const char func[] = "params:Section() -";
    int i = 0;   /* where the next character goes */
    int end = 0; /* one past the last character to keep */
    fast::Walk walk;

    int c = EatWhitespace(InFile);
    while (c > 0) {
        if (!GrowOrReport(i, PARAMS_MSG_SECTION_GROWTH_FAILED, func))
            return 0;
        switch (c) {
        case ']':
            return CloseSection(InFile, h, end);

        case '\n':
            if (!ContinueName(InFile, &i, &end, &walk)) {
                bufr[end] = '\0';
                PARAMS_RAISE(PARAMS_MSG_HEADER_CUT_BY_NEWLINE, bufr, nullptr,
                             func, bufr);
                return 0;
            }
            c = mygetc(InFile);
            break;

        case ' ':
        case '\t':
            /* One space stands for the run; "]" cuts it off again. Before
             * any text (after a continued "[\") there is nothing to
             * separate, so the blanks are dropped. */
            if (end > 0) {
                bufr[end] = ' ';
                i = end + 1;
            }
            c = EatWhitespace(InFile);
            break;

        default:
            bufr[i++] = static_cast<char>(c);
            if (kFastPaths)
                i = CopyRun<fast::SectionStops>(InFile, i);
            end = i;
            c = mygetc(InFile);
            break;
        }
    }

    /* The input ended, or a NUL byte cut the header short. */
    bufr[end] = '\0';
    PARAMS_RAISE(PARAMS_MSG_HEADER_CUT_BY_EOF, bufr, nullptr, func, bufr);
    return 0;
}

/* Reads a parameter's name, from its first character c up to "=", into the
 * buffer; sets *vstart to where the value is to begin. Returns 1 with
 * *vstart > 0 when "=" was met, 1 with *vstart == 0 when the line was
 * skipped, 0 when the parse must stop. */
int ParameterName(ConfFile *InFile, int c, int *vstart) {
    static const char func[] = "params:Parameter() -";
    int i = 0, end = 0; /* the write index and the end mark */
    fast::Walk walk;

    for (;;) {
        if (!GrowOrReport(i, PARAMS_MSG_PARAMETER_GROWTH_FAILED, func))
            return 0;
        switch (c) {
        case '=':
            if (end == 0) {
                PARAMS_RAISE(PARAMS_MSG_EMPTY_PARAMETER_NAME, nullptr, nullptr,
                             func);
                return 0;
            }
            /* The NUL between name and value also keeps a backslash at the
             * end of the name from continuing the value. */
            bufr[end] = '\0';
            *vstart = end + 1;
            bufr[end + 1] = '\0';
            return 1;

        case '\n':
            if (!ContinueName(InFile, &i, &end, &walk)) {
                bufr[end] = '\0';
                PARAMS_RAISE(PARAMS_MSG_LINE_WITHOUT_EQUALS, bufr, nullptr,
                             func, bufr);
                return 1;
            }
            c = mygetc(InFile);
            break;

        case ' ':
        case '\t':
            bufr[end] = ' ';
            i = end + 1;
            c = EatWhitespace(InFile);
            break;

        default:
            if (c <= 0) {
                /* The end of the input, or a NUL byte, before any "=". */
                bufr[i] = '\0';
                PARAMS_RAISE(PARAMS_MSG_EOF_IN_NAME, bufr, nullptr, func, bufr);
                return 1;
            }
            bufr[i++] = static_cast<char>(c);
            if (kFastPaths)
                i = CopyRun<fast::NameStops>(InFile, i);
            end = i;
            c = mygetc(InFile);
            break;
        }
    }
}

/* Reads a parameter's value, which starts at index vstart, up to the end of
 * its (logical) line, and terminates it. Returns 0 when memory runs out. */
int ParameterValue(ConfFile *InFile, int vstart) {
    static const char func[] = "params:Parameter() -";
    int i = vstart;
    int end = vstart;
    fast::Walk walk; /* its own: the name's end has just changed */

    int c = EatWhitespace(InFile);
    while (c > 0) {
        if (!GrowOrReport(i, PARAMS_MSG_PARAMETER_GROWTH_FAILED, func))
            return 0;
        if (c == '\n') {
            i = Continuation(bufr, i, &walk);
            if (i < 0)
                break; /* the newline ends the value */
            end = i;   /* blanks before the backslash stay */
            NoteBreak(InFile);
        } else if (c != '\r') {
            /* Carriage returns are dropped wherever they stand, so files
             * written with CRLF line ends read as with LF. */
            if (i == vstart) /* where the value's text starts */
                InFile->value = InFile->cursor - 1;
            bufr[i++] = static_cast<char>(c);
            if (!IsBlank(c))
                end = i;
            if (kFastPaths)
                i = CopyValueRun(InFile, i, &end);
        }
        c = mygetc(InFile);
    }
    InFile->item_end = InFile->cursor - (c >= 0 ? 1 : 0);
    bufr[end] = '\0';
    return 1;
}

/* Reads a parameter line whose first character c has been consumed, and
 * hands name and value on. Returns the parameter callback's result, 1 when
 * the line is skipped, 0 when the parse must stop. */
int Parameter(ConfFile *InFile, const Handlers &h, int c) {
    int result;
    if (kFastPaths && SimpleParameter(InFile, h, &result))
        return result;
    int vstart = 0;
    if (!ParameterName(InFile, c, &vstart))
        return 0;
    if (vstart == 0)
        return 1;
    if (!ParameterValue(InFile, vstart))
        return 0;
    return DeliverParameter(InFile, h, bufr, bufr + vstart);
}

/* ======================================================================
 * The line count, for a call that asks for locations
 * ====================================================================== */

/* The newline just read ended a line outside any item. */
inline void CountNewline(ConfFile *f) {
    f->line++;
    f->line_start = f->cursor;
}

/* The item from f->item to the cursor has been read: the count goes past
 * the breaks continued in it, and the newline that ended it, which is then
 * the last byte it read (and no continued break's). */
inline void CountItem(ConfFile *f) {
    if (f->breaks != f->item_breaks) {
        f->line += f->breaks - f->item_breaks;
        f->line_start = f->after_break;
    }
    if (f->cursor[-1] == '\n' && f->cursor != f->line_start)
        CountNewline(f);
}

/* ======================================================================
 * Parse driver
 * ====================================================================== */

/* Walks the file line by line. Returns 1 at the end of the input (or at a
 * NUL byte where a line starts), 0 as soon as a scanner returns 0. With
 * kCountLines it counts the lines as it goes, for the locations. */
template <bool kCountLines>
PARAMS_FLATTEN int Parse(ConfFile *InFile, const Handlers &h) {
    int c = EatWhitespace(InFile);
    while (c > 0) {
        if (kCountLines)
            InFile->item_breaks = InFile->breaks;
        switch (c) {
        case '\n': /* an empty line */
            if (kCountLines)
                CountNewline(InFile);
            c = EatWhitespace(InFile);
            break;

        case '\\': /* a stray continuation mark */
            c = EatWhitespace(InFile);
            break;

        case '#':
        case ';':
            c = EatComment(InFile); /* its newline is then an empty line */
            break;

        case '[':
            InFile->item = InFile->cursor - 1;
            if (!Section(InFile, h))
                return 0;
            if (kCountLines)
                CountItem(InFile);
            c = EatWhitespace(InFile);
            break;

        default:
            InFile->item = InFile->cursor - 1;
            if (!Parameter(InFile, h, c))
                return 0;
            if (kCountLines)
                CountItem(InFile);
            c = EatWhitespace(InFile);
            break;
        }
    }
    return 1;
}

/* Runs the driver's build that this scan needs: a call with locations
 * has the lines counted. */
int Scan(ConfFile *InFile, const Handlers &h) {
    return h.ctx != nullptr && ContextCountsLines(h.ctx)
               ? Parse<true>(InFile, h)
               : Parse<false>(InFile, h);
}

/* ======================================================================
 * Where the last parse stopped, for tools that tell their users
 * ====================================================================== */

thread_local params_stop last_stop = {0, 0, 0, 0};

/* A parse that ended with success before the end of its input met a NUL
 * byte where a line starts, or in a comment: the bytes after it were not
 * read, which a reader of the file cannot see. */
void RecordStop(const ConfFile *f, int result) {
    const unsigned char *end = f->data + f->length;
    last_stop.length = f->length;
    last_stop.at_nul = result != 0 && f->cursor < end ? 1 : 0;
    last_stop.offset = last_stop.at_nul != 0
                           ? static_cast<size_t>(f->cursor - 1 - f->data)
                           : f->length;
    last_stop.line = 1;
    if (last_stop.at_nul != 0)
        for (const unsigned char *p = f->data; p < f->cursor - 1; ++p)
            last_stop.line += *p == '\n' ? 1 : 0;
}

} // namespace

void myfile_close(ConfFile *f) {
    if (f == nullptr)
        return;
    if (f->owned)
        params_free(f->data);
    params_free(f);
}

/* Opens and loads a file; returns null (after logging why, unless the
 * record itself could not be allocated) when it cannot. */
ConfFile *OpenConfFile(const char *FileName, int *error) {
    static const char func[] = "params:OpenConfFile() -";
    const int lvl = in_client ? 1 : 0;

    *error = 0;
    ConfFile *f = static_cast<ConfFile *>(params_malloc(sizeof(ConfFile)));
    if (f == nullptr)
        return nullptr;

    size_t length = 0;
    char *data = file_load(FileName, &length);
    if (data == nullptr) {
        *error = errno; /* before the log can disturb it */
        PARAMS_RAISE_AT(lvl, PARAMS_MSG_CANNOT_OPEN, FileName,
                        std::strerror(*error), func, FileName,
                        std::strerror(*error));
        params_free(f);
        return nullptr;
    }
    InitConfFile(f, reinterpret_cast<unsigned char *>(data), length, true);
    return f;
}

/* A caller's bytes, read in place: never written, never released. */
ConfFile *OpenBuffer(const char *text, size_t length) {
    ConfFile *f = static_cast<ConfFile *>(params_malloc(sizeof(ConfFile)));
    if (f != nullptr)
        InitConfFile(
            f, reinterpret_cast<unsigned char *>(const_cast<char *>(text)),
            length, false);
    return f;
}

int ProcessFile(ConfFile *InFile, const char *FileName, const Handlers &h) {
    static const char func[] = "params:pm_process() -";
    last_stop = params_stop{0, 0, 0, 0}; /* until this file is read */

    PARAMS_RAISE(PARAMS_MSG_PROCESSING_FILE, FileName, nullptr, func, FileName);

    int result;
    if (bufr != nullptr) {
        /* Nested: a callback is reading another file on our buffer. */
        result = Scan(InFile, h);
    } else {
        bSize = kBufferStep;
        bufr = static_cast<char *>(params_malloc(kBufferStep));
        if (bufr == nullptr) {
            bSize = 0;
            PARAMS_RAISE(PARAMS_MSG_BUFFER_ALLOCATION_FAILED, nullptr, nullptr,
                         func);
            NoteStop(PARAMS_OUT_OF_MEMORY);
            Frame *frame = InFile->frame;
            if (h.ctx != nullptr)
                ContextFileClosing(h.ctx, InFile, 0);
            myfile_close(InFile);
            if (h.ctx != nullptr)
                ContextFileDone(h.ctx, frame, 0);
            return 0;
        }
        params_parse_started();
        result = Scan(InFile, h);
        params_free(bufr);
        bufr = nullptr;
        bSize = 0;
        params_parse_finished();
    }

    RecordStop(InFile, result);
    Frame *frame = InFile->frame;
    if (h.ctx != nullptr)
        ContextFileClosing(h.ctx, InFile, result);
    myfile_close(InFile);

    if (!result)
        PARAMS_RAISE(PARAMS_MSG_PARSE_FAILED, nullptr, nullptr, func);
    if (h.ctx != nullptr)
        ContextFileDone(h.ctx, frame, result);
    return result;
}

} // namespace PARAMS_SCAN_NAMESPACE
} // namespace params

namespace scan = params::PARAMS_SCAN_NAMESPACE;

extern "C" int params_last_stop(params_stop *stop) {
    if (scan::last_stop.length == 0 && scan::last_stop.line == 0)
        return 0;
    *stop = scan::last_stop;
    return 1;
}

extern "C" int pm_process(const char *FileName, SectionCallback sfunc,
                          ParameterCallback pfunc) {
    scan::last_stop = params_stop{0, 0, 0, 0};
    const ParamsParseRunning running; /* the file record's block too */
    /* A plain parse, even when a params_parse() handler started it: its
     * messages go to the process-wide log at the process-wide level, and
     * its file keeps to the process-wide maximum size. */
    const scan::ActiveScope plain(nullptr);
    const ParamsThreadFileSize process_wide_size(0);
    /* Both callbacks are called for what the file holds, so a missing one
     * fails the call before anything is read, as any other failure. */
    if (sfunc == nullptr || pfunc == nullptr) {
        static const char func[] = "params:pm_process() -";
        const char *which = sfunc == nullptr ? "section" : "parameter";
        PARAMS_RAISE(PARAMS_MSG_MISSING_CALLBACK, which, nullptr, func, which);
        return 0;
    }
    int error;
    scan::ConfFile *InFile = scan::OpenConfFile(FileName, &error);
    if (InFile == nullptr)
        return 0;
    return scan::ProcessFile(InFile, FileName,
                             scan::Handlers{sfunc, pfunc, nullptr});
}
