// SPDX-License-Identifier: MIT
//
// The driver of bench/scaling.sh: times a parse call on one family of
// inputs at doubling sizes, n, 2n, 4n, 8n bytes (and 16n for the families
// of continued values, the long line and the document call), and says
// whether the time grows linearly with the size.
//
//   scaling --list                     the families, one "name codepage" a
//                                      line
//   scaling --header DOUBLINGS         the table's header, with columns for
//                                      DOUBLINGS (at least 4) doublings
//   scaling FAMILY BYTES RUNS LIMIT [CALL [DOUBLINGS]]
//                                      one table row for FAMILY from
//                                      n = BYTES; exit status 1 when the
//                                      median of the doubling ratios
//                                      passes LIMIT. DOUBLINGS, when given
//                                      and not 0, replaces the family's
//                                      own count. CALL is pm_process
//                                      (the default), locations:
//                                      params_parse() with locations on
//                                      and a message handler, which takes
//                                      each message's place, or document:
//                                      params::document's load and a get
//                                      of every value (each section, each
//                                      of its names)
//   scaling --write FAMILY BYTES FILE  writes FAMILY's input of BYTES bytes
//                                      to FILE, to reproduce a finding with
//                                      params-dump (--codepage as listed)
//
// Every family is a few pieces of text, each either written once or
// repeated to fill its share of the size: a shape that makes one scanner
// loop long, which is where a search that starts over from the line's or
// the file's beginning turns the parse quadratic. One, typical, is the
// benchmarks' server-style file instead (bench/inputs.cpp). The families
// whose value is continued over many lines, and the one long line, are
// timed one doubling further: the line buffer grows with such a value, and
// what each growth costs shows only when it is large.
//
// The input is served from memory (params_set_file_loader), to either call
// alike, and the time is taken around the whole call inside the process: at
// these sizes, starting params-dump costs more than parsing and varies more
// from run to run. The runs of the four sizes take turns, so that a change in
// the machine's load touches them alike, and each size's figure is the
// median of its runs. Log messages go to a sink that counts them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "inputs.h"
#include "params/document.hpp"
#include "params/params.h"

namespace {

using namespace std::string_literals;

// A piece of text: written once (share 0), or repeated to fill that share
// of the bytes that the pieces written once leave.
struct Piece {
    std::string text;
    double share;
};

constexpr int kDoublings = 3, kLongDoublings = 4;

struct Family {
    std::string name;
    int codepage;
    std::vector<Piece> pieces;
    std::string (*make)(size_t bytes) = nullptr; // in place of the pieces
    int doublings = kDoublings;
};

// A family of continued values, or the long line: timed to 16n.
Family Long(Family f) {
    f.doublings = kLongDoublings;
    return f;
}

std::string Typical(size_t bytes) {
    return params_bench::Typical(bytes, params_bench::kSeed);
}

std::vector<Family> SingleByteFamilies() {
    const std::string nul = "\0"s;
    return {
        // Sections and what follows a header's "]".
        {"sections", 0, {{"[section]\n", 1}}},
        {"sections-params", 0, {{"[s]\nkey = value\n", 1}}},
        {"header-nul", 0, {{"[a]" + nul, 1}}},
        {"header-junk", 0, {{"[a] junk\n", 1}}},
        {"header-junk-nul", 0, {{"[a] junk" + nul, 1}}},
        {"header-long-junk", 0, {{"[a]", 0}, {"junk ", 1}}},
        {"header-blanks", 0, {{"[a", 0}, {" \t", 1}, {"b]\n", 0}}},
        // Backslash-newline continuation over many lines.
        Long({"cont-value", 0, {{"x = ", 0}, {"abc \\\n", 1}, {"end\n", 0}}}),
        Long({"cont-value-bare",
              0,
              {{"x = a \\\n", 0}, {"\\\n", 1}, {"end\n", 0}}}),
        Long({"cont-value-blank",
              0,
              {{"x = a \\\n", 0}, {" \\\n", 1}, {"\n", 0}}}),
        Long({"cont-values-short", 0, {{"x = a \\\n b \\\n c\n", 1}}}),
        Long({"cont-name", 0, {{"ab \\\n", 1}, {"= v\n", 0}}}),
        Long({"cont-header", 0, {{"[", 0}, {"ab \\\n", 1}, {"]\n", 0}}}),
        // One value on one line.
        Long({"long-line",
              0,
              {{"[s]\nk = ", 0}, {"vvvvvvvvvvvvvvvv", 1}, {"\n", 0}}}),
        // Comments.
        {"comment-long", 0, {{"#", 0}, {"comment ", 1}, {"\n", 0}}},
        {"comments", 0, {{"# comment\n", 1}}},
        {"comments-short", 0, {{";\n", 1}}},
        // Carriage returns.
        {"cr-run", 0, {{"\r", 1}}},
        {"cr-lines", 0, {{"\r\n", 1}}},
        {"cr-value", 0, {{"x = a", 0}, {"\r", 1}, {"b\n", 0}}},
        {"cr-name", 0, {{"a", 0}, {"\r", 1}, {"= v\n", 0}}},
        {"crlf-lines", 0, {{"x = v\r\n", 1}}},
        // NUL bytes: where one ends the parse, and where it does not.
        {"nul-run", 0, {{nul, 1}}},
        {"nul-after-lines", 0, {{"a = b\n", 0.5}, {nul, 0}, {"c = d\n", 0.5}}},
        {"nul-names", 0, {{"x" + nul, 1}}},
        {"nul-values", 0, {{"x = " + nul, 1}}},
        {"nul-in-lines", 0, {{"x = a" + nul + "b\n", 1}}},
        // Blanks, with and without newlines.
        {"blank-run", 0, {{" \t", 1}}},
        {"blank-lines", 0, {{" \t \n", 1}}},
        {"blank-name", 0, {{"a", 0}, {" \t", 1}, {"b = v\n", 0}}},
        {"blank-before-eq", 0, {{"x", 0}, {" ", 1}, {"= v\n", 0}}},
        {"blank-value", 0, {{"x = a", 0}, {" \t", 1}, {"b\n", 0}}},
        {"blank-value-end", 0, {{"x = a", 0}, {" \t", 1}, {"\n", 0}}},
        // Backslash runs.
        {"bs-blank-run", 0, {{"\\ ", 1}}},
        {"bs-run", 0, {{"\\", 1}, {"\n", 0}}},
        {"bs-lines", 0, {{"\\\\\\\\\\\\\\\\\n", 1}}},
        {"bs-name", 0, {{"x", 0}, {"\\", 1}, {"= v\n", 0}}},
        {"bs-name-empty-lines", 0, {{"x", 0}, {"\\ ", 0.5}, {"\n", 0.5}}},
        {"bs-header-empty-lines",
         0,
         {{"[x", 0}, {"\\ ", 0.5}, {"\n", 0.5}, {"]\n", 0}}},
        {"bs-value", 0, {{"x = ", 0}, {"\\", 1}, {"\n", 0}}},
        {"bs-value-blanks", 0, {{"x = ", 0}, {"\\ ", 1}, {"\n", 0}}},
        {"bs-value-empty-lines", 0, {{"x = a", 0}, {" \\", 0.5}, {"\n", 0.5}}},
        // A run of backslashes, then a newline for each of them.
        {"bs-run-empty-lines", 0, {{"\\", 0.5}, {"\n", 0.5}}},
        {"bs-name-run-empty-lines", 0, {{"x", 0}, {"\\", 0.5}, {"\n", 0.5}}},
        {"bs-value-run-empty-lines",
         0,
         {{"x = a", 0}, {"\\", 0.5}, {"\n", 0.5}}},
    };
}

// The same shapes with double-byte characters: `lead` begins one in the
// code page, and so may the byte after it, which the character takes
// whatever it is (a backslash, a blank or another lead byte).
std::vector<Family> DoubleByteFamilies(int cp, const std::string &lead) {
    const std::string p = "cp" + std::to_string(cp) + "-";
    const std::string L = lead, LL = lead + lead;
    return {
        {p + "lead-value", cp, {{"x = ", 0}, {L, 1}, {"\n", 0}}},
        // Two lead bytes make a character: the backslash stands alone and
        // continues the value. With three the backslash is the second byte
        // of a character, and every line is a line of its own.
        Long({p + "lead2-bs-lines",
              cp,
              {{"x = ", 0}, {LL + "\\\n", 1}, {"end\n", 0}}}),
        {p + "lead3-bs-lines", cp, {{"x = ", 0}, {LL + L + "\\\n", 1}}},
        Long({p + "lead-run-bs-lines",
              cp,
              {{"x = ", 0}, {LL, 0.5}, {"\\\n", 0.5}, {"end\n", 0}}}),
        Long({p + "lead-run-odd-bs-lines",
              cp,
              {{"x = " + L, 0}, {LL, 0.5}, {"\\\n", 0.5}, {"end\n", 0}}}),
        {p + "lead-run-bs-run",
         cp,
         {{"x = ", 0}, {L, 0.5}, {"\\", 0.5}, {"\n", 0}}},
        Long({p + "lead-blank-cont",
              cp,
              {{"x = ", 0}, {L + " \\\n", 1}, {"end\n", 0}}}),
        Long({p + "trail-bs-cont",
              cp,
              {{"x = ", 0}, {L + "\\\\\n", 1}, {"end\n", 0}}}),
        Long({p + "mixed-cont",
              cp,
              {{"x = ", 0},
               {"ab" + L + "\x40" + L + "\\ \\\n", 1},
               {"end\n", 0}}}),
        Long({p + "cont-values-short",
              cp,
              {{"x = a" + L + "\x40 \\\n b" + L + "\\\\\n c\n", 1}}}),
        Long({p + "cont-name", cp, {{L + "\x40 \\\n", 1}, {"= v\n", 0}}}),
        Long({p + "cont-header",
              cp,
              {{"[", 0}, {L + "\x40 \\\n", 1}, {"]\n", 0}}}),
        {p + "bs-name-empty-lines",
         cp,
         {{"x" + L + "\x40", 0}, {"\\ ", 0.5}, {"\n", 0.5}, {"= v\n", 0}}},
        {p + "bs-value-empty-lines",
         cp,
         {{"x = a" + L + "\x40", 0}, {" \\", 0.5}, {"\n", 0.5}}},
        {p + "bs-value-run-empty-lines",
         cp,
         {{"x = a" + L + "\x40", 0}, {"\\", 0.5}, {"\n", 0.5}}},
        {p + "lead-run-bs-run-empty-lines",
         cp,
         {{"x = ", 0}, {LL, 1}, {"\\", 1}, {"\n", 1}}},
    };
}

std::vector<Family> AllFamilies() {
    std::vector<Family> all = SingleByteFamilies();
    all.push_back({"typical", 0, {}, Typical});
    for (const Family &f : DoubleByteFamilies(932, "\x81"))
        all.push_back(f);
    for (const Family &f : DoubleByteFamilies(936, "\xB0"))
        all.push_back(f);
    return all;
}

std::string Generate(const Family &f, size_t bytes) {
    if (f.make != nullptr)
        return f.make(bytes);
    size_t once = 0;
    double shares = 0;
    for (const Piece &p : f.pieces) {
        if (p.share == 0)
            once += p.text.size();
        shares += p.share;
    }
    const size_t fill = bytes > once ? bytes - once : 0;
    std::string out;
    out.reserve(bytes);
    for (const Piece &p : f.pieces) {
        if (p.share == 0) {
            out += p.text;
            continue;
        }
        const size_t want =
            static_cast<size_t>(static_cast<double>(fill) * p.share / shares);
        for (size_t n = want / p.text.size(); n > 0; --n)
            out += p.text;
    }
    return out;
}

// ---- The parse --------------------------------------------------------

const std::string *served = nullptr;

// Hands over a copy of the input, as the built-in loader would: a block
// from the library's allocator with a NUL after the bytes.
char *Serve(void *, const char *, size_t *size) {
    char *block = static_cast<char *>(params_malloc(served->size() + 1));
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, served->data(), served->size());
    block[served->size()] = '\0';
    *size = served->size();
    return block;
}

long calls = 0, messages = 0;
int Section(char *) {
    ++calls;
    return 1;
}
int Parameter(char *, char *) {
    ++calls;
    return 1;
}
void Drop(void *, int, const char *, const char *, int, const char *) {
    ++messages;
}

// params_parse() with locations: the handlers read the location they are
// given, and every message is taken with its place, as a tool that points
// at lines would; a location that costs more the further into the file it
// is shows here.
size_t where_sum = 0;
int SectionAt(void *, char *, const params_location *where) {
    ++calls;
    where_sum += where->line + where->column + where->lines;
    return 1;
}
int ParameterAt(void *, char *, char *, const params_location *where) {
    ++calls;
    where_sum += where->line + where->column + where->lines +
                 where->value_line + where->value_column;
    return 1;
}
void MessageAt(void *, const params_message *m) {
    ++messages;
    where_sum += m->line + m->column;
}

enum class Call { kPmProcess, kLocations, kDocument };

const char *const kCallNames[] = {"pm_process", "locations", "document"};

const char *CallName(Call call) { return kCallNames[static_cast<int>(call)]; }

// What a program that reads its whole configuration does: every section,
// every name in it, the value that counts. A file that does not parse is
// no document: its figures would time the error.
void LoadAndGetEvery() {
    params::load_options o;
    o.follow_includes = false;
    try {
        const params::document d = params::document::load("scaling.conf", o);
        for (const std::string &section : d.sections())
            for (const std::string &name : d.names(section))
                calls += d.get<std::string>(section, name).has_value();
    } catch (const params::parse_error &e) {
        std::fprintf(stderr, "scaling: %s\n", e.what());
        std::exit(2);
    }
}

double TimeParse(const std::string &input, Call call) {
    served = &input;
    params_options o{};
    o.on_section = SectionAt;
    o.on_parameter = ParameterAt;
    o.on_message = MessageAt;
    o.path = "scaling.conf";
    o.locations = 1;
    // The sizes take turns, so the blocks the allocator kept from the last
    // parse are another size's: each parse starts with none kept, and the
    // ratios time the parse, not which size came before it.
    params_release_memory();
    const auto start = std::chrono::steady_clock::now();
    if (call == Call::kPmProcess)
        pm_process("scaling.conf", Section, Parameter);
    else if (call == Call::kLocations)
        params_parse(&o, nullptr);
    else
        LoadAndGetEvery();
    const auto stop = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(stop - start).count();
}

const Family *Find(const std::vector<Family> &all, const char *name) {
    for (const Family &f : all)
        if (f.name == name)
            return &f;
    std::fprintf(stderr, "scaling: no family %s (see --list)\n", name);
    return nullptr;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 != 0 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The table's columns: the time at each size, the ratio of each doubling,
// their median, ns per byte and the handlers' calls at the largest size.
// Rows with fewer doublings than the header leave a "-" in the columns
// they do not fill.
int Columns(int doublings) { return std::max(doublings, kLongDoublings); }

void PrintHeader(int doublings) {
    std::printf("%-34s %-10s %5s", "family", "call", "cp");
    for (int s = 0; s <= Columns(doublings); ++s)
        std::printf(" %9s", (s == 0 ? "n"s : std::to_string(1 << s) + "n")
                                .append(" ms")
                                .c_str());
    std::printf(" ");
    for (int s = 1; s <= Columns(doublings); ++s)
        std::printf(" %5s", ("x" + std::to_string(1 << s)).c_str());
    std::printf("  %6s  %6s %9s  %s\n", "median", "ns/B", "calls", "verdict");
}

void PrintRow(const Family &f, Call call, const std::vector<double> &t,
              const std::vector<double> &ratios, double median,
              double ns_per_byte, long calls_at_largest, bool linear) {
    const int doublings = static_cast<int>(ratios.size());
    std::printf("%-34s %-10s %5d", f.name.c_str(), CallName(call), f.codepage);
    for (int s = 0; s <= Columns(doublings); ++s)
        if (s <= doublings)
            std::printf(" %9.3f", t[s] * 1e3);
        else
            std::printf(" %9s", "-");
    std::printf(" ");
    for (int s = 1; s <= Columns(doublings); ++s)
        if (s <= doublings)
            std::printf(" %5.2f", ratios[s - 1]);
        else
            std::printf(" %5s", "-");
    std::printf("  %6.2f  %6.2f %9ld  %s\n", median, ns_per_byte,
                calls_at_largest, linear ? "ok" : "SUPER-LINEAR");
}

int Measure(const Family &f, size_t base, int runs, double limit, Call call,
            int doublings) {
    const int sizes = doublings + 1;
    std::vector<std::string> inputs;
    for (int s = 0; s < sizes; ++s)
        inputs.push_back(Generate(f, base << s));
    params_set_codepage(f.codepage);
    DEBUGLEVEL_CLASS[0] = 0;
    params_set_log_sink(Drop, nullptr);
    params_set_file_loader(Serve, nullptr);

    std::vector<std::vector<double>> times(sizes);
    for (int s = 0; s < sizes; ++s) // a parse of each before any is timed
        TimeParse(inputs[s], call);
    long calls_at_largest = 0;
    for (int r = 0; r < runs; ++r)
        for (int s = 0; s < sizes; ++s) {
            calls = 0;
            times[s].push_back(TimeParse(inputs[s], call));
            if (s == sizes - 1)
                calls_at_largest = calls;
        }
    std::vector<double> t, ratios;
    for (int s = 0; s < sizes; ++s)
        t.push_back(Median(times[s]));
    for (int s = 1; s < sizes; ++s)
        ratios.push_back(t[s] / t[s - 1]);
    const double median = Median(ratios);
    const bool linear = median <= limit;
    PrintRow(f, call, t, ratios, median,
             t.back() * 1e9 / static_cast<double>(inputs.back().size()),
             calls_at_largest, linear);
    return linear ? 0 : 1;
}

// FAMILY BYTES RUNS LIMIT [CALL [DOUBLINGS]]: one row, or 2 for arguments
// that make none. The document call, which the continued values' shapes do
// not reach, goes as far as the longest families.
int MeasureFromArguments(const std::vector<Family> &all, int argc,
                         char **argv) {
    const Family *f = Find(all, argv[1]);
    const size_t base = std::strtoul(argv[2], nullptr, 0);
    const int runs = std::atoi(argv[3]);
    const double limit = std::atof(argv[4]);
    int known = 0;
    if (argc >= 6)
        while (known < 3 && std::strcmp(argv[5], kCallNames[known]) != 0)
            ++known;
    const Call call = static_cast<Call>(known);
    if (f == nullptr || base == 0 || runs < 1 || limit <= 0 || known == 3)
        return 2;
    int doublings = argc == 7 ? std::atoi(argv[6]) : 0;
    if (doublings == 0)
        doublings = call == Call::kDocument ? kLongDoublings : f->doublings;
    if (doublings < 1 || doublings > 10)
        return 2;
    return Measure(*f, base, runs, limit, call, doublings);
}

} // namespace

int main(int argc, char **argv) {
    const std::vector<Family> all = AllFamilies();
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const Family &f : all)
            std::printf("%s %d\n", f.name.c_str(), f.codepage);
        return 0;
    }
    if (argc == 5 && std::strcmp(argv[1], "--write") == 0) {
        const Family *f = Find(all, argv[2]);
        if (f == nullptr)
            return 2;
        const std::string bytes =
            Generate(*f, std::strtoul(argv[3], nullptr, 0));
        FILE *out = std::fopen(argv[4], "wb");
        if (out == nullptr ||
            std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
            std::fclose(out) != 0) {
            std::perror(argv[4]);
            return 2;
        }
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--header") == 0) {
        PrintHeader(std::atoi(argv[2]));
        return 0;
    }
    if (argc >= 5 && argc <= 7)
        return MeasureFromArguments(all, argc, argv);
    std::fprintf(stderr, "usage: scaling --list | --header DOUBLINGS"
                         " | FAMILY BYTES RUNS LIMIT"
                         " [pm_process|locations|document [DOUBLINGS]]"
                         " | --write FAMILY BYTES FILE\n");
    return 2;
}
