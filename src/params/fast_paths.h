// SPDX-License-Identifier: MIT
/*
 * The parser's fast paths: private to params.cpp, which calls each of them
 * from one place beside the character loop that it stands in for.
 *
 * Every function here works on plain bytes and knows nothing of the parse
 * state, so that params.cpp alone decides where a run may start and how far
 * it may go. The stop sets below are the one statement of which bytes end a
 * run; the lookup tables and the SSE2 comparisons are built from them.
 * The differential test and its fuzz target check that these paths give the
 * character loops' events, messages and growth steps on every input.
 */
#ifndef PARAMS_FAST_PATHS_H
#define PARAMS_FAST_PATHS_H

#include <cstddef>
#include <cstring>

#include "host/charset.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define PARAMS_FAST_SSE2 1
#endif

namespace params {
namespace fast {
/* Only params.cpp includes this; nothing here is to reach the linker. */
namespace {

/* ---- Which bytes end a run ------------------------------------------ */

constexpr bool IsBlank(unsigned char b) { return b == ' ' || b == '\t'; }

/* A set of bytes that end a run. The scalar test and the SSE2 comparison
 * are both unfolded from the one list, at any optimisation level. */
template <unsigned char... Bytes> struct Stops {
    static constexpr bool Has(unsigned char b) { return ((b == Bytes) || ...); }
#ifdef PARAMS_FAST_SSE2
    /* One bit for each byte of v that is in the set. */
    static unsigned Mask(__m128i v) {
        __m128i hits = _mm_setzero_si128();
        ((hits = _mm_or_si128(
              hits,
              _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(Bytes))))),
         ...);
        return static_cast<unsigned>(_mm_movemask_epi8(hits));
    }
#endif
};

/* The same set with more bytes in it. */
template <class Set, unsigned char... More> struct With;
template <unsigned char... Bytes, unsigned char... More>
struct With<Stops<Bytes...>, More...> {
    using type = Stops<Bytes..., More...>;
};

/* A NUL ends every run, as it ends the item being read. A value keeps its
 * blanks and drops its carriage returns. A name ends at "=" and a section
 * name at "]"; within either, a blank ends a word. */
using ValueStops = Stops<'\n', '\r', '\0'>;
using NameEnds = Stops<'=', '\n', '\0'>;
using NameStops = With<NameEnds, ' ', '\t'>::type;
using SectionStops = With<Stops<']', '\n', '\0'>, ' ', '\t'>::type;
using CommentStops = Stops<'\n', '\0'>;

/* ---- The one run copier ---------------------------------------------- */

/* The length of the run of bytes from src that are not in the stop set, at
 * most limit; with kCopy the run is copied to dst too. dst must have room
 * for limit bytes: a whole block may be stored past the run's end, but
 * never past limit. */
template <class StopSet, bool kCopy>
inline size_t Run(const unsigned char *src, size_t limit, char *dst) {
    size_t n = 0;
#ifdef PARAMS_FAST_SSE2
    /* Two blocks a step: most names and values end within 32 bytes, and
     * one exit test for both mispredicts half as often as two. */
    for (; n + 32 <= limit; n += 32) {
        const __m128i v0 =
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + n));
        const __m128i v1 =
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + n + 16));
        if (kCopy) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + n), v0);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + n + 16), v1);
        }
        const unsigned mask = StopSet::Mask(v0) | (StopSet::Mask(v1) << 16);
        if (mask != 0)
            return n + static_cast<size_t>(__builtin_ctz(mask));
    }
    if (n + 16 <= limit) {
        const __m128i v =
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + n));
        if (kCopy)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + n), v);
        const unsigned mask = StopSet::Mask(v);
        if (mask != 0)
            return n + static_cast<size_t>(__builtin_ctz(mask));
        n += 16;
    }
#endif
    for (; n < limit && !StopSet::Has(src[n]); ++n)
        if (kCopy)
            dst[n] = static_cast<char>(src[n]);
    return n;
}

template <class StopSet>
inline size_t CopyRun(const unsigned char *src, size_t limit, char *dst) {
    return Run<StopSet, true>(src, limit, dst);
}

template <class StopSet>
inline size_t SkipRun(const unsigned char *src, size_t limit) {
    return Run<StopSet, false>(src, limit, nullptr);
}

/* ---- The whole-line path ----------------------------------------------- */

/* Where ReadSimpleLine put the name and value in buf. */
struct SimpleLine {
    size_t value_start;         /* the name is at buf[0] */
    const unsigned char *value; /* the value's first byte in the input */
    const unsigned char *next;  /* the byte after the line's newline */
};

/* Folds the blanks of name[0, length) in place as the name's character
 * loop does (each run one space; name[0] is no blank), and drops those at
 * its end. Returns the folded length. The usual name has taken ShortName's
 * way; this one is long or has blanks to fold. */
inline size_t FoldBlanks(char *name, size_t length) {
    while (IsBlank(static_cast<unsigned char>(name[length - 1])))
        --length;
    size_t n = 0;
    for (size_t j = 0; j < length; ++j) {
        const bool blank = IsBlank(static_cast<unsigned char>(name[j]));
        if (blank && name[n - 1] == ' ')
            continue;
        name[n++] = blank ? ' ' : name[j];
    }
    return n;
}

/* The usual name, whose "=" stands within the first 32 bytes with no tab
 * or run of blanks before it but those that end the name, taken from one
 * look at those bytes (copied to buf). Returns the name's length, with
 * *equals on the "="; 0 leaves it to the general path. */
inline size_t ShortName(const unsigned char *p, size_t left, char *buf,
                        size_t *equals) {
#ifdef PARAMS_FAST_SSE2
    if (left < 32)
        return 0;
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i v1 =
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(buf), v0);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(buf + 16), v1);
    const unsigned stops = NameEnds::Mask(v0) | (NameEnds::Mask(v1) << 16);
    if (stops == 0)
        return 0;
    const unsigned at = static_cast<unsigned>(__builtin_ctz(stops));
    if (p[at] != '=' || at == 0)
        return 0;
    using Blanks = Stops<' ', '\t'>;
    using Tabs = Stops<'\t'>;
    const unsigned blanks = Blanks::Mask(v0) | (Blanks::Mask(v1) << 16);
    const unsigned tabs = Tabs::Mask(v0) | (Tabs::Mask(v1) << 16);
    const unsigned before = (1u << at) - 1; /* at < 32 */
    const unsigned text = ~blanks & before;
    if (text == 0)
        return 0; /* blanks only (the caller starts on none) */
    const unsigned length =
        32 - static_cast<unsigned>(__builtin_clz(text)); /* to its last */
    const unsigned inside = length == 32 ? ~0u : (1u << length) - 1;
    if (((tabs | (blanks & (blanks >> 1))) & inside) != 0)
        return 0; /* blanks to fold */
    *equals = at;
    return length;
#else
    (void)p, (void)left, (void)buf, (void)equals;
    return 0;
#endif
}

/* The common line "name = value\n" in one pass over [p, end), p on its first
 * byte: a name, "=", a value without carriage return or NUL, and a newline
 * with no backslash before it (blanks aside). The name and value go to buf
 * as the character loops would leave them, NUL-terminated. room is how many
 * indexes of buf the character loops could use before the buffer grows; a
 * line that would need more, or has any other shape, returns false and is
 * left to them. */
inline bool ReadSimpleLine(const unsigned char *p, const unsigned char *end,
                           char *buf, size_t room, SimpleLine *line) {
    const size_t left = static_cast<size_t>(end - p);
    size_t raw = 0;
    size_t n = ShortName(p, left, buf, &raw);
    if (n == 0) {
        raw = CopyRun<NameEnds>(p, left < room ? left : room, buf);
        if (raw == 0 || raw == left || p[raw] != '=')
            return false; /* "=" first; a newline, a NUL or the end */
        n = FoldBlanks(buf, raw);
    }
    p += raw;
    do /* past "=" and the blanks after it */
        ++p;
    while (p < end && IsBlank(*p));
    /* The newline is the last character that the loop would handle. */
    const size_t v = n + 1;
    if (v >= room)
        return false;
    const size_t value_left = static_cast<size_t>(end - p);
    const size_t most = room - 1 - v; /* the value's bytes, blanks too */
    const size_t length =
        CopyRun<ValueStops>(p, value_left < most ? value_left : most, buf + v);
    if (length == value_left || p[length] != '\n')
        return false; /* a carriage return, a NUL, the end, or too long */
    size_t kept = length;
    while (kept > 0 && IsBlank(static_cast<unsigned char>(buf[v + kept - 1])))
        --kept;
    if (kept > 0 && buf[v + kept - 1] == '\\')
        return false; /* the line goes on */
    buf[n] = '\0';
    buf[v + kept] = '\0';
    line->value_start = v;
    line->value = p;
    line->next = p + length + 1;
    return true;
}

/* ---- The resumable continuation walk --------------------------------- */

/* Where the walk over one logical line stopped: next is a character start,
 * and no byte before it has changed since it was walked (a scanner writes
 * only from the backslash that the last test returned on, or rewrites a
 * space with a space). [run, next) holds only single-byte blanks and
 * backslashes, so that any index in it starts a character. length[] keeps
 * the hook's answer for each byte value met in the line, so that the hook
 * is asked once per byte value rather than once per byte. */
struct Walk {
    static constexpr signed char kNotAsked = -128;
    /* Once a line's walks have covered this many bytes, every byte value is
     * asked at once, so that a double-byte code page needs no walk. */
    static constexpr int kLongWalk = 512;
    int next = 0;
    int run = 0;
    int walked = 0;
    bool asked = false;       /* whether length[] has been cleared */
    bool double_byte = false; /* see LearnAll() */
    signed char length[256];

    void Restart() {
        next = 0;
        run = 0;
    }
    /* The hook's answer for byte b. */
    int CharLength(unsigned char b) {
        if (!asked) {
            std::memset(length, kNotAsked, sizeof length);
            asked = true;
        }
        if (length[b] != kNotAsked)
            return length[b];
        const int n = _skip_multibyte_char(static_cast<signed char>(b));
        if (n >= 0 && n <= 127) /* anything else is asked again */
            length[b] = static_cast<signed char>(n);
        return n;
    }
    /* Asks about every byte value: the code page is a double-byte one when
     * every character takes one or two bytes and blanks and the backslash
     * are characters of their own. */
    void LearnAll() {
        bool only_one_or_two = true;
        for (int b = 0; b < 256; ++b) {
            const int n = CharLength(static_cast<unsigned char>(b));
            only_one_or_two = only_one_or_two && (n == 0 || n == 2);
        }
        /* With one- and two-byte characters only, "not a lead byte" is
         * "a character of its own". */
        double_byte =
            only_one_or_two && !IsLead(' ') && !IsLead('\t') && !IsLead('\\');
    }
    bool IsLead(unsigned char b) const { return length[b] == 2; }
};

/* The walk from index i (a character start) up to k, k's byte a backslash,
 * in a multibyte code page: returns k when the backslash is a character of
 * its own, else -1. The code page is taken not to change while a line is
 * read. */
inline int WalkTo(const char *line, int i, int k, Walk *walk) {
    int run = walk->run;
    while (i <= k) {
        const unsigned char b = static_cast<unsigned char>(line[i]);
        const int n = walk->CharLength(b);
        if (n != 0) {
            i += n;
            run = i;
            continue;
        }
        if (i == k) {
            walk->next = k;
            walk->run = run;
            return k;
        }
        if (!IsBlank(b) && b != '\\')
            run = i + 1;
        i++;
    }
    walk->Restart();
    return -1; /* the backslash is the end of a multibyte character */
}

/* How many lead bytes stand right before index at, back to from at most. */
inline int LeadsBefore(const unsigned char *bytes, int from, int at,
                       const Walk &walk) {
    int j = at;
    while (j > from && walk.IsLead(bytes[j - 1]))
        j--;
    return at - j;
}

/* The walk's answer in a double-byte code page without the walk: a byte
 * that is no lead byte ends a character, so the lead bytes after it pair
 * off from there (or from next, a character start), and k starts a
 * character when an even number of them stand before it. The run of
 * single-byte blanks and backslashes before k is found the same way. */
inline int LookBack(const unsigned char *bytes, int k, Walk *walk) {
    const int next = walk->next;
    if (LeadsBefore(bytes, next, k, *walk) % 2 != 0) {
        walk->Restart();
        return -1; /* the second byte of a character */
    }
    int r = k;
    while (r > next && (IsBlank(bytes[r - 1]) || bytes[r - 1] == '\\'))
        r--;
    if (r > next) { /* else the run before next goes on */
        const bool lead_starts =
            walk->IsLead(bytes[r - 1]) &&
            LeadsBefore(bytes, next, r - 1, *walk) % 2 == 0;
        walk->run = lead_starts ? r + 1 : r;
    }
    walk->next = k;
    return k;
}

/* The continuation test's walk from the line's start, resumed where the
 * previous test of the same logical line stopped. k is the last byte that
 * is not a blank. */
inline int ResumeWalk(const char *line, int k, Walk *walk) {
    if (line[k] != '\\') {
        walk->Restart();
        return -1;
    }
    if (k >= walk->next) {
        if (!walk->double_byte && walk->walked < Walk::kLongWalk) {
            walk->walked += k - walk->next;
            if (walk->walked >= Walk::kLongWalk)
                walk->LearnAll();
        }
        const auto *bytes = reinterpret_cast<const unsigned char *>(line);
        if (walk->double_byte)
            return LookBack(bytes, k, walk);
        return WalkTo(line, walk->next, k, walk);
    }
    /* Only blanks came after the last backslash met: k stands before it. */
    if (k >= walk->run) {
        walk->next = k;
        return k;
    }
    const bool ends_a_character = k == walk->run - 1;
    walk->Restart();
    return ends_a_character ? -1 : WalkTo(line, 0, k, walk);
}

} // namespace
} // namespace fast
} // namespace params

#endif /* PARAMS_FAST_PATHS_H */
