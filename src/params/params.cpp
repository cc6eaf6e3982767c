/*
 * params: the parser unit. It holds, in the order they build on each other:
 *   the configuration file source (the file record, the byte reader and the
 *   two skippers), the line scanners (the continuation test, section headers,
 *   parameter lines) and the parse driver (the dispatcher and pm_process with
 *   the shared line buffer).
 *
 * Everything but pm_process is private to this unit.
 */
#define PARAMS_SOURCE_NAME "params"

#include "params/params.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>

#include "host/host.h"

#if defined(__SSE2__) && !defined(PARAMS_REFERENCE_SCAN)
#include <emmintrin.h>
#endif
/* AVX2 for a value's runs, chosen at run time, also where the build itself
 * assumes no SSE2 (i386); PARAMS_SCAN_NO_AVX2 leaves it out (the
 * differential test builds the unit so as well). */
#if (defined(__x86_64__) || defined(__i386__)) &&                              \
    (defined(__GNUC__) || defined(__clang__)) &&                               \
    !defined(PARAMS_REFERENCE_SCAN) && !defined(PARAMS_SCAN_NO_AVX2)
#define PARAMS_SCAN_AVX2 1
#include <immintrin.h>
#endif

namespace {

/* The scanners copy runs of ordinary bytes a block at a time, and the
 * continuation test in a multibyte code page goes on from where its last
 * walk over the line stopped. Built with PARAMS_REFERENCE_SCAN, every byte
 * goes through the character loops and every test walks from the line's
 * start instead; the differential test requires both builds to give the same
 * events, messages and growth steps. */
#ifdef PARAMS_REFERENCE_SCAN
constexpr bool kFastPaths = false;
#else
constexpr bool kFastPaths = true;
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

/* Makes room for the character about to be written at index i and a
 * terminating NUL, growing the buffer by one step when needed. Returns 0
 * when it cannot grow; the buffer and its size are then left as they were,
 * so an enclosing parse can still use them. */
inline int GrowBuffer(int i) {
    if (i <= bSize - 2)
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

inline bool IsBlank(int c) { return c == ' ' || c == '\t'; }

/* How many bytes can be written from index i on before the growth rule
 * fires: the rule runs before every character, so a run copied in one go
 * must stop where the character loop would have grown the buffer. */
inline int RoomBeforeGrowth(int i) { return bSize - 1 - i; }

/* Byte classes for the fast paths: the bytes that end a run of ordinary
 * characters in a value, in a parameter name and in a section name. A NUL
 * ends every run, as it ends the item being read. */
enum : unsigned char {
    kEndsValue = 1,   /* newline, carriage return, NUL */
    kEndsName = 2,    /* "=", newline, blank, NUL */
    kEndsSection = 4, /* "]", newline, blank, NUL */
};

struct ByteClasses {
    unsigned char of[256];
    constexpr ByteClasses() : of() {
        of[0] = kEndsValue | kEndsName | kEndsSection;
        of[static_cast<unsigned char>('\n')] =
            kEndsValue | kEndsName | kEndsSection;
        of[static_cast<unsigned char>('\r')] = kEndsValue;
        of[static_cast<unsigned char>(' ')] = kEndsName | kEndsSection;
        of[static_cast<unsigned char>('\t')] = kEndsName | kEndsSection;
        of[static_cast<unsigned char>('=')] = kEndsName;
        of[static_cast<unsigned char>(']')] = kEndsSection;
    }
};
constexpr ByteClasses kByteClasses;

/* ======================================================================
 * Configuration file source
 * ====================================================================== */

/* One open configuration file, loaded whole. */
struct ConfFile {
    unsigned char *data;   /* the file's bytes, owned by the record */
    unsigned char *cursor; /* the next byte to read */
    size_t length;         /* the number of bytes in data */
};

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
    if (kFastPaths) {
        unsigned char *end = f->data + f->length;
        const size_t left = static_cast<size_t>(end - f->cursor);
        void *nl = std::memchr(f->cursor, '\n', left);
        unsigned char *stop =
            nl != nullptr ? static_cast<unsigned char *>(nl) : end;
        void *nul =
            std::memchr(f->cursor, '\0', static_cast<size_t>(stop - f->cursor));
        if (nul != nullptr) {
            f->cursor = static_cast<unsigned char *>(nul) + 1;
            return 0;
        }
        f->cursor = stop == end ? end : stop + 1;
        return stop == end ? -1 : '\n';
    }
    int c;
    while ((c = mygetc(f)) != '\n' && c > 0)
        ;
    return c;
}

#if defined(__SSE2__) && !defined(PARAMS_REFERENCE_SCAN)
/* The bytes of v that end a run of class `ends`, one bit each. */
template <unsigned char ends> inline int RunEnds(__m128i v) {
    const auto eq = [v](char b) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(b)); };
    if (ends == kEndsValue)
        return _mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(eq('\n'), eq('\0')), eq('\r')));
    /* Every byte up to the space, not only the four that end a name: the
     * run then stops early at a rare control byte, which the character loop
     * takes as an ordinary one before the next run starts. */
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i low =
        _mm_cmpeq_epi8(_mm_subs_epu8(v, space), _mm_setzero_si128());
    return _mm_movemask_epi8(
        _mm_or_si128(low, eq(ends == kEndsName ? '=' : ']')));
}
#endif

/* Copies ordinary bytes (none of the class `ends`) from the cursor to
 * bufr + i, at most `room` of them and not past the end of the input;
 * returns how many, with the cursor moved past them. Bytes after the run,
 * up to bufr + i + room, may be overwritten: nothing reads them before the
 * scanner writes them again. */
template <unsigned char ends> inline int CopyRun(ConfFile *f, int i, int room) {
    if (room <= 0)
        return 0;
    unsigned char *src = f->cursor;
    size_t limit = static_cast<size_t>(f->data + f->length - src);
    if (limit > static_cast<size_t>(room))
        limit = static_cast<size_t>(room);
    char *dst = bufr + i;
    size_t n = 0;
#if defined(__SSE2__) && !defined(PARAMS_REFERENCE_SCAN)
    while (n + 32 <= limit) { /* two blocks a step, as in CopyRunTo */
        const __m128i v0 =
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + n));
        const __m128i v1 =
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + n + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + n), v0);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + n + 16), v1);
        const unsigned mask = static_cast<unsigned>(RunEnds<ends>(v0)) |
                              (static_cast<unsigned>(RunEnds<ends>(v1)) << 16);
        if (mask != 0) {
            n += static_cast<size_t>(__builtin_ctz(mask));
            f->cursor = src + n;
            return static_cast<int>(n);
        }
        n += 32;
    }
    while (n + 16 <= limit) {
        const __m128i v =
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + n));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + n), v);
        const int mask = RunEnds<ends>(v);
        if (mask != 0) {
            n +=
                static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
            f->cursor = src + n;
            return static_cast<int>(n);
        }
        n += 16;
    }
#endif
    while (n < limit && (kByteClasses.of[src[n]] & ends) == 0) {
        dst[n] = static_cast<char>(src[n]);
        ++n;
    }
    f->cursor = src + n;
    return static_cast<int>(n);
}

/* An editor's UTF-8 byte-order mark is no part of the first line. */
void SkipByteOrderMark(ConfFile *f) {
    static const unsigned char bom[3] = {0xEF, 0xBB, 0xBF};
    if (f->length >= sizeof bom && std::memcmp(f->data, bom, sizeof bom) == 0)
        f->cursor += sizeof bom;
}

void myfile_close(ConfFile *f) {
    if (f == nullptr)
        return;
    params_free(f->data);
    params_free(f);
}

/* Opens and loads a file; returns null (after logging why, unless the
 * record itself could not be allocated) when it cannot. */
ConfFile *OpenConfFile(const char *FileName) {
    static const char func[] = "params:OpenConfFile() -";
    const int lvl = in_client ? 1 : 0;

    ConfFile *f = static_cast<ConfFile *>(params_malloc(sizeof(ConfFile)));
    if (f == nullptr)
        return nullptr;

    size_t length = 0;
    f->data = reinterpret_cast<unsigned char *>(file_load(FileName, &length));
    f->length = length;
    if (f->data == nullptr) {
        const int err = errno; /* before the log can disturb it */
        PARAMS_DEBUG(lvl,
                     ("%s Unable to open configuration file \"%s\":\n\t%s\n",
                      func, FileName, std::strerror(err)));
        params_free(f);
        return nullptr;
    }
    f->cursor = f->data;
    SkipByteOrderMark(f);
    return f;
}

/* ======================================================================
 * Line scanners
 * ====================================================================== */

/* Where a continuation test's walk over the line stopped, kept by a scanner
 * across the newlines of one logical line. next is a character start, and
 * no byte before it has changed since it was walked: a scanner only writes
 * at or after the backslash that the last test returned (or rewrites a
 * space with a space), and the value's scanner starts a walk of its own.
 * [run, next) holds only single-byte blanks and backslashes, so any
 * position in it is a character start. next == 0: walk from the start.
 * length[] keeps the hook's answer for each byte value met in the line
 * (kUnknown until asked), so that each is asked once per line. */
constexpr unsigned char kUnknown = 255;
/* What the hook says about the bytes 0x00-0x7F as a whole: not asked yet,
 * all of them characters of their own, or some other answer. A line whose
 * walks have covered kLongWalk bytes has every byte value asked at once, so
 * that the walk can then skip the low ones a block at a time, or, when the
 * code page is a plain double-byte one, need not walk at all (see
 * DoubleByteTest). */
enum LowBytes : unsigned char { kLowUnasked, kLowSingle, kLowOther };
constexpr int kLongWalk = 512;
struct ContinuationWalk {
    int next = 0;
    int run = 0;
    bool lengths_known = false; /* length[] has been set to kUnknown */
    LowBytes low_bytes = kLowUnasked;
    /* Every byte value is a character of its own or begins a two-byte one,
     * and blanks and the backslash are of their own. */
    bool double_byte = false;
    int walked = 0; /* bytes walked in this line so far, up to kLongWalk */
    unsigned char length[256];

    void Restart() { next = run = 0; }
};

/* The walk itself, from index 0 up to k, the last byte that is not a blank:
 * returns k when it is a backslash that is a character of its own. */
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

/* Asks the hook about byte b and remembers its answer for the line. */
int LearnCharLength(ContinuationWalk *walk, unsigned char b) {
    const int n = _skip_multibyte_char(static_cast<signed char>(b));
    if (n >= 0 && n < kUnknown)
        walk->length[b] = static_cast<unsigned char>(n);
    return n;
}

/* Asks the hook about every byte value not yet asked in this line. */
void LearnAllBytes(ContinuationWalk *walk) {
    walk->low_bytes = kLowSingle;
    bool double_byte = true;
    for (int b = 0; b < 256; ++b) {
        int n = walk->length[b];
        if (n == kUnknown)
            n = LearnCharLength(walk, static_cast<unsigned char>(b));
        if (n != 0 && b < 0x80)
            walk->low_bytes = kLowOther;
        if (n != 0 && n != 2)
            double_byte = false;
    }
    const unsigned char *length = walk->length;
    walk->double_byte = double_byte && length[static_cast<int>(' ')] == 0 &&
                        length[static_cast<int>('\t')] == 0 &&
                        length[static_cast<int>('\\')] == 0;
}

/* How many bytes right before `at` (and not before `from`) begin two-byte
 * characters, in the hook's answers; with only one- and two-byte
 * characters. */
inline int LeadBytesBefore(const unsigned char *bytes, int from, int at,
                           const unsigned char *length) {
    int j = at;
    while (j > from && length[bytes[j - 1]] == 2)
        j--;
    return at - j;
}

/* The test for a line whose walk has gone on long enough, in a code page
 * where every character takes one or two bytes (walk->double_byte), the
 * backslash at k not yet walked (k >= next). No walk is needed: the byte
 * before a run of lead bytes is a character of its own or the second byte
 * of one, so that the run starts a character (as next does), and its lead
 * bytes pair off from there. k begins a character when an even number of
 * lead bytes stand right before it, back to next at most. The run of
 * single-byte blanks and backslashes before k is found the same way. */
int DoubleByteTest(const unsigned char *bytes, int k, ContinuationWalk *walk) {
    const unsigned char *length = walk->length;
    const int next = walk->next;
    if ((LeadBytesBefore(bytes, next, k, length) & 1) != 0) {
        walk->Restart();
        return -1; /* the second byte of a character */
    }
    int r = k;
    while (r > next && (IsBlank(bytes[r - 1]) || bytes[r - 1] == '\\'))
        r--;
    if (r > next) {
        /* bytes[r - 1] is something else: when it begins a character, that
         * character ends at r, with a blank or a backslash. */
        if (length[bytes[r - 1]] == 2 &&
            (LeadBytesBefore(bytes, next, r - 1, length) & 1) == 0)
            r++;
        walk->run = r;
    } /* else [next, k) holds only blanks and backslashes: the run goes on */
    walk->next = k;
    return k;
}

/* The same walk, resumed where `walk` stopped. It gives WalkFromStart's
 * answer as long as the code page does not change while a line is read:
 * the flag is tested once, when the test starts, not before every byte. */
int WalkOn(const char *line, int k, ContinuationWalk *walk) {
    int i = walk->next;
    int run = walk->run;
    if (k < i) {
        /* Only blanks were written since the last test; k is the last byte
         * before next that is not a blank. In the run it is a backslash of
         * its own; just before the run, it cannot be one (it is some other
         * single-byte character, or the end of a multibyte one). */
        if (k >= run) {
            walk->next = k;
            return k;
        }
        walk->Restart();
        return k == run - 1 ? -1 : WalkFromStart(line, k);
    }
    if (!walk->lengths_known) {
        std::memset(walk->length, kUnknown, sizeof walk->length);
        walk->lengths_known = true;
    }
    const unsigned char *length = walk->length;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(line);
    if (walk->low_bytes == kLowUnasked) {
        walk->walked += k - i;
        if (walk->walked >= kLongWalk)
            LearnAllBytes(walk);
    }
    if (walk->double_byte)
        return DoubleByteTest(bytes, k, walk);
    int multibyte_end = -1; /* where the last multibyte character walked ends */
    while (i <= k) {
#if defined(__SSE2__) && !defined(PARAMS_REFERENCE_SCAN)
        /* When every byte below 0x80 is a character of its own, only the
         * bytes with the top bit set need a look: jump to the next one, and
         * over it when the hook's answer for it is known. The last block
         * is the 16 bytes before k, less those already walked. */
        if (walk->low_bytes == kLowSingle) {
            while (i < k) {
                int high;
                if (k - i >= 16) {
                    high = _mm_movemask_epi8(_mm_loadu_si128(
                        reinterpret_cast<const __m128i *>(bytes + i)));
                    if (high == 0) {
                        i += 16;
                        continue;
                    }
                } else if (k >= 16) {
                    high = _mm_movemask_epi8(_mm_loadu_si128(
                               reinterpret_cast<const __m128i *>(bytes + k -
                                                                 16))) >>
                           (i - (k - 16));
                    if (high == 0) {
                        i = k;
                        break;
                    }
                } else {
                    break;
                }
                i += __builtin_ctz(static_cast<unsigned>(high));
                const int n = length[bytes[i]];
                if (n == kUnknown)
                    break;
                if (n == 0) {
                    i++;
                } else {
                    i += n;
                    multibyte_end = i;
                }
            }
        }
#endif
        while (i < k && length[bytes[i]] == 0)
            i++;
        int n = length[bytes[i]];
        if (n == kUnknown)
            n = LearnCharLength(walk, bytes[i]);
        if (n == 0) {
            if (i == k)
                break;
            i++;
            continue;
        }
        if (n < 0) { /* not a length: leave it to the plain walk */
            walk->Restart();
            return WalkFromStart(line, k);
        }
        i += n;
        multibyte_end = i;
    }
    if (i == k && bytes[k] == '\\') {
        /* Every byte from multibyte_end (or from next, when this walk met
         * no multibyte character) up to k is a character of its own; the
         * run is the tail of them that are blanks and backslashes. */
        const int lower = multibyte_end >= 0 ? multibyte_end : walk->next;
        int j = k;
        while (j > lower && (IsBlank(bytes[j - 1]) || bytes[j - 1] == '\\'))
            j--;
        walk->run = (j == lower && multibyte_end < 0) ? run : j;
        walk->next = k;
        return k;
    }
    walk->Restart();
    return -1;
}

/* Returns the index of the backslash that ends (blanks aside) the first
 * `pos` bytes of `line`, or -1 when they do not end in one. In a multibyte
 * code page the text is walked character by character from its start, so a
 * backslash that is the second byte of a character does not count; `walk`
 * lets the walk go on from where the previous test of the same logical line
 * stopped. */
inline int Continuation(const char *line, int pos, ContinuationWalk *walk) {
    int k = pos - 1;
    while (k >= 0 && IsBlank(line[k]))
        k--;
    if (k < 0)
        return -1;
    /* With a single-byte code page every byte is a character of its own
     * (the hook is never consulted), so the walk would end at k anyway. */
    if (!global_is_multibyte_codepage)
        return line[k] == '\\' ? k : -1;
    if (!kFastPaths)
        return WalkFromStart(line, k);
    if (line[k] != '\\') {
        walk->Restart(); /* the walk could only say the same */
        return -1;
    }
    return WalkOn(line, k, walk);
}

/* Reads a section header after its "[" and hands the name to sfunc.
 * Returns 0 when the header is malformed, memory runs out, or sfunc
 * refuses; every failure here ends the parse. */
int Section(ConfFile *InFile, SectionCallback sfunc) {
    static const char func[] = "params:Section() -";
    int i = 0;   /* where the next character goes */
    int end = 0; /* one past the last character to keep */
    ContinuationWalk walk;

    int c = EatWhitespace(InFile);
    while (c > 0) {
        if (!GrowBuffer(i)) {
            PARAMS_DEBUG(0, ("%s Memory re-allocation failure.", func));
            return 0;
        }
        switch (c) {
        case ']':
            bufr[end] = '\0';
            if (end == 0) {
                PARAMS_DEBUG(
                    0,
                    ("%s Empty section name in configuration file.\n", func));
                return 0;
            }
            if (!sfunc(_unix_to_dos(bufr, 1)))
                return 0;
            (void)EatComment(InFile); /* whatever follows "]" is ignored */
            return 1;

        case '\n':
            i = Continuation(bufr, i, &walk);
            if (i < 0) {
                bufr[end] = '\0';
                PARAMS_DEBUG(
                    0, ("%s Badly formed line in configuration file: %s\n",
                        func, bufr));
                return 0;
            }
            end = (i > 0 && bufr[i - 1] == ' ') ? i - 1 : i;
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
                i += CopyRun<kEndsSection>(InFile, i, RoomBeforeGrowth(i));
            end = i;
            c = mygetc(InFile);
            break;
        }
    }

    /* The input ended, or a NUL byte cut the header short. */
    bufr[end] = '\0';
    PARAMS_DEBUG(
        0, ("%s Unexpected EOF in the configuration file: %s\n", func, bufr));
    return 0;
}

/* Reads a parameter's name, from its first character c up to "=", into the
 * buffer; sets *vstart to where the value is to begin. Returns 1 with
 * *vstart > 0 when "=" was met, 1 with *vstart == 0 when the line was
 * skipped, 0 when the parse must stop. */
int ParameterName(ConfFile *InFile, int c, int *vstart) {
    static const char func[] = "params:Parameter() -";
    int i = 0;
    int end = 0;
    ContinuationWalk walk;

    for (;;) {
        if (!GrowBuffer(i)) {
            PARAMS_DEBUG_AS("Parameter", 0,
                            ("%s Memory re-allocation failure.", func));
            return 0;
        }
        switch (c) {
        case '=':
            if (end == 0) {
                PARAMS_DEBUG_AS(
                    "Parameter", 0,
                    ("%s Invalid parameter name in config. file.\n", func));
                return 0;
            }
            /* The NUL between name and value also keeps a backslash at the
             * end of the name from continuing the value. */
            bufr[end] = '\0';
            *vstart = end + 1;
            bufr[end + 1] = '\0';
            return 1;

        case '\n':
            i = Continuation(bufr, i, &walk);
            if (i < 0) {
                bufr[end] = '\0';
                PARAMS_DEBUG_AS("Parameter", 1,
                                ("%s Ignoring badly formed line in "
                                 "configuration file: %s\n",
                                 func, bufr));
                return 1;
            }
            end = (i > 0 && bufr[i - 1] == ' ') ? i - 1 : i;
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
                PARAMS_DEBUG_AS(
                    "Parameter", 1,
                    ("%s Unexpected end-of-file at: %s\n", func, bufr));
                return 1;
            }
            bufr[i++] = static_cast<char>(c);
            if (kFastPaths)
                i += CopyRun<kEndsName>(InFile, i, RoomBeforeGrowth(i));
            end = i;
            c = mygetc(InFile);
            break;
        }
    }
}

#ifdef PARAMS_SCAN_AVX2
/* The newlines, carriage returns and NULs of v, as 0xFF bytes. A byte below
 * 0x80 is looked up by its low nibble in a table that holds the one of
 * those bytes with that nibble (0x80, which no such byte equals, for the
 * others); the lookup gives 0 for a byte from 0x80 up, which is not 0
 * either. */
__attribute__((target("avx2"))) inline __m256i ValueEndsAvx2(__m256i v) {
    const __m256i ends = _mm256_setr_epi8(
        0, -128, -128, -128, -128, -128, -128, -128, -128, -128, '\n', -128,
        -128, '\r', -128, -128, 0, -128, -128, -128, -128, -128, -128, -128,
        -128, -128, '\n', -128, -128, '\r', -128, -128);
    return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(ends, v), v);
}

inline const __m256i *Block(const unsigned char *p) {
    return reinterpret_cast<const __m256i *>(p);
}
inline __m256i *Block(char *p) { return reinterpret_cast<__m256i *>(p); }

/* CopyRun for a value, from src to dst, at most limit bytes; 64 bytes a
 * step, and a last block that ends at limit, over bytes already copied
 * (they are written again with the same values), so that no byte goes
 * through a loop of its own unless limit is below one block. */
__attribute__((target("avx2"))) size_t CopyValueAvx2(const unsigned char *src,
                                                     size_t limit, char *dst) {
    size_t k = 0;
    while (k + 64 <= limit) {
        const __m256i a = _mm256_loadu_si256(Block(src + k));
        const __m256i b = _mm256_loadu_si256(Block(src + k + 32));
        _mm256_storeu_si256(Block(dst + k), a);
        _mm256_storeu_si256(Block(dst + k + 32), b);
        const __m256i ha = ValueEndsAvx2(a);
        const __m256i hb = ValueEndsAvx2(b);
        const __m256i any = _mm256_or_si256(ha, hb);
        if (_mm256_testz_si256(any, any) == 0) {
            const auto lo = static_cast<unsigned>(_mm256_movemask_epi8(ha));
            const auto hi = static_cast<unsigned>(_mm256_movemask_epi8(hb));
            return lo != 0 ? k + static_cast<size_t>(__builtin_ctz(lo))
                           : k + 32 + static_cast<size_t>(__builtin_ctz(hi));
        }
        k += 64;
    }
    if (limit >= 32) {
        while (k < limit) {
            const size_t at = k + 32 <= limit ? k : limit - 32;
            const __m256i v = _mm256_loadu_si256(Block(src + at));
            _mm256_storeu_si256(Block(dst + at), v);
            const unsigned ends =
                static_cast<unsigned>(_mm256_movemask_epi8(ValueEndsAvx2(v))) >>
                (k - at); /* the bytes before k have been looked at */
            if (ends != 0)
                return k + static_cast<size_t>(__builtin_ctz(ends));
            k = at + 32;
        }
        return k;
    }
    while (k < limit && (kByteClasses.of[src[k]] & kEndsValue) == 0) {
        dst[k] = static_cast<char>(src[k]);
        k++;
    }
    return k;
}

const bool kHaveAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

/* CopyRun<kEndsValue>, with AVX2 when the processor has it. */
inline int CopyValueRun(ConfFile *f, int i, int room) {
#ifdef PARAMS_SCAN_AVX2
    if (kHaveAvx2) {
        size_t limit = static_cast<size_t>(f->data + f->length - f->cursor);
        if (limit > static_cast<size_t>(room))
            limit = static_cast<size_t>(room);
        const size_t n = CopyValueAvx2(f->cursor, limit, bufr + i);
        f->cursor += n;
        return static_cast<int>(n);
    }
#endif
    return CopyRun<kEndsValue>(f, i, room);
}

/* The rest of a value's run once it has reached a growth point at index
 * i: grows the buffer where the character loop would (before any byte but
 * a NUL, the byte that ends the run included) and copies on up to the next
 * growth point, again and again. Returns the index after the run, with the
 * cursor on the byte that ended it; or -1 when a step fails, with the bytes
 * before it copied, as the character loop leaves them. */
int LongValueRun(ConfFile *f, int i) {
    const unsigned char *end = f->data + f->length;
    for (;;) {
        if (f->cursor == end || (kByteClasses.of[*f->cursor] & kEndsValue) != 0)
            return i; /* the character loop takes it from here */
        if (!GrowBuffer(i))
            return -1;
        i += CopyValueRun(f, i, RoomBeforeGrowth(i));
    }
}

/* Reads a parameter's value, which starts at index vstart, up to the end of
 * its (logical) line, and terminates it. Returns 0 when memory runs out. */
int ParameterValue(ConfFile *InFile, int vstart) {
    static const char func[] = "params:Parameter() -";
    int i = vstart;
    int end = vstart;
    ContinuationWalk walk; /* its own: the name's end has just changed */

    int c = EatWhitespace(InFile);
    while (c > 0) {
        if (!GrowBuffer(i)) {
            PARAMS_DEBUG_AS("Parameter", 0,
                            ("%s Memory re-allocation failure.", func));
            return 0;
        }
        if (c == '\n') {
            i = Continuation(bufr, i, &walk);
            if (i < 0)
                break; /* the newline ends the value */
            end = i;   /* blanks before the backslash stay */
        } else if (c != '\r') {
            /* Carriage returns are dropped wherever they stand, so files
             * written with CRLF line ends read as with LF. */
            bufr[i++] = static_cast<char>(c);
            if (!IsBlank(c))
                end = i;
            if (kFastPaths) {
                const int room = RoomBeforeGrowth(i);
                int after = i + CopyValueRun(InFile, i, room);
                if (after - i == room) { /* a growth point */
                    after = LongValueRun(InFile, after);
                    if (after < 0) {
                        PARAMS_DEBUG_AS(
                            "Parameter", 0,
                            ("%s Memory re-allocation failure.", func));
                        return 0;
                    }
                }
                int last = after;
                while (last > i && IsBlank(bufr[last - 1]))
                    last--;
                if (last > i)
                    end = last;
                i = after;
            }
        }
        c = mygetc(InFile);
    }
    bufr[end] = '\0';
    return 1;
}

/* Copies bytes from p to dst up to the first byte of class `ends` in
 * [p, limit), or up to limit, and returns where it stopped; in the name
 * class, any byte up to the space stops the copy (see RunEnds). dst must
 * have room for limit - p bytes; bytes after the run within that room may
 * be overwritten. */
template <unsigned char ends>
inline const unsigned char *CopyRunTo(const unsigned char *p,
                                      const unsigned char *limit, char *dst) {
#if defined(__SSE2__) && !defined(PARAMS_REFERENCE_SCAN)
    /* Two blocks a step: most values end within the first 32 bytes, and
     * one exit test for both mispredicts half as often as two. */
    while (limit - p >= 32) {
        const __m128i v0 =
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i v1 =
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), v0);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 16), v1);
        const unsigned mask = static_cast<unsigned>(RunEnds<ends>(v0)) |
                              (static_cast<unsigned>(RunEnds<ends>(v1)) << 16);
        if (mask != 0)
            return p + __builtin_ctz(mask);
        p += 32;
        dst += 32;
    }
    while (limit - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), v);
        const int mask = RunEnds<ends>(v);
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
        dst += 16;
    }
#endif
    while (p < limit && (kByteClasses.of[*p] & ends) == 0)
        *dst++ = static_cast<char>(*p++);
    return p;
}

/* The name's words from p on, into the buffer as they are met, one space
 * between them for each run of blanks, as the character loop has it;
 * returns where the "=" is, or null when the line is not a simple one. */
const unsigned char *CopyNameWords(const unsigned char *p,
                                   const unsigned char *end, size_t room,
                                   size_t *length) {
    size_t name_length = 0;
    for (;;) {
        const size_t left = room - name_length;
        const unsigned char *word_end = CopyRunTo<kEndsName>(
            p, static_cast<size_t>(end - p) > left ? p + left : end,
            bufr + name_length);
        const size_t word = static_cast<size_t>(word_end - p);
        if (word == 0 || word >= left)
            return nullptr; /* a control byte, or too long */
        name_length += word;
        p = word_end;
        while (p < end && IsBlank(*p))
            p++;
        if (p == end || (kByteClasses.of[*p] & kEndsName) != 0) {
            if (p == end || *p != '=')
                return nullptr;
            *length = name_length;
            return p;
        }
        if (p == word_end)
            return nullptr; /* a control byte ended the word */
        bufr[name_length++] = ' ';
    }
}

/* The most common name, words with one space between them and shorter
 * than 16 bytes, copied and checked in one block. Returns the "=" with
 * *name_length set, or null when the name has another shape (then
 * CopyNameWords decides). */
inline const unsigned char *ShortNameBlock(const unsigned char *start,
                                           const unsigned char *end,
                                           size_t room, size_t *name_length) {
#if defined(__SSE2__) && !defined(PARAMS_REFERENCE_SCAN)
    if (room < 16 || end - start < 16)
        return nullptr;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(start));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(bufr), v);
    const __m128i space = _mm_set1_epi8(' ');
    const int spaces = _mm_movemask_epi8(_mm_cmpeq_epi8(v, space));
    const int stops = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(_mm_subs_epu8(v, _mm_set1_epi8(0x1f)),
                                    _mm_setzero_si128()),
                     _mm_cmpeq_epi8(v, _mm_set1_epi8('='))));
    if (stops == 0)
        return nullptr;
    const int at = __builtin_ctz(static_cast<unsigned>(stops));
    const int before = spaces & ((1 << at) - 1);
    if (start[at] != '=' || (before & (before << 1)) != 0)
        return nullptr; /* a control byte, or a run of blanks to fold */
    size_t length = static_cast<size_t>(at);
    if (at > 0 && (before & (1 << (at - 1))) != 0)
        length--; /* the blank before "=" */
    if (length == 0)
        return nullptr;
    *name_length = length;
    return start + at;
#else
    (void)start;
    (void)end;
    (void)room;
    (void)name_length;
    return nullptr;
#endif
}

/* The common line "name = value\n" in one go: the name a run of ordinary
 * name bytes, blanks, "=", blanks, a value with no carriage return or NUL,
 * a newline with no backslash before it (blanks aside), all of it short
 * enough that the growth rule cannot fire. Anything else returns false
 * with the cursor unmoved, for the character loops to read; otherwise the
 * line is consumed and *result is pfunc's, as Parameter would give it. */
bool SimpleParameter(ConfFile *InFile, ParameterCallback pfunc, int *result) {
    const unsigned char *start = InFile->cursor - 1; /* the first character */
    const unsigned char *end = InFile->data + InFile->length;
    /* Every index the line would use must stay below the point where the
     * character loop would grow the buffer: name, NUL and value (up to the
     * newline, trailing blanks too) within bSize - 2 bytes. */
    const size_t room = static_cast<size_t>(bSize) - 2;
    size_t name_length = 0;
    const unsigned char *p = ShortNameBlock(start, end, room, &name_length);
    if (p == nullptr)
        p = CopyNameWords(start, end, room, &name_length);
    if (p == nullptr)
        return false;
    p++;
    while (p < end && IsBlank(*p))
        p++;
    const unsigned char *value = p;
    const size_t value_room = room - name_length - 1;
    const unsigned char *limit = static_cast<size_t>(end - value) > value_room
                                     ? value + value_room + 1
                                     : end;
    char *v = bufr + name_length + 1;
    const unsigned char *nl = CopyRunTo<kEndsValue>(value, limit, v);
    if (nl == limit || *nl != '\n')
        return false; /* too long, a carriage return, a NUL, the end */
    const unsigned char *last = nl;
    while (last > value && IsBlank(last[-1]))
        last--;
    if (last > value && last[-1] == '\\')
        return false;
    bufr[name_length] = '\0';
    v[last - value] = '\0';
    InFile->cursor = const_cast<unsigned char *>(nl) + 1;
    *result = pfunc(bufr, v);
    return true;
}

/* Reads a parameter line whose first character c has been consumed, and
 * hands name and value to pfunc. Returns pfunc's result, 1 when the line is
 * skipped, 0 when the parse must stop. */
int Parameter(ConfFile *InFile, ParameterCallback pfunc, int c) {
    if (kFastPaths) {
        int result;
        if (SimpleParameter(InFile, pfunc, &result))
            return result;
    }
    int vstart = 0;
    if (!ParameterName(InFile, c, &vstart))
        return 0;
    if (vstart == 0)
        return 1;
    if (!ParameterValue(InFile, vstart))
        return 0;
    return pfunc(bufr, bufr + vstart);
}

/* ======================================================================
 * Parse driver
 * ====================================================================== */

/* Walks the file line by line. Returns 1 at the end of the input (or at a
 * NUL byte where a line starts), 0 as soon as a scanner returns 0. */
int Parse(ConfFile *InFile, SectionCallback sfunc, ParameterCallback pfunc) {
    int c = EatWhitespace(InFile);
    while (c > 0) {
        switch (c) {
        case '\n': /* an empty line */
        case '\\': /* a stray continuation mark */
            c = EatWhitespace(InFile);
            break;

        case '#':
        case ';':
            c = EatComment(InFile); /* its newline is then an empty line */
            break;

        case '[':
            if (!Section(InFile, sfunc))
                return 0;
            c = EatWhitespace(InFile);
            break;

        default:
            if (!Parameter(InFile, pfunc, c))
                return 0;
            c = EatWhitespace(InFile);
            break;
        }
    }
    return 1;
}

} // namespace

extern "C" int pm_process(const char *FileName, SectionCallback sfunc,
                          ParameterCallback pfunc) {
    static const char func[] = "params:pm_process() -";

    ConfFile *InFile = OpenConfFile(FileName);
    if (InFile == nullptr)
        return 0;

    PARAMS_DEBUG(3,
                 ("%s Processing configuration file \"%s\"\n", func, FileName));

    int result;
    if (bufr != nullptr) {
        /* Nested: a callback is reading another file on our buffer. */
        result = Parse(InFile, sfunc, pfunc);
    } else {
        bSize = kBufferStep;
        bufr = static_cast<char *>(params_malloc(kBufferStep));
        if (bufr == nullptr) {
            bSize = 0;
            PARAMS_DEBUG(0, ("%s memory allocation failure.\n", func));
            myfile_close(InFile);
            return 0;
        }
        result = Parse(InFile, sfunc, pfunc);
        params_free(bufr);
        bufr = nullptr;
        bSize = 0;
    }

    myfile_close(InFile);

    if (!result) {
        PARAMS_DEBUG(
            0, ("%s Failed.  Error returned from params:parse().\n", func));
        return 0;
    }
    return 1;
}
