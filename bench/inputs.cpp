// SPDX-License-Identifier: MIT
#include "inputs.h"

#include <cstdio>

namespace params_bench {

namespace {

// Builds configuration texts in memory from a seeded generator and these word tables. Typical
// writes a header and then whole sections until the requested size is reached, and the many-file
// and include sets are made of its output under different seeds; the long-line and continued texts
// hold a single pair each. Every draw advances the shared Rng, so adding or removing a draw, or
// resizing a table, changes the text that follows it.
const char *const kKeys[] = {
    "path",
    "comment",
    "valid users",
    "invalid users",
    "read only",
    "writable",
    "browseable",
    "guest ok",
    "create mask",
    "directory mask",
    "force user",
    "force group",
    "hosts allow",
    "hosts deny",
    "max connections",
    "log level",
    "log file",
    "max log size",
    "socket options",
    "dead time",
    "keepalive",
    "printable",
    "print command",
    "lpq command",
    "admin users",
    "write list",
    "read list",
    "veto files",
    "hide files",
    "hide dot files",
    "case sensitive",
    "preserve case",
    "default case",
    "mangled names",
    "oplocks",
    "level2 oplocks",
    "strict locking",
    "locking",
    "blocking locks",
    "share modes",
    "inherit acls",
    "inherit owner",
    "map archive",
    "map hidden",
    "map system",
    "store dos attributes",
    "vfs objects",
    "msdfs root",
    "root preexec",
    "root postexec",
    "preexec",
    "postexec",
    "volume",
    "fstype",
    "wide links",
    "follow symlinks",
    "csc policy",
    "aio read size",
    "aio write size",
    "write cache size",
    "block size",
    "strict sync",
    "sync always",
    "use sendfile",
};
constexpr std::size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

const char *const kWords[] = {
    "alpha", "bravo",  "charlie", "delta", "echo",   "foxtrot", "golf",
    "hotel", "india",  "juliet",  "kilo",  "lima",   "mike",    "november",
    "oscar", "papa",   "quebec",  "romeo", "sierra", "tango",   "uniform",
    "data",  "backup", "archive", "team",  "public", "private", "shared",
    "users", "media",  "scratch", "build", "logs",   "spool",   "home",
};
constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];

const char *Word(Rng &rng) { return kWords[rng.Next() % kWordCount]; }

std::string Number(Rng &rng, std::size_t lo, std::size_t hi) {
    return std::to_string(rng.Range(lo, hi));
}

// A value of one of the shapes a server configuration holds: paths,
// numbers, yes/no, octal masks, user lists, address lists, free text.
std::string Value(Rng &rng) {
    std::string v;
    switch (rng.Next() % 8) {
    case 0:
        v = "/srv";
        // Appends one to four components, as in "/srv/data/logs".
        for (std::size_t n = rng.Range(1, 4); n > 0; --n)
            v += std::string("/") + Word(rng);
        break;
    case 1:
        v = Number(rng, 0, 100000);
        break;
    case 2:
        v = rng.Chance(50) ? "yes" : "no";
        break;
    case 3:
        v = "0" + Number(rng, 600, 777);
        break;
    case 4:
        for (std::size_t n = rng.Range(1, 6); n > 0; --n) {
            // Words are never empty, so v is empty only on the first pass and the separator falls
            // between items.
            if (!v.empty())
                v += ", ";
            v += std::string(rng.Chance(20) ? "@" : "") + Word(rng) +
                 Number(rng, 1, 99);
        }
        break;
    case 5:
        for (std::size_t n = rng.Range(1, 5); n > 0; --n) {
            if (!v.empty())
                v += ' ';
            v += "10." + Number(rng, 0, 255) + "." + Number(rng, 0, 255) +
                 ".0/24";
        }
        break;
    // Remainders 6 and 7 both land here, so free text has two of the eight outcomes. This is also
    // the longest shape: 14 words of 8 letters and 13 blanks make 125 bytes, and with a 4-byte
    // indent, a 20-byte key and " = " the line has 152, within the 200 bytes the header promises.
    // Recheck that sum when raising a bound or adding longer words.
    default:
        for (std::size_t n = rng.Range(2, 14); n > 0; --n) {
            if (!v.empty())
                v += ' ';
            v += Word(rng);
        }
        break;
    }
    return v;
}

// The tail of a continued value: option=setting pairs, so that a peer
// without backslash continuation still reads the line as a pair.
std::string OptionList(Rng &rng) {
    std::string v;
    for (std::size_t n = rng.Range(2, 5); n > 0; --n) {
        if (!v.empty())
            v += ' ';
        v += std::string(Word(rng)) + "=" + Word(rng);
    }
    return v;
}

void Header(Rng &rng, std::string &out) {
    out += "# Server configuration\n#\n";
    for (std::size_t n = rng.Range(3, 8); n > 0; --n) {
        out += "# ";
        for (std::size_t w = rng.Range(4, 12); w > 0; --w)
            out += std::string(Word(rng)) + " ";
        out += "\n";
    }
    out += "\n";
}

void Section(Rng &rng, std::size_t index, std::string &out) {
    const char *indents[] = {"", "", "", "\t", "    "};
    // Drawn once per section, so its parameters share one indent; three of the five entries are
    // empty. Section headers and comments stay at the left margin.
    const char *indent = indents[rng.Next() % 5];

    out += "[";
    // The index keeps names unique even when a word is drawn again, as in "data-3" and "data-7".
    out += index == 0 ? std::string("global")
                      : std::string(Word(rng)) + "-" + std::to_string(index);
    out += "]\n";

    // A random subset of the keys, so that each appears at most once.
    bool used[kKeyCount] = {};
    for (std::size_t n = rng.Range(10, 40); n > 0; --n) {
        std::size_t k = rng.Next() % kKeyCount;
        // A key already taken moves on to the next free one, wrapping from 63 to 0. The search
        // ends only because a section asks for at most 40 of the 64 keys; a bound above the
        // table's size would loop forever.
        while (used[k])
            k = (k + 1) % kKeyCount;
        used[k] = true;

        if (rng.Chance(6)) {
            out += "# ";
            for (std::size_t w = rng.Range(2, 10); w > 0; --w)
                out += std::string(Word(rng)) + " ";
            out += "\n";
        }
        if (rng.Chance(3))
            out += "\n";

        out += indent;
        out += kKeys[k];
        out += " = ";
        if (rng.Chance(2)) {
            out += OptionList(rng);
            // One or two further lines follow the first. Each break is a blank, a backslash and a
            // newline, then eight blanks.
            for (std::size_t lines = rng.Range(1, 2); lines > 0; --lines) {
                out += " \\\n        ";
                out += OptionList(rng);
            }
        } else {
            out += Value(rng);
        }
        out += "\n";
    }
    out += "\n";
}

} // namespace

std::string Typical(std::size_t bytes, std::uint64_t seed) {
    Rng rng(seed);
    std::string out;
    out.reserve(bytes + 4096);
    Header(rng, out);
    // The size is tested before each section, so the last one is written whole and the text may
    // run past bytes. The extra 4096 reserved above is room for that overrun.
    for (std::size_t index = 0; out.size() < bytes; ++index)
        Section(rng, index, out);
    return out;
}

std::string LongLine(std::size_t value_bytes, std::uint64_t seed) {
    Rng rng(seed);
    std::string out = "[long]\nvalue = ";
    out.reserve(out.size() + value_bytes + 16);
    // Marks where the value begins, so that the section header and "value = " do not count towards
    // value_bytes.
    const std::size_t start = out.size();
    while (out.size() - start < value_bytes) {
        if (out.size() > start)
            out += ' ';
        out += Word(rng);
    }
    // The loop can overshoot by part of a word, which is cut here. For 6 bytes, "alpha" is too
    // short, "alpha bravo" is too long, and the cut leaves "alpha ".
    out.resize(start + value_bytes);
    // A cut just after a separator would end the value in a blank, which a parser that trims
    // values would drop. Replacing it keeps the length: "alpha " becomes "alphax".
    if (out.back() == ' ')
        out.back() = 'x';
    out += "\n";
    return out;
}

std::string Continued(int lines, std::uint64_t seed) {
    Rng rng(seed);
    std::string out = "[continued]\ntext = ";
    for (int line = 0; line < lines; ++line) {
        for (std::size_t n = rng.Range(3, 9); n > 0; --n) {
            if (rng.Chance(30)) {
                // A two-byte character; its second byte may be 0x5C.
                const unsigned char lead = static_cast<unsigned char>(
                    rng.Chance(70) ? rng.Range(0x81, 0x9F)
                                   : rng.Range(0xE0, 0xFC));
                // The range stays within printable ASCII and includes the backslash. A word always
                // follows the pair, so such a backslash never stands at the end of a line.
                const unsigned char trail =
                    static_cast<unsigned char>(rng.Range(0x40, 0x7E));
                out += static_cast<char>(lead);
                out += static_cast<char>(trail);
            }
            out += Word(rng);
            out += ' ';
        }
        out += Word(rng); // the line ends in ASCII, never in a lead byte
        // Each line but the last ends in a continuation: with three lines, the first two get the
        // backslash and the third a plain newline.
        out += line + 1 < lines ? " \\\n  " : "\n";
    }
    return out;
}

// Each file has its own seed, so contents differ but can be reproduced singly: file i is
// Typical(1500, seed + i). The 1500 is a minimum, as Typical finishes its last section.
std::vector<std::string> ManySmall(int count, std::uint64_t seed) {
    std::vector<std::string> files;
    files.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        files.push_back(Typical(1500, seed + static_cast<std::uint64_t>(i)));
    return files;
}

FileSet Nested(int parts, std::size_t part_bytes, std::uint64_t seed) {
    FileSet set;
    std::string main = "# includes\n[main]\n";
    set.names.push_back("nested-main.conf");
    // Holds entry 0 for the main file, whose text is complete only after the loop, so that names
    // and texts stay aligned by index.
    set.texts.emplace_back();
    for (int i = 0; i < parts; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "nested-part%02d.conf", i);
        main += std::string("include = ") + name + "\n";
        set.names.push_back(name);
        // The offset of 1000 keeps these seeds apart from those ManySmall uses for up to 1000
        // files with the same seed.
        set.texts.push_back(
            Typical(part_bytes, seed + 1000 + static_cast<std::uint64_t>(i)));
    }
    set.texts[0] = main;
    return set;
}

} // namespace params_bench
