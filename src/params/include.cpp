// SPDX-License-Identifier: MIT
/*
 * Includes of a params_parse() call: the file an include parameter names
 * is read in place of the line, on the shared buffer, as a nested parse.
 * Each include that is not followed gets a message on the include's line,
 * and the including file reads on.
 */
#define PARAMS_SOURCE_NAME "params"

#include <cstdio>
#include <cstring>

#include "context.h"
#include "host/internal.h"

namespace params {
namespace PARAMS_SCAN_NAMESPACE {

namespace {

/* The first include that failed is what the call reports, when nothing
 * stops it; the line is the one in the file the call names. */
void IncludeFailed(Context *ctx, params_result why, int error) {
    if (ctx->include_failure != PARAMS_PARSED)
        return;
    ctx->include_failure = why;
    ctx->include_error = error;
    ctx->include_line = TopLine(ctx);
}

bool IsOpenInChain(const Frame *frame, const params_file_facts &st) {
    for (; frame != nullptr; frame = frame->outer)
        if (frame->known && frame->dev == st.device && frame->ino == st.node)
            return true;
    return false;
}

/* What MayFollow() returns for an include that may be followed. */
constexpr params_message_code kMayFollow = PARAMS_MSG_UNKNOWN;

/* Why the file that `st` describes (null: it could not be examined, and
 * the open will say why) is not to be followed from the innermost file:
 * the message's code, with the reason written to `why`; or kMayFollow. */
params_message_code MayFollow(Context *ctx, const params_file_facts *st,
                              char *why, size_t size) {
    const Frame *including = ctx->frame;
    if (st != nullptr && IsOpenInChain(including, *st)) {
        std::snprintf(why, size, "it is already open (include loop)");
        return PARAMS_MSG_INCLUDE_LOOP;
    }
    if (including->depth + 1 > ctx->max_include_depth) {
        std::snprintf(why, size, "includes nest deeper than %d levels",
                      ctx->max_include_depth);
        return PARAMS_MSG_INCLUDE_TOO_DEEP;
    }
    /* A FIFO would block the parse until a writer came, and a device may
     * never end; only the file the call names may be either. */
    if (st != nullptr && st->regular == 0) {
        std::snprintf(why, size, "not a regular file");
        return PARAMS_MSG_INCLUDE_NOT_REGULAR;
    }
    /* The limits stop every further include of the call, so that a file
     * which includes another a million times says so once. */
    if (ctx->includes_followed >= ctx->max_includes) {
        ctx->includes_stopped = true;
        std::snprintf(why, size,
                      "%zu includes have been followed already; no more are",
                      ctx->max_includes);
        return PARAMS_MSG_INCLUDE_COUNT_LIMIT;
    }
    const size_t max = ctx->max_include_bytes;
    const auto bytes = st != nullptr ? static_cast<size_t>(st->size) : 0;
    if (ctx->bytes_read > max || bytes > max - ctx->bytes_read) {
        ctx->includes_stopped = true;
        std::snprintf(why, size,
                      "the files read would pass %zu bytes; no more "
                      "includes are followed",
                      max);
        return PARAMS_MSG_INCLUDE_SIZE_LIMIT;
    }
    return kMayFollow;
}

} // namespace

char *ResolveInclude(const char *including, const char *value) {
    const size_t dir = params_path_is_absolute(value) != 0
                           ? 0
                           : params_directory_length(including);
    const size_t length = std::strlen(value);
    char *path = static_cast<char *>(params_malloc(dir + length + 1));
    if (path != nullptr) {
        std::memcpy(path, including, dir);
        std::memcpy(path + dir, value, length + 1);
    }
    return path;
}

int FollowInclude(Context *ctx, char *target) {
    static const char func[] = "params:Include() -";
    if (ctx->includes_stopped) {
        params_free(target);
        IncludeFailed(ctx, PARAMS_INCLUDE_REFUSED, 0);
        return 1;
    }
    /* stat() rather than open(), which would block on a FIFO. */
    params_file_facts st;
    const bool known = params_examine_path(target, &st) == 0;
    char why[128];
    const params_message_code refusal =
        MayFollow(ctx, known ? &st : nullptr, why, sizeof why);
    if (refusal != kMayFollow) {
        PARAMS_RAISE(refusal, target, why, func, target, why);
        params_free(target);
        IncludeFailed(ctx, PARAMS_INCLUDE_REFUSED, 0);
        return 1;
    }

    ctx->includes_followed++;
    const int depth = ctx->frame->depth + 1;
    const size_t id = ctx->next_file_id++;
    int error;
    ConfFile *f = OpenConfFile(target, &error);
    if (f == nullptr) {
        ReportFile(ctx, EndedFile{target, depth, id, ctx->frame->id},
                   error != 0 ? PARAMS_CANNOT_OPEN : PARAMS_OUT_OF_MEMORY,
                   error, false);
        params_free(target);
        if (error == 0) {
            ctx->stop = PARAMS_OUT_OF_MEMORY;
            return 0;
        }
        IncludeFailed(ctx, PARAMS_CANNOT_OPEN, error);
        return 1;
    }
    ctx->bytes_read += f->length;

    Frame frame{};
    frame.name = target;
    frame.path = target;
    frame.id = id;
    frame.known = known;
    frame.dev = known ? st.device : 0;
    frame.ino = known ? st.node : 0;
    const int parsed = ScanFile(ctx, &frame, f, target);
    params_free(target);
    if (parsed != 0)
        return 1;
    /* A handler's refusal, or memory running out, stops the whole parse; a
     * malformed line stops only the included file's. */
    if (ctx->stop == PARAMS_STOPPED || ctx->stop == PARAMS_OUT_OF_MEMORY)
        return 0;
    IncludeFailed(ctx, ctx->stop, 0);
    ctx->stop = PARAMS_PARSED;
    return 1;
}

} // namespace PARAMS_SCAN_NAMESPACE
} // namespace params
