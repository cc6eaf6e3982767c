// SPDX-License-Identifier: MIT
/*
 * params_parse(): a parse with a context. It runs the scanner that
 * pm_process() runs (params.cpp), which hands every item to this unit; here
 * the item gets its location, goes to the caller's handler with the
 * caller's pointer, and may be followed as an include (include.cpp). The
 * call's messages are raised up to its own level and reach its message
 * handler with the place they are about.
 */
#define PARAMS_SOURCE_NAME "params"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "context.h"
#include "host/internal.h"

namespace params {
namespace PARAMS_SCAN_NAMESPACE {

int ActiveLevel() {
    const params_options &o = *active->options;
    return o.own_level != 0 ? o.level : DEBUGLEVEL_CLASS[0];
}

void ActiveStopped(params_result why) {
    if (active->stop == PARAMS_PARSED)
        active->stop = why;
}

namespace {

/* ---- Locations ------------------------------------------------------- */

const unsigned char *FileEnd(const ConfFile *f) { return f->data + f->length; }

/* The first byte of line 1: after a byte-order mark, which no editor shows
 * as a column. */
const unsigned char *TextStart(const ConfFile *f) {
    const bool bom =
        f->length >= 3 && std::memcmp(f->data, "\xEF\xBB\xBF", 3) == 0;
    return f->data + (bom ? 3 : 0);
}

void StartCount(Frame *frame) {
    frame->counted = frame->file->data;
    frame->line_start = TextStart(frame->file);
    frame->line = 1;
}

/* Counts forward from where the frame counted last up to p. */
inline void CountTo(Frame *frame, const unsigned char *p) {
    const unsigned char *q = frame->counted;
    if (p - q < 32) {
        /* The usual gap, from one item's end to the next one's start: a
         * line end and an indent, cheaper to look at than to call for. */
        for (; q < p; ++q)
            if (*q == '\n') {
                frame->line++;
                frame->line_start = q + 1;
            }
        frame->counted = p;
        return;
    }
    while (q < p) {
        const void *nl = std::memchr(q, '\n', static_cast<size_t>(p - q));
        if (nl == nullptr)
            break;
        q = static_cast<const unsigned char *>(nl) + 1;
        frame->line++;
        frame->line_start = q;
    }
    frame->counted = p;
}

/* Counts back: the newlines in [p, counted), and the start of p's line. */
void CountBackTo(Frame *frame, const unsigned char *p) {
    for (const unsigned char *q = p; q < frame->counted; ++q)
        frame->line -= *q == '\n' ? 1 : 0;
    const unsigned char *start = TextStart(frame->file);
    const unsigned char *q = p;
    while (q > start && q[-1] != '\n')
        --q;
    frame->line_start = q;
    frame->counted = p;
}

/* Moves the count to p, on or back. */
inline void CountOnTo(Frame *frame, const unsigned char *p) {
    if (p >= frame->counted)
        CountTo(frame, p);
    else
        CountBackTo(frame, p);
}

/* Takes up the scan's own count (kept for a call with locations), which
 * stands on the line the item being read starts on. */
inline void CountFrom(Frame *frame, const ConfFile *f) {
    frame->counted = f->line_start;
    frame->line_start = f->line_start;
    frame->line = f->line;
}

/* p's column, on the line the scan's count stands on. */
inline size_t ScanColumn(const ConfFile *f, const unsigned char *p) {
    return static_cast<size_t>(p - f->line_start) + 1;
}

/* p's column, once the count stands on p's line. */
inline size_t ColumnOf(const Frame *frame, const unsigned char *p) {
    return static_cast<size_t>(p - frame->line_start) + 1;
}

/* The end of a header's source text: the rest of its line, up to its line
 * end (LF or CR LF) or a NUL byte, is part of it. */
const unsigned char *HeaderEnd(const ConfFile *f) {
    /* A block at a time, so that a search for the newline cannot run on
     * past a NUL byte to the end of the file for every header. */
    constexpr size_t kBlock = 64;
    const unsigned char *end = FileEnd(f);
    for (const unsigned char *p = f->cursor; p < end; p += kBlock) {
        const size_t n = std::min(kBlock, static_cast<size_t>(end - p));
        const auto *nl =
            static_cast<const unsigned char *>(std::memchr(p, '\n', n));
        const size_t upto = nl != nullptr ? static_cast<size_t>(nl - p) : n;
        const auto *nul =
            static_cast<const unsigned char *>(std::memchr(p, '\0', upto));
        if (nul != nullptr)
            return nul;
        if (nl != nullptr)
            return nl;
    }
    return end;
}

/* A CR LF line end is no part of an item's text. (The item's first byte
 * is no line end, so the byte before `end` is in the input.) */
const unsigned char *TextEnd(const ConfFile *f, const unsigned char *end) {
    if (end > f->item && end[-1] == '\r' && end < FileEnd(f) && *end == '\n')
        return end - 1;
    return end;
}

/* Builds the location of the item from f->item to `end`, the byte that
 * ended it (a newline, a NUL, or the end of the input), and of its value
 * when it has one (null: a section; an empty value stands at the end). The
 * scan has counted the lines up to the item's; the value of an item over
 * several lines is counted to from there. */
void LocateItem(Frame *frame, const ConfFile *f, const unsigned char *end,
                const unsigned char *value, params_location *where) {
    end = TextEnd(f, end);
    where->file = frame->name;
    where->line = f->line;
    where->column = ScanColumn(f, f->item);
    where->offset = static_cast<size_t>(f->item - f->data);
    where->length = static_cast<size_t>(end - f->item);
    where->lines = 1;
    where->value_line = 0;
    where->value_column = 0;
    where->value_offset = 0;
    where->file_id = frame->id;
    if (value != nullptr)
        where->value_offset = static_cast<size_t>(value - f->data);
    if (f->breaks == f->item_breaks) {
        /* No break was continued in the item: it lies on one line. */
        if (value != nullptr) {
            where->value_line = where->line;
            where->value_column = ScanColumn(f, value);
        }
        return;
    }
    /* Each break continued in it is a newline in its text. */
    where->lines = 1 + (f->breaks - f->item_breaks);
    if (value != nullptr) {
        CountFrom(frame, f);
        CountOnTo(frame, value);
        where->value_line = frame->line;
        where->value_column = ColumnOf(frame, value);
    }
}

/* ---- Messages -------------------------------------------------------- */

/* The text after the location prefix "params:Func() - ". */
const char *MessageBody(const char *text) {
    const char *mark = std::strstr(text, "() - ");
    return mark != nullptr && std::strncmp(text, "params:", 7) == 0 ? mark + 5
                                                                    : text;
}

/* This thread's log sink while a call runs: a message of the active call
 * goes to its handler, with the place it is about; any other message (from
 * a pm_process() that a handler started, say) to the process-wide sink. */
void RouteMessage(void *, int level, const char *file, const char *func,
                  int line, const char *text) {
    Context *ctx = active;
    if (ctx == nullptr || ctx->options->on_message == nullptr) {
        params_log_to_process_sink(level, file, func, line, text);
        return;
    }
    params_message m{};
    m.level = level;
    m.text = text;
    m.body = MessageBody(text);
    m.func = func;
    m.file = ctx->top_name;
    m.source = file;
    m.source_line = line;
    m.code = raised.code;
    m.subject = raised.subject;
    m.detail = raised.detail;
    if (Frame *frame = ctx->frame) {
        const LineColumn at = frame->file != nullptr
                                  ? Locate(frame, frame->file->item)
                                  : frame->stopped_at;
        m.file = frame->name;
        m.file_id = frame->id;
        m.line = at.line;
        m.column = at.column;
    }
    ctx->options->on_message(ctx->options->user, &m);
}

/* Installs RouteMessage for the length of a call. */
class MessageRoute {
  public:
    MessageRoute()
        : outer_(params_set_thread_log_sink(RouteMessage, nullptr,
                                            &outer_user_)) {}
    ~MessageRoute() {
        void *ignored;
        params_set_thread_log_sink(outer_, outer_user_, &ignored);
    }
    MessageRoute(const MessageRoute &) = delete;
    MessageRoute &operator=(const MessageRoute &) = delete;

  private:
    void *outer_user_ = nullptr;
    params_log_sink outer_;
};

/* ---- The call -------------------------------------------------------- */

template <class T> T OrDefault(T value, T fallback) {
    return value != 0 ? value : fallback;
}

Context NewContext(const params_options *o) {
    Context ctx{};
    ctx.options = o;
    ctx.include_name = o->include_name != nullptr ? o->include_name
                                                  : PARAMS_DEFAULT_INCLUDE_NAME;
    ctx.include_name_length = std::strlen(ctx.include_name);
    ctx.max_include_depth = std::min(
        OrDefault(o->max_include_depth, PARAMS_DEFAULT_MAX_INCLUDE_DEPTH),
        PARAMS_MAX_INCLUDE_DEPTH_CAP);
    ctx.max_includes =
        OrDefault<size_t>(o->max_includes, PARAMS_DEFAULT_MAX_INCLUDES);
    ctx.max_include_bytes = OrDefault<size_t>(o->max_include_bytes,
                                              PARAMS_DEFAULT_MAX_INCLUDE_BYTES);
    ctx.stop = PARAMS_PARSED;
    ctx.include_failure = PARAMS_PARSED;
    return ctx;
}

bool IsStdin(const params_options *o) {
    return o->text == nullptr && std::strcmp(o->path, "-") == 0;
}

const char *DisplayName(const params_options *o) {
    if (o->name != nullptr)
        return o->name;
    if (o->text != nullptr)
        return "<text>";
    return IsStdin(o) ? "<stdin>" : o->path;
}

params_result Finish(params_status *status, params_result result, int error,
                     size_t line) {
    if (status != nullptr)
        *status = params_status{result, error, line};
    return result;
}

/* Runs the call once its input is open as `f`. */
params_result ParseOpen(Context *ctx, ConfFile *f, params_status *status) {
    const params_options *o = ctx->options;
    const bool from_path = o->text == nullptr;
    const char *opened = from_path && IsStdin(o) ? "/dev/stdin" : o->path;
    Frame top{};
    top.name = ctx->top_name;
    top.path = from_path && !IsStdin(o) ? o->path : ctx->top_name;
    /* Standard input too, so that it cannot include itself. */
    params_file_facts st;
    const bool examined = from_path && o->ignore_includes == 0 &&
                          (IsStdin(o) ? params_examine_stdin(&st) == 0
                                      : params_examine_path(o->path, &st) == 0);
    if (examined) {
        top.known = true;
        top.dev = st.device;
        top.ino = st.node;
    }
    ctx->bytes_read = f->length;
    top.id = 0;
    ctx->next_file_id = 1;
    const int parsed =
        ScanFile(ctx, &top, f, from_path ? opened : ctx->top_name);
    if (parsed == 0)
        return Finish(status, ctx->stop, 0, top.stopped_at.line);
    return Finish(status, ctx->include_failure, ctx->include_error,
                  ctx->include_line);
}

} // namespace

LineColumn Locate(Frame *frame, const unsigned char *p) {
    if (p == nullptr)
        return LineColumn{0, 0};
    /* The scan's count, when it has gone further and not past p. */
    const ConfFile *f = frame->file;
    if (f->line_start > frame->counted && f->line_start <= p)
        CountFrom(frame, f);
    CountOnTo(frame, p);
    return LineColumn{frame->line, ColumnOf(frame, p)};
}

size_t TopLine(Context *ctx) {
    Frame *frame = ctx->frame;
    while (frame != nullptr && frame->outer != nullptr)
        frame = frame->outer;
    if (frame == nullptr || frame->file == nullptr)
        return 0;
    return Locate(frame, frame->file->item).line;
}

int ScanFile(Context *ctx, Frame *frame, ConfFile *f, const char *FileName) {
    frame->file = f;
    frame->outer = ctx->frame;
    frame->depth = frame->outer != nullptr ? frame->outer->depth + 1 : 0;
    f->frame = frame;
    StartCount(frame);
    ctx->frame = frame;
    const int result =
        ProcessFile(f, FileName, Handlers{nullptr, nullptr, ctx});
    ctx->frame = frame->outer;
    return result;
}

void ReportFile(Context *ctx, const EndedFile &file, params_result result,
                int error, bool read) {
    const params_options &o = *ctx->options;
    if (o.on_file == nullptr)
        return;
    params_file_event event{file.name,     file.depth, result,     error,
                            params_stop{}, file.id,    file.parent};
    if (read)
        params_last_stop(&event.stop);
    o.on_file(o.user, &event);
}

bool ContextCountsLines(const Context *ctx) {
    return ctx->options->locations != 0;
}

int ContextSection(Context *ctx, ConfFile *f, char *name) {
    const params_options &o = *ctx->options;
    if (o.on_section == nullptr)
        return 1;
    params_location where;
    if (o.locations != 0)
        LocateItem(f->frame, f, HeaderEnd(f), nullptr, &where);
    if (o.on_section(o.user, name, o.locations != 0 ? &where : nullptr))
        return 1;
    ctx->stop = PARAMS_STOPPED;
    return 0;
}

namespace {

/* The scanners put the value right after the name's NUL, so the name's
 * length costs nothing, and it tells almost every name from the include
 * parameter's before any byte is compared. */
inline bool IsIncludeName(const Context *ctx, const char *name,
                          const char *value) {
    const size_t length = static_cast<size_t>(value - name) - 1;
    return length == ctx->include_name_length &&
           std::memcmp(name, ctx->include_name, length) == 0;
}

} // namespace

int ContextParameter(Context *ctx, ConfFile *f, char *name, char *value) {
    const params_options &o = *ctx->options;
    /* Before the handler, which may start a parse that overwrites both. */
    char *include = nullptr;
    if (o.ignore_includes == 0 && IsIncludeName(ctx, name, value)) {
        include = ResolveInclude(f->frame->path, value);
        if (include == nullptr) {
            ctx->stop = PARAMS_OUT_OF_MEMORY;
            return 0;
        }
    }
    if (o.on_parameter != nullptr) {
        params_location where;
        if (o.locations != 0) {
            /* An empty value stands where its line ends. */
            const unsigned char *start =
                value[0] != '\0' ? f->value : TextEnd(f, f->item_end);
            LocateItem(f->frame, f, f->item_end, start, &where);
        }
        if (!o.on_parameter(o.user, name, value,
                            o.locations != 0 ? &where : nullptr)) {
            params_free(include);
            ctx->stop = PARAMS_STOPPED;
            return 0;
        }
    }
    return include != nullptr ? FollowInclude(ctx, include) : 1;
}

void ContextFileClosing(Context *ctx, ConfFile *f, int result) {
    Frame *frame = f->frame;
    if (result == 0 && ctx->stop == PARAMS_PARSED)
        ctx->stop = PARAMS_MALFORMED; /* the scanners' own failures */
    /* Only a failed file's summary and status name where it stopped. */
    if (result == 0)
        frame->stopped_at = Locate(frame, f->item);
    frame->file = nullptr;
}

void ContextFileDone(Context *ctx, Frame *frame, int result) {
    const size_t parent = frame->outer != nullptr ? frame->outer->id : 0;
    ReportFile(ctx, EndedFile{frame->name, frame->depth, frame->id, parent},
               result != 0 ? PARAMS_PARSED : ctx->stop, 0, true);
}

} // namespace PARAMS_SCAN_NAMESPACE
} // namespace params

namespace scan = params::PARAMS_SCAN_NAMESPACE;

extern "C" params_result params_parse(const params_options *options,
                                      params_status *status) {
    if (options == nullptr ||
        (options->text == nullptr && options->path == nullptr))
        return scan::Finish(status, PARAMS_CANNOT_OPEN, EINVAL, 0);

    const ParamsParseRunning running; /* the file record's block too */
    scan::Context ctx = scan::NewContext(options);
    ctx.top_name = scan::DisplayName(options);
    const scan::ActiveScope scope(&ctx);
    const scan::MessageRoute route;
    const ParamsThreadFileSize file_size(options->max_file_size != 0
                                             ? options->max_file_size
                                             : PARAMS_DEFAULT_MAX_FILE_SIZE);

    int error = 0;
    scan::ConfFile *f =
        options->text != nullptr
            ? scan::OpenBuffer(options->text, options->length)
            : scan::OpenConfFile(scan::IsStdin(options) ? "/dev/stdin"
                                                        : options->path,
                                 &error);
    if (f == nullptr) {
        const params_result why =
            error != 0 ? PARAMS_CANNOT_OPEN : PARAMS_OUT_OF_MEMORY;
        scan::ReportFile(&ctx, scan::EndedFile{ctx.top_name, 0, 0, 0}, why,
                         error, false);
        return scan::Finish(status, why, error, 0);
    }
    return scan::ParseOpen(&ctx, f, status);
}

extern "C" const char *params_result_name(params_result result) {
    switch (result) {
    case PARAMS_PARSED:
        return "parsed";
    case PARAMS_CANNOT_OPEN:
        return "cannot open";
    case PARAMS_MALFORMED:
        return "malformed";
    case PARAMS_OUT_OF_MEMORY:
        return "out of memory";
    case PARAMS_STOPPED:
        return "stopped";
    case PARAMS_INCLUDE_REFUSED:
        return "include refused";
    }
    return "unknown";
}
