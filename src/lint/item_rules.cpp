// SPDX-License-Identifier: MIT
// Checks on the items that a file delivered, as every consumer sees them,
// made as the items come: what is kept of each is its name (each distinct
// name once) and its place, never the item.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <memory_resource>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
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

// A name as the file's checks keep it: each distinct name once, so that
// two names are the same name when they are the same pointer.
using Name = const std::string_view *;

// The last setting of a name in a section: the value a reader keeps, its
// place and whether it came after a header.
class LastSetting {
  public:
    LastSetting() = default;
    explicit LastSetting(const recorded_item &item)
        : line_(item.where.line),
          column_(item.where.column | (AfterHeader(item) ? kAfterHeader : 0)) {}
    Spot At() const { return Spot{line_, column_ & ~kAfterHeader}; }
    bool AfterAHeader() const { return (column_ & kAfterHeader) != 0; }

  private:
    static constexpr std::size_t kAfterHeader = ~(~std::size_t{0} >> 1);
    std::size_t line_ = 0;
    std::size_t column_ = 0; // the top bit: after a header
};

struct Setting {
    Name name;
    LastSetting last;
};

// The checks' memory: what lasts as long as the file's checks (the names,
// the runs of settings, the tables' nodes) one after the other in blocks,
// without a header or a size class each, freed at once; a table's
// buckets, which are replaced as it grows, from the heap and given back.
class NodeArena : public std::pmr::memory_resource {
  public:
    // Room that lasts until the arena goes, whatever its size.
    void *Lasting(std::size_t bytes, std::size_t align) {
        std::size_t pad = Padding(align);
        if (bytes + pad > left_) {
            // Blocks grow with the file, from a few KiB to 1 MiB, and a
            // larger piece gets a block of its own size.
            next_block_ = std::min(next_block_ * 2, kLargestBlock);
            const std::size_t size = std::max(bytes + align, next_block_);
            blocks_.emplace_back(new char[size]);
            at_ = blocks_.back().get();
            left_ = size;
            pad = Padding(align);
        }
        char *p = at_ + pad;
        at_ += pad + bytes;
        left_ -= pad + bytes;
        return p;
    }

  private:
    static constexpr std::size_t kLargestNode = 256;
    static constexpr std::size_t kLargestBlock = std::size_t{1} << 20;

    std::size_t Padding(std::size_t align) const {
        const auto at = reinterpret_cast<std::uintptr_t>(at_);
        return (align - at % align) % align;
    }

    void *do_allocate(std::size_t bytes, std::size_t align) override {
        return bytes <= kLargestNode
                   ? Lasting(bytes, align)
                   : ::operator new(bytes, std::align_val_t(align));
    }
    void do_deallocate(void *p, std::size_t bytes, std::size_t align) override {
        if (bytes > kLargestNode)
            ::operator delete(p, std::align_val_t(align));
    }
    bool do_is_equal(const memory_resource &o) const noexcept override {
        return this == &o;
    }

    std::vector<std::unique_ptr<char[]>> blocks_;
    char *at_ = nullptr;
    std::size_t left_ = 0;
    std::size_t next_block_ = std::size_t{2} << 10;
};

// The settings of a section name, in runs: the parameters under one
// header are kept in a run of their own, as many as they are, once the
// header's parameters end (or a run is full). A section of a few names
// is looked through; one of many gets an index.
class SectionSettings {
  public:
    static constexpr std::size_t kLookedThrough = 32;

    // A run of settings, in the arena, the settings right after it.
    struct Run {
        Run *next;
        std::size_t count;
        Setting *Settings() { return reinterpret_cast<Setting *>(this + 1); }
    };

    Setting *Find(Name name) const {
        if (index_ != nullptr) {
            const auto it = index_->find(name);
            return it == index_->end() ? nullptr : it->second;
        }
        for (Run *r = runs_; r != nullptr; r = r->next)
            for (std::size_t i = 0; i < r->count; ++i)
                if (r->Settings()[i].name == name)
                    return &r->Settings()[i];
        return nullptr;
    }

    // Keeps `settings` as a run.
    void Add(NodeArena *arena, const std::vector<Setting> &settings) {
        if (settings.empty())
            return;
        void *room = arena->Lasting(
            sizeof(Run) + settings.size() * sizeof(Setting), alignof(Run));
        Run *run = new (room) Run{runs_, settings.size()};
        for (std::size_t i = 0; i < settings.size(); ++i)
            new (&run->Settings()[i]) Setting(settings[i]);
        runs_ = run;
        count_ += settings.size();
        if (index_ == nullptr && count_ > kLookedThrough) {
            index_ = std::make_unique<Index>();
            for (Run *r = runs_; r != nullptr; r = r->next)
                AddToIndex(r);
        } else if (index_ != nullptr) {
            AddToIndex(run);
        }
    }

  private:
    using Index = std::unordered_map<Name, Setting *>;

    void AddToIndex(Run *r) {
        for (std::size_t i = 0; i < r->count; ++i)
            index_->emplace(r->Settings()[i].name, &r->Settings()[i]);
    }

    Run *runs_ = nullptr; // the newest first
    std::size_t count_ = 0;
    std::unique_ptr<Index> index_;
};

// A section name of the file: its name (its bytes in the arena), its first
// header here (line 0: none yet, only parameters under it, such as an
// include's under the including file's header), and the names set under
// it (all the headers of a section share them; the parameters before any
// header are under ""), kept apart from the entry, since most sections of
// a large file of headers have none.
struct SectionEntry {
    std::string_view name;
    Spot first_header;
    std::uint32_t settings = 0; // SectionTable's settings + 1; 0: none yet
};

// The file's section names, each once. A file of nothing but headers has
// millions: each entry is a few words in blocks (std::deque), found through
// an open-addressed table of 32-bit entry numbers, so that a section costs
// some fifty bytes with its name, not a hash node's hundred.
class SectionTable {
  public:
    // The entry of `name`, made (its name kept by `keep`) if it is new.
    template <class Keep>
    SectionEntry &Get(std::string_view name, Keep &&keep) {
        // Up to three quarters full: a file of headers spends more on the
        // slots than on the probes.
        if ((entries_.size() + 1) * 4 > slots_.size() * 3)
            Grow();
        std::size_t at = Hash(name) & (slots_.size() - 1);
        for (; slots_[at] != 0; at = (at + 1) & (slots_.size() - 1)) {
            SectionEntry &e = entries_[slots_[at] - 1];
            if (e.name == name)
                return e;
        }
        SectionEntry &added = entries_.emplace_back();
        added.name = keep(name);
        slots_[at] = static_cast<std::uint32_t>(entries_.size());
        return added;
    }

    // The settings kept under `entry`: none (null) until `Add` gives some.
    SectionSettings *SettingsOf(const SectionEntry &entry) {
        return entry.settings == 0 ? nullptr : &settings_[entry.settings - 1];
    }
    SectionSettings &Add(SectionEntry *entry) {
        if (entry->settings == 0) {
            settings_.emplace_back();
            entry->settings = static_cast<std::uint32_t>(settings_.size());
        }
        return settings_[entry->settings - 1];
    }

  private:
    static std::size_t Hash(std::string_view name) {
        return std::hash<std::string_view>()(name);
    }

    void Grow() {
        std::vector<std::uint32_t> bigger(
            std::max<std::size_t>(slots_.size() * 2, 64), 0);
        for (std::uint32_t n = 1; n <= entries_.size(); ++n) {
            std::size_t at = Hash(entries_[n - 1].name) & (bigger.size() - 1);
            while (bigger[at] != 0)
                at = (at + 1) & (bigger.size() - 1);
            bigger[at] = n;
        }
        slots_.swap(bigger);
    }

    std::deque<SectionEntry> entries_;
    std::deque<SectionSettings> settings_;
    std::vector<std::uint32_t> slots_; // 0: empty; n: entries_[n - 1]
};

// An earlier setting of a name that a later one overrides; the one that
// wins is known at the file's end.
struct Overridden {
    Spot at;
    SectionEntry *section;
    Name name;
};

} // namespace

struct ItemChecks::State {
    NodeArena arena;
    // Every distinct parameter name of the file, its bytes in the arena.
    std::pmr::unordered_set<std::string_view> names{&arena};
    SectionTable sections;
    // The section that parameters came under last, and its run so far:
    // parameters come in runs under one header, so a section's name is
    // looked up once a header rather than once a parameter.
    std::optional<std::size_t> last_header; // npos: before any header
    SectionEntry *last_section = nullptr;
    std::vector<Setting> run;
    std::vector<Overridden> overridden; // in file order

    std::string_view Keep(std::string_view s) {
        if (s.empty())
            return {};
        char *copy = static_cast<char *>(arena.Lasting(s.size(), 1));
        std::memcpy(copy, s.data(), s.size());
        return std::string_view(copy, s.size());
    }

    Name Intern(std::string_view s) {
        auto it = names.find(s);
        if (it == names.end())
            it = names.insert(Keep(s)).first;
        return &*it;
    }

    SectionEntry &Section(std::string_view name) {
        return sections.Get(name,
                            [this](std::string_view s) { return Keep(s); });
    }

    // The run so far, kept with its section.
    void EndRun() {
        if (last_section != nullptr && !run.empty())
            sections.Add(last_section).Add(&arena, run);
        run.clear();
    }

    SectionEntry &SectionOf(const FileView &file,
                            const recorded_item &parameter,
                            std::size_t header) {
        const std::size_t under =
            AfterHeader(parameter) ? header : std::string::npos;
        if (!last_header || under != *last_header) {
            EndRun();
            last_header = under;
            last_section = &Section(file.now.section_of(parameter));
        }
        return *last_section;
    }

    Setting *Find(const SectionEntry &entry, Name name) {
        if (const SectionSettings *kept = sections.SettingsOf(entry))
            if (Setting *found = kept->Find(name))
                return found;
        if (&entry != last_section)
            return nullptr;
        for (Setting &s : run)
            if (s.name == name)
                return &s;
        return nullptr;
    }
};

ItemChecks::ItemChecks() : state_(std::make_unique<State>()) {}
ItemChecks::~ItemChecks() = default;

void ItemChecks::Check(const FileView &file, const recorded_item &item,
                       std::size_t header, ItemFindings *out) {
    State &s = *state_;
    if (item.kind == item_kind::section) {
        // A section repeated in this file: both headers are read as one.
        Spot &first = s.Section(item.name).first_header;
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
    SectionEntry &section = s.SectionOf(file, item, header);
    const Name name = s.Intern(item.name);
    Setting *found = s.Find(section, name);
    if (found == nullptr) {
        if (s.run.size() == SectionSettings::kLookedThrough)
            s.EndRun();
        s.run.push_back(Setting{name, LastSetting(item)});
        return;
    }
    s.overridden.push_back(Overridden{found->last.At(), &section, name});
    found->last = LastSetting(item);
}

void ItemChecks::Finish(const FileView &file, ItemFindings *out) {
    State &s = *state_;
    s.EndRun();
    for (const Overridden &o : s.overridden) {
        const LastSetting &winner = s.Find(*o.section, o.name)->last;
        const Spot at = winner.At();
        const std::string phrase = winner.AfterAHeader()
                                       ? "in section " + Quote(o.section->name)
                                       : "before any section header";
        Add(&out->names, RuleId::kDuplicateName,
            file.At(o.at.line, o.at.column),
            Quote(*o.name) + " is set again " + phrase + " at line " +
                Decimal(at.line) + "; that value overrides this one",
            Related{file.At(at.line, at.column), "the value that wins"});
    }
    state_ = std::make_unique<State>();
}

} // namespace lint_engine
} // namespace params
