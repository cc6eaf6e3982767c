// SPDX-License-Identifier: MIT
// A recording as a JSON instance: an object of sections, each an object of
// names, each value its text, or what the text reads as by the conversion
// rules of convert.hpp where the schema gives the name a type. The
// instance points into the recording and the model: valijson reads it
// through an adapter (instance_adapter.h), and JSON is made of it only
// when asked for.
#include <algorithm>
#include <cmath>

#include "schema_impl.h"

namespace params::schema_detail {
namespace {

const known_name &name_in(const schema::impl &s, const json *section_schema,
                          std::string_view name, name_cache &cache) {
    if (const auto it = cache.by_text.find(name); it != cache.by_text.end())
        return it->second;
    known_name n;
    n.match = section_schema == nullptr
                  ? property_match{std::string(name), nullptr, false}
                  : find_property(s, *section_schema, name);
    n.id =
        cache.ids
            .emplace(match_key(n.match.key, s.case_sensitive), cache.ids.size())
            .first->second;
    n.reading = reading_of(n.match.schema);
    n.deprecated = flag(n.match.schema, "deprecated");
    n.unique = flag(n.match.schema, unique_keyword);
    n.hash = key_hash(n.match.key);
    const std::string_view kept = cache.texts.emplace_back(name);
    return cache.by_text.emplace(kept, std::move(n)).first->second;
}

// The indices of `entries` in the order of their keys (which differ): the
// keys are taken once, beside their indices, so that the sort compares
// them where they stand.
template <class Entry, class Key>
std::vector<std::size_t> sorted_by(const std::vector<Entry> &entries, Key key) {
    using key_type = decltype(key(entries.front()));
    std::vector<std::pair<key_type, std::size_t>> keyed;
    keyed.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        keyed.emplace_back(key(entries[i]), i);
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::size_t> order;
    order.reserve(keyed.size());
    for (const auto &[k, i] : keyed)
        order.push_back(i);
    return order;
}

// One type's reading of the text into `v`; false when the text is not of
// it.
bool read_as(schema_type type, const value_reading &reading,
             std::string_view text, std::deque<std::string> &texts,
             instance_node &v) {
    using kind = instance_node::kind;
    switch (type) {
    case schema_type::integer:
        v.what = kind::integer;
        return detail::read_integer(text, v.integer) ==
               detail::read_fault::none;
    case schema_type::number:
        v.what = kind::number;
        return detail::read_floating(text, v.number) ==
                   detail::read_fault::none &&
               std::isfinite(v.number);
    case schema_type::boolean:
        v.what = kind::boolean;
        return detail::read_boolean(text, v.boolean) ==
               detail::read_fault::none;
    case schema_type::array: {
        v.what = kind::array;
        const value_reading item = reading_of(reading.items);
        for (std::string &each : detail::read_list(text)) {
            texts.push_back(std::move(each));
            v.own_parts().items.push_back(
                read_value(item, texts.back(), texts));
        }
        return true;
    }
    case schema_type::string:
        break;
    }
    v.what = kind::string;
    v.text = text;
    return true;
}

} // namespace

const std::vector<instance_node> &instance_node::items() const {
    static const std::vector<instance_node> none;
    return parts ? parts->items : none;
}

const std::vector<instance_member> &instance_node::members() const {
    static const std::vector<instance_member> none;
    return parts ? parts->members : none;
}

// The object's hash table of its members, made when first asked for (by
// a keyword that looks names up, as `required` does): at most half full,
// so that a look-up of a name it lacks ends soon.
const std::vector<std::uint32_t> &instance_node::slots() const {
    static const std::vector<std::uint32_t> none;
    if (!parts || parts->members.empty())
        return none;
    std::vector<std::uint32_t> &slots = parts->slots;
    if (!slots.empty())
        return slots;
    std::size_t size = 4;
    while (size < 2 * parts->members.size())
        size *= 2;
    slots.assign(size, 0);
    for (std::size_t i = 0; i < parts->members.size(); ++i) {
        std::size_t at = parts->members[i].hash & (size - 1);
        while (slots[at] != 0)
            at = (at + 1) & (size - 1);
        slots[at] = static_cast<std::uint32_t>(i + 1);
    }
    return slots;
}

instance_parts &instance_node::own_parts() {
    if (!parts)
        parts = std::make_unique<instance_parts>();
    return *parts;
}

value_reading reading_of(const json *schema) {
    return value_reading{known_types(schema), keyword(schema, "items")};
}

instance_node read_value(const value_reading &reading, std::string_view text,
                         std::deque<std::string> &texts) {
    for (schema_type type : reading.types) {
        instance_node v;
        if (read_as(type, reading, text, texts, v))
            return v;
    }
    instance_node v;
    v.what = instance_node::kind::string;
    v.text = text;
    return v;
}

json to_json(const instance_node &node) {
    using kind = instance_node::kind;
    switch (node.what) {
    case kind::object: {
        json out = json::object();
        for (const instance_member &m : node.members())
            out[*m.key] = to_json(m.value);
        return out;
    }
    case kind::array: {
        json out = json::array();
        for (const instance_node &item : node.items())
            out.push_back(to_json(item));
        return out;
    }
    case kind::integer:
        return node.integer;
    case kind::number:
        return node.number;
    case kind::boolean:
        return node.boolean;
    case kind::string:
        break;
    }
    return std::string(node.text);
}

json converted(const json *schema, std::string_view text) {
    std::deque<std::string> texts;
    return to_json(read_value(reading_of(schema), text, texts));
}

namespace {

// Puts each name's occurrences in one store, an entry's together.
void place_occurrences(const std::vector<std::size_t> &entry_of_parameter,
                       config_model &m) {
    std::vector<std::size_t> next(m.entries + 1, 0); // counts, then places
    for (const std::size_t e : entry_of_parameter)
        ++next[e + 1];
    for (std::size_t e = 1; e <= m.entries; ++e)
        next[e] += next[e - 1];
    m.occurrences.resize(entry_of_parameter.size());
    for (section_entry &sec : m.sections)
        for (name_entry &n : sec.names)
            n.occurrences = item_list(m.occurrences.data() + next[n.number],
                                      next[n.number + 1] - next[n.number]);
    std::size_t i = 0;
    for (const model_item &item : m.parameters)
        m.occurrences[next[entry_of_parameter[i++]]++] = &item;
}

// Each cached name's place among its cache's by key (the same for equal
// keys), so that a section's names sort by a number, not by their text.
void rank_names(config_model &m) {
    for (auto &[schema, cache] : m.names) {
        std::vector<known_name *> names;
        names.reserve(cache.by_text.size());
        for (auto &[text, n] : cache.by_text)
            names.push_back(&n);
        std::sort(names.begin(), names.end(),
                  [](const known_name *a, const known_name *b) {
                      return a->match.key < b->match.key;
                  });
        for (std::size_t i = 0; i < names.size(); ++i)
            names[i]->rank =
                i > 0 && names[i]->match.key == names[i - 1]->match.key
                    ? names[i - 1]->rank
                    : i;
    }
}

} // namespace

std::string_view text_store::keep(std::string_view text) {
    constexpr std::size_t block = std::size_t{64} << 10;
    if (text.empty())
        return {};
    if (text.size() > block / 4) { // a long one in a block of its own
        blocks_.push_back(std::make_unique<char[]>(text.size()));
        std::copy(text.begin(), text.end(), blocks_.back().get());
        return {blocks_.back().get(), text.size()};
    }
    if (left_ < text.size()) {
        blocks_.push_back(std::make_unique<char[]>(block));
        next_ = blocks_.back().get(), left_ = block;
    }
    char *at = next_;
    std::copy(text.begin(), text.end(), at);
    next_ += text.size(), left_ -= text.size();
    return {at, text.size()};
}

// An item's section is the last header delivered before it, so a header
// opens the section its parameters go to, and a parameter before any
// opens "".
void model_builder::add(item_kind kind, std::string_view name,
                        std::string_view value, model_item place) {
    if (copy_texts_)
        place.value = m_.texts.keep(value);
    else
        place.value = value;
    if (kind == item_kind::section) {
        open_section(name);
        m_.headers.push_back(place);
        m_.sections[open_].headers.push_back(&m_.headers.back());
        return;
    }
    if (!opened_)
        open_section("");
    section_entry &sec = m_.sections[open_];
    const known_name &n = name_in(s_, sec.match.schema, name, *names_);
    std::vector<std::uint32_t> &slot = slots_[open_];
    if (slot.size() <= n.id)
        slot.resize(names_->ids.size(), 0);
    if (slot[n.id] == 0) {
        sec.names.push_back(name_entry{&n, {}, m_.entries++, nullptr});
        slot[n.id] = static_cast<std::uint32_t>(sec.names.size());
    }
    name_entry &entry = sec.names[slot[n.id] - 1];
    entry_of_parameter_.push_back(entry.number);
    entry.last = &m_.parameters.emplace_back(place);
    if (sec.first == nullptr)
        sec.first = entry.last;
}

void model_builder::open_section(std::string_view name) {
    const property_match sm = find_property(s_, s_.root, name);
    const auto [at, added] = m_.by_key.emplace(
        match_key(sm.key, s_.case_sensitive), m_.sections.size());
    if (added) {
        m_.sections.emplace_back();
        m_.sections.back().match = sm;
        m_.sections.back().hash = key_hash(sm.key);
        // A section has a few dozen names, as a rule: room for some, so
        // that they do not grow by one, two, four...
        m_.sections.back().names.reserve(16);
        slots_.emplace_back();
    }
    open_ = at->second;
    opened_ = true;
    names_ = &m_.names[m_.sections[open_].match.schema];
}

void model_builder::add(const recorded_item &item) {
    const recorded_location &w = item.where;
    add(item.kind, item.name, item.value,
        model_item{{}, w.file, w.line, w.column, w.value_line, w.value_column});
}

void model_builder::file(std::size_t id, std::string_view name) {
    if (m_.files.size() <= id)
        m_.files.resize(id + 1);
    if (m_.files[id].empty())
        m_.files[id] = name;
}

void model_builder::files(const recording &r) {
    for (std::size_t f = m_.files.size(); f < r.files.size(); ++f)
        file(f, r.files[f].name);
}

config_model model_builder::finish() {
    place_occurrences(entry_of_parameter_, m_);
    rank_names(m_);
    // The names of a section are all of its schema's cache: their ranks
    // order them as their keys do.
    for (section_entry &sec : m_.sections)
        std::sort(sec.names.begin(), sec.names.end(),
                  [](const name_entry &a, const name_entry &b) {
                      return a.known->rank < b.known->rank;
                  });
    m_.sorted = sorted_by(m_.sections, [](const section_entry &sec) {
        return std::string_view(sec.match.key);
    });
    return std::move(m_);
}

config_model build_model(const schema::impl &s, const recording &r) {
    model_builder build(s, false);
    build.files(r);
    for (const recorded_item &item : r.items)
        build.add(item);
    return build.finish();
}

const name_entry *find_name(const section_entry &sec, const std::string &key) {
    const auto at =
        std::lower_bound(sec.names.begin(), sec.names.end(), key,
                         [](const name_entry &n, const std::string &k) {
                             return n.match().key < k;
                         });
    return at != sec.names.end() && at->match().key == key ? &*at : nullptr;
}

namespace {

// The member a name adds to its section's object: its occurrence `back`
// places from its last.
void add_member(const name_entry &n, std::size_t back,
                std::vector<instance_member> &members,
                std::deque<std::string> &texts) {
    const std::size_t count = n.occurrences.size();
    const known_name &known = *n.known;
    instance_member &member = members.emplace_back();
    member.key = &known.match.key;
    member.hash = known.hash;
    member.value = read_value(
        known.reading,
        (back == 0 ? n.last : n.occurrences[count - 1 - back])->value, texts);
}

} // namespace

void instance_of(const config_model &m, std::size_t back, instance &out) {
    out.texts.clear();
    out.root = instance_node{};
    std::vector<instance_member> &sections = out.root.own_parts().members;
    sections.reserve(m.sections.size());
    for (const std::size_t s : m.sorted) {
        const section_entry &sec = m.sections[s];
        instance_node names;
        std::vector<instance_member> &members = names.own_parts().members;
        members.reserve(sec.names.size());
        for (const name_entry &n : sec.names)
            if (n.occurrences.size() > back)
                add_member(n, back, members, out.texts);
        if (back > 0 && members.empty())
            continue;
        sections.push_back(
            instance_member{&sec.match.key, sec.hash, std::move(names)});
    }
}

later_rounds::later_rounds(const config_model &m) {
    for (const std::size_t s : m.sorted) {
        section held{&m.sections[s], {}};
        for (const name_entry &n : held.entry->names)
            if (n.occurrences.size() > 1)
                held.names.push_back(&n);
        if (!held.names.empty())
            sections_.push_back(std::move(held));
    }
}

void later_rounds::instance_of(std::size_t back, instance &out) {
    const auto used_up = [&](const name_entry *n) {
        return n->occurrences.size() <= back;
    };
    for (section &held : sections_)
        held.names.erase(
            std::remove_if(held.names.begin(), held.names.end(), used_up),
            held.names.end());
    sections_.erase(
        std::remove_if(sections_.begin(), sections_.end(),
                       [](const section &held) { return held.names.empty(); }),
        sections_.end());
    out.texts.clear();
    out.root = instance_node{};
    std::vector<instance_member> &sections = out.root.own_parts().members;
    sections.reserve(sections_.size());
    for (const section &held : sections_) {
        instance_node names;
        std::vector<instance_member> &members = names.own_parts().members;
        members.reserve(held.names.size());
        for (const name_entry *n : held.names)
            add_member(*n, back, members, out.texts);
        sections.push_back(instance_member{&held.entry->match.key,
                                           held.entry->hash, std::move(names)});
    }
}

// FNV-1a: names are short, and valijson asks for every name a schema
// lists in every section, so the hash is kept simple enough to inline.
std::size_t key_hash(std::string_view key) {
    std::uint64_t hash = 14695981039346656037u;
    for (const char c : key)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
    return static_cast<std::size_t>(hash);
}

const instance_member *find_member(const instance_node &object,
                                   const std::string &key) {
    const std::vector<std::uint32_t> &slots = object.slots();
    const std::size_t size = slots.size();
    if (size == 0)
        return nullptr;
    const std::size_t hash = key_hash(key);
    for (std::size_t at = hash & (size - 1);; at = (at + 1) & (size - 1)) {
        const std::uint32_t slot = slots[at];
        if (slot == 0)
            return nullptr;
        const instance_member &m = object.members()[slot - 1];
        if (m.hash == hash && *m.key == key)
            return &m;
    }
}

} // namespace params::schema_detail

namespace params {

std::string schema::instance_json(const recording &r) const {
    using namespace schema_detail;
    const config_model m = build_model(*impl_, r);
    instance out;
    instance_of(m, 0, out);
    return to_json(out.root).dump();
}

} // namespace params
