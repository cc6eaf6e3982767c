// SPDX-License-Identifier: MIT
// Checks on the items that a file delivered, as every consumer sees them,
// made as the items come: what is kept of each is its name (once) and its
// place, never the item.
#include <cstring>
#include <deque>
#include <functional>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lint/checks.h"
#include "lint/text_util.h"
#include "params/defaults.h"

namespace params {
namespace lint_engine {

namespace {

// The parameter that names a further file: no setting, so it may come more
// than once, and before any header, where it brings in settings of its own.
constexpr std::string_view kIncludeName = PARAMS_DEFAULT_INCLUDE_NAME;

bool AfterHeader(const recorded_item &item) {
    return item.section != std::string::npos;
}

bool IsSetting(const recorded_item &item) {
    return item.kind == item_kind::parameter && item.name != kIncludeName;
}

// Where an item stands in its file.
struct Spot {
    std::size_t line = 0;
    std::size_t column = 0;
};

Spot SpotOf(const recorded_item &item) {
    return Spot{item.where.line, item.where.column};
}

// A name kept once, in the names' arena: its length (seven bits a byte,
// the last byte's top bit clear), then its bytes, so that a table's key
// holds one pointer for it.
class KeptName {
  public:
    explicit KeptName(const char *at) : at_(at) {}
    std::string_view View() const {
        std::size_t length = 0;
        const char *p = at_;
        for (int shift = 0;; shift += 7) {
            const auto byte = static_cast<unsigned char>(*p++);
            length |= static_cast<std::size_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0)
                break;
        }
        return std::string_view(p, length);
    }

    // How many bytes `name` takes as a kept name.
    static std::size_t Size(std::string_view name) {
        std::size_t bytes = 1;
        for (std::size_t n = name.size(); n >= 0x80; n >>= 7)
            ++bytes;
        return bytes + name.size();
    }

    // Writes `name` as a kept name to `out`, which has Size(name) bytes.
    static void Write(std::string_view name, char *out) {
        std::size_t n = name.size();
        for (; n >= 0x80; n >>= 7)
            *out++ = static_cast<char>((n & 0x7F) | 0x80);
        *out++ = static_cast<char>(n);
        if (!name.empty())
            std::memcpy(out, name.data(), name.size());
    }

  private:
    const char *at_;
};

// A kept name's hash and equality, by its bytes: a section's table is
// small and looked at again and again, so hashing again costs less than a
// hash kept in each node.
struct KeptNameHash {
    std::size_t operator()(const KeptName &k) const noexcept {
        return std::hash<std::string_view>{}(k.View());
    }
};
struct KeptNameEqual {
    bool operator()(const KeptName &a, const KeptName &b) const {
        return a.View() == b.View();
    }
};

// The last setting of a name in a section: the value a reader keeps, its
// place and whether it came after a header.
class LastSetting {
  public:
    LastSetting(const recorded_item &item)
        : line_(item.where.line),
          column_(item.where.column | (AfterHeader(item) ? kAfterHeader : 0)) {}
    Spot At() const { return Spot{line_, column_ & ~kAfterHeader}; }
    bool AfterAHeader() const { return (column_ & kAfterHeader) != 0; }

  private:
    static constexpr std::size_t kAfterHeader = ~(~std::size_t{0} >> 1);
    std::size_t line_;
    std::size_t column_; // the top bit: after a header
};

// The names set under one section name (all the headers of a section
// share it; the parameters before any header are under ""), each with its
// last setting: one small table a section, so that the table of the
// section at hand stays in the cache.
using Names =
    std::pmr::unordered_map<KeptName, LastSetting, KeptNameHash, KeptNameEqual>;

// A section name of the file: its first header here (line 0: none yet,
// only parameters under it, such as an include's under the including
// file's header), and its names, once it has any.
struct SectionEntry {
    Spot first_header;
    Names *names = nullptr;
};

// An earlier setting of a name that a later one overrides.
struct Overridden {
    Spot at;
    const std::string_view *section;
    const Names::value_type *winner; // its name and last setting
};

// The tables' memory: nodes one after the other in an arena, without a
// header or a size class each, freed at once; anything larger (a table's
// buckets, which are replaced as it grows) from the heap, given back.
class NodeArena : public std::pmr::memory_resource {
  private:
    static constexpr std::size_t kLargestNode = 256;

    void *do_allocate(std::size_t bytes, std::size_t align) override {
        return bytes <= kLargestNode
                   ? arena_.allocate(bytes, align)
                   : std::pmr::new_delete_resource()->allocate(bytes, align);
    }
    void do_deallocate(void *p, std::size_t bytes, std::size_t align) override {
        if (bytes > kLargestNode)
            std::pmr::new_delete_resource()->deallocate(p, bytes, align);
    }
    bool do_is_equal(const memory_resource &o) const noexcept override {
        return this == &o;
    }

    std::pmr::monotonic_buffer_resource arena_;
};

} // namespace

struct ItemChecks::State {
    // The names (of sections and parameters) as kept, one after the other
    // and freed at once.
    std::pmr::monotonic_buffer_resource names;
    NodeArena nodes;
    std::pmr::unordered_map<std::string_view, SectionEntry> sections{&nodes};
    std::deque<Names> tables; // a deque keeps them in place
    std::string probe;        // a name being looked up, as a kept one
    // The section that parameters came under last: parameters come in
    // runs under one header, so a section's name is looked up once a
    // header rather than once a parameter.
    std::optional<std::size_t> last_header; // npos: before any header
    std::pair<const std::string_view, SectionEntry> *last_section = nullptr;
    std::vector<Overridden> overridden; // in file order

    std::string_view Keep(std::string_view s) {
        if (s.empty())
            return {};
        char *copy = static_cast<char *>(names.allocate(s.size(), 1));
        std::memcpy(copy, s.data(), s.size());
        return std::string_view(copy, s.size());
    }

    KeptName KeepName(std::string_view s) {
        char *at = static_cast<char *>(
            names.allocate(KeptName::Size(s), alignof(char)));
        KeptName::Write(s, at);
        return KeptName(at);
    }

    KeptName Probe(std::string_view s) {
        probe.resize(KeptName::Size(s));
        KeptName::Write(s, probe.data());
        return KeptName(probe.data());
    }

    std::pair<const std::string_view, SectionEntry> &
    Section(std::string_view name) {
        auto it = sections.find(name);
        if (it == sections.end())
            it = sections.emplace(Keep(name), SectionEntry{}).first;
        return *it;
    }

    std::pair<const std::string_view, SectionEntry> &
    SectionOf(const FileView &file, const recorded_item &parameter,
              std::size_t header) {
        const std::size_t under =
            AfterHeader(parameter) ? header : std::string::npos;
        if (!last_header || under != *last_header) {
            last_header = under;
            last_section = &Section(file.now.section_of(parameter));
        }
        if (last_section->second.names == nullptr)
            last_section->second.names = &tables.emplace_back(&nodes);
        return *last_section;
    }
};

ItemChecks::ItemChecks() : state_(std::make_unique<State>()) {}
ItemChecks::~ItemChecks() = default;

void ItemChecks::Check(const FileView &file, const recorded_item &item,
                       std::size_t header, ItemFindings *out) {
    State &s = *state_;
    if (item.kind == item_kind::section) {
        // A section repeated in this file: both headers are read as one.
        Spot &first = s.Section(item.name).second.first_header;
        if (first.line == 0) {
            first = SpotOf(item);
            return;
        }
        const Spot earlier = first;
        Add(&out->sections, RuleId::kDuplicateSection,
            file.At(item.where.line, item.where.column),
            "section " + Quote(item.name) +
                " already has a header in this file, at line " +
                Decimal(earlier.line) + "; both are read as one section",
            Related{file.At(earlier.line, earlier.column), "the first header"});
        return;
    }
    if (!IsSetting(item))
        return;
    if (!AfterHeader(item))
        Add(&out->before_header, RuleId::kParameterBeforeHeader,
            file.At(item.where.line, item.where.column),
            "parameter " + Quote(item.name) +
                " comes before any section header");
    // A name set more than once in a section, across all the headers of
    // that section in the file: each earlier setting is reported at the
    // end, against the last.
    auto &[section, entry] = s.SectionOf(file, item, header);
    Names &names = *entry.names;
    const auto found = names.find(s.Probe(item.name));
    if (found == names.end()) {
        names.emplace(s.KeepName(item.name), LastSetting(item));
        return;
    }
    s.overridden.push_back(Overridden{found->second.At(), &section, &*found});
    found->second = LastSetting(item);
}

void ItemChecks::Finish(const FileView &file, ItemFindings *out) {
    const State &s = *state_;
    for (const Overridden &o : s.overridden) {
        const auto &[name, winner] = *o.winner;
        const Spot at = winner.At();
        const std::string phrase = winner.AfterAHeader()
                                       ? "in section " + Quote(*o.section)
                                       : "before any section header";
        Add(&out->names, RuleId::kDuplicateName,
            file.At(o.at.line, o.at.column),
            Quote(name.View()) + " is set again " + phrase + " at line " +
                Decimal(at.line) + "; that value overrides this one",
            Related{file.At(at.line, at.column), "the value that wins"});
    }
    state_ = std::make_unique<State>();
}

} // namespace lint_engine
} // namespace params
