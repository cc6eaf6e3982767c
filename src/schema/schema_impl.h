// SPDX-License-Identifier: MIT
// What the schema layer's units share: the loaded schema, the lookup of a
// section's or a name's subschema, and the model of a recording that the
// instance and the findings are made from.
#ifndef PARAMS_SCHEMA_IMPL_H
#define PARAMS_SCHEMA_IMPL_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>
#include <valijson/schema.hpp>

#include "params/schema.hpp"

namespace params {

namespace schema_detail {

// An object schema's properties by the key a name is matched with, and
// its patternProperties compiled: made once at load, so that looking a
// section or a name up costs a hash, not a walk of every property.
struct property_index {
    struct listed {
        std::string key; // as the schema spells it
        const nlohmann::json *schema;
    };
    std::unordered_map<std::string, listed> by_key;
    std::vector<std::pair<std::regex, const nlohmann::json *>> patterns;
};

} // namespace schema_detail

namespace schema_detail {
// A schema's regular expressions (its `pattern`s and patternProperties'
// keys) by their text, each compiled once, as valijson compiles them.
using compiled_patterns = std::unordered_map<std::string, std::regex>;
} // namespace schema_detail

struct schema::impl {
    std::string file;
    nlohmann::json root; // its $refs in place
    valijson::Schema compiled;
    bool case_sensitive = false;
    schema_detail::compiled_patterns patterns;
    // The root's and each section's schema's (by address in root).
    std::unordered_map<const nlohmann::json *, schema_detail::property_index>
        indexes;
};

namespace schema_detail {

using json = nlohmann::json;

// The extension keywords (docs/schema.md).
inline constexpr const char *case_sensitive_keyword = "x-params-case-sensitive";
inline constexpr const char *unique_keyword = "x-params-unique";

// load.cpp: the text's schema, its $refs resolved, checked, compiled.
std::shared_ptr<schema::impl> load_schema(std::string_view text,
                                          const std::string &name,
                                          const std::string &folder,
                                          const schema_load_options &options);

// lookup.cpp. A name as the schema's keys are compared with it: blank runs
// folded, and in lower case unless the schema is case-sensitive.
std::string match_key(std::string_view name, bool case_sensitive);

// The property of `object_schema` (a section's schema, or the root) that
// `name` matches: the key as the schema spells it, and its subschema (or
// the first patternProperties or the additionalProperties one, with the
// key `name` itself; an empty schema when the object says nothing of
// other names). A null schema when the object allows no such name.
struct property_match {
    std::string key;
    const json *schema = nullptr;
    bool listed = false; // in `properties`
};
property_match find_property(const schema::impl &s, const json &object_schema,
                             std::string_view name);
// Makes s.indexes for the root and the schemas of its sections.
void index_properties(schema::impl &s);
// The names that `properties` lists, as spelt there.
std::vector<std::string> listed_names(const json &object_schema);
// The subschema of a section's name, or null when the schema allows no such
// section or name.
const json *parameter_schema(const schema::impl &s, std::string_view section,
                             std::string_view name);
// The types of a parameter's `type` that the conversion knows, in its
// order (none when it has no `type` or names none of them).
std::vector<schema_type> known_types(const json *parameter);
// The keyword's value if `schema` is an object that has it, else null.
const json *keyword(const json *schema, const char *name);
bool flag(const json *schema, const char *name);

// instance.cpp. How a name's values read: the known types of its
// subschema's `type`, in order (none: as text), and its `items` (a list's),
// looked up once per name.
struct value_reading {
    std::vector<schema_type> types;
    const json *items = nullptr;
};
value_reading reading_of(const json *schema);

// What a name given as some text under one section schema comes to, made
// once for each text: the sections that share a schema give the same names
// over and over (and a patternProperties key is a regex to run).
struct known_name {
    property_match match;
    std::size_t id = 0; // one for all the texts that match the same key
    value_reading reading;
    bool deprecated = false;
    bool unique = false;  // x-params-unique
    std::size_t hash = 0; // key_hash(match.key)
    std::size_t rank = 0; // among its cache's names by match.key
};
struct name_cache {
    // By the texts, which `texts` keeps: a name is looked up as the parse
    // lends it, not copied.
    std::unordered_map<std::string_view, known_name> by_text;
    std::deque<std::string> texts;
    std::unordered_map<std::string, std::size_t> ids; // by match_key
};

// What the validation keeps of an item: its place, and a parameter's value
// (a view of the recording's text, or of the model's own copy of it).
struct model_item {
    std::string_view value;
    std::size_t file = 0;
    std::size_t line = 0;
    std::size_t column = 0;
    std::size_t value_line = 0;
    std::size_t value_column = 0;
};

// Some of the model's items, in file order: a view of its store of them.
class item_list {
  public:
    item_list() = default;
    item_list(const model_item *const *first, std::size_t size)
        : first_(first), size_(size) {}
    explicit item_list(const std::vector<const model_item *> &items)
        : first_(items.data()), size_(items.size()) {}
    const model_item *const *begin() const { return first_; }
    const model_item *const *end() const { return first_ + size_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const model_item *operator[](std::size_t i) const { return first_[i]; }

  private:
    const model_item *const *first_ = nullptr;
    std::size_t size_ = 0;
};

// Texts kept for the length of a model, in blocks: a parse handed over
// event by event lends its values for the length of one call only.
class text_store {
  public:
    std::string_view keep(std::string_view text);

  private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    char *next_ = nullptr;
    std::size_t left_ = 0;
};

// A parse grouped as the instance reads it.
struct name_entry {
    const known_name *known;
    item_list occurrences;
    std::size_t number; // in the order the model's entries were made
    // The last occurrence, which the instance is made of first.
    const model_item *last = nullptr;
    const property_match &match() const { return known->match; }
};
struct section_entry {
    property_match match;
    std::size_t hash = 0;                    // key_hash(match.key)
    std::vector<const model_item *> headers; // none for ""
    // By match().key once the model is made (in file order while it is
    // made): the order the instance's members are in.
    std::vector<name_entry> names;
    const model_item *first = nullptr; // its first parameter
};
struct config_model {
    std::vector<std::string> files;      // their names, by number
    std::deque<model_item> headers;      // in file order
    std::deque<model_item> parameters;   // in file order
    text_store texts;                    // the values, when copied
    std::vector<section_entry> sections; // in file order
    std::vector<std::size_t> sorted;     // sections by match.key
    std::unordered_map<std::string, std::size_t> by_key; // by match_key
    std::unordered_map<const json *, name_cache> names;  // by section schema
    std::vector<const model_item *> occurrences;         // the names', by entry
    std::size_t entries = 0; // names in all sections
};

// Makes the model of a parse from its items, one at a time in file order
// (a recording's, or a parse's handed over as it runs).
class model_builder {
  public:
    // `copy_texts`: the values are copied, since the items will not last.
    model_builder(const schema::impl &s, bool copy_texts)
        : s_(s), copy_texts_(copy_texts) {}
    void add(const recorded_item &item);
    // An item as its parts, from a parse's own events; `place.value` is
    // set from `value`.
    void add(item_kind kind, std::string_view name, std::string_view value,
             model_item place);
    // The files of `r` not yet met, by number.
    void files(const recording &r);
    // A file met, by its number.
    void file(std::size_t id, std::string_view name);
    config_model finish();

  private:
    void open_section(std::string_view name);

    const schema::impl &s_;
    const bool copy_texts_;
    config_model m_;
    // Each parameter's entry, in file order.
    std::vector<std::size_t> entry_of_parameter_;
    // Each section's entry for a name's id, plus one (0: none yet): the
    // place in the section's names, which are far fewer than 2^32.
    std::vector<std::vector<std::uint32_t>> slots_;
    name_cache *names_ = nullptr; // the open section's schema's
    std::size_t open_ = 0;        // the open section
    bool opened_ = false;         // a section is open
};
config_model build_model(const schema::impl &s, const recording &r);
// validate.cpp: how many rounds the validation makes of the model, one for
// each occurrence of its most repeated name (at least one).
std::size_t validation_rounds(const config_model &m);
// The section's name that the instance spells `key`, or null.
const name_entry *find_name(const section_entry &sec, const std::string &key);

// One value of the instance, pointing into the recording and the model
// rather than copying them: an object's members are sorted by key as a
// JSON object's are (and hashed by key, for valijson's look-ups of every
// name a schema lists), and an unconverted string is the item's own text.
// An object's or a list's parts are kept apart from the node, since nearly
// every node is a value of one name.
struct instance_member;
struct instance_parts;
struct instance_node {
    enum class kind : unsigned char {
        object,
        array,
        string,
        integer,
        number,
        boolean
    };
    kind what = kind::object;
    bool boolean = false;
    std::int64_t integer = 0;
    double number = 0;
    std::string_view text;
    std::unique_ptr<instance_parts> parts; // null: none

    const std::vector<instance_node> &items() const;
    const std::vector<instance_member> &members() const;
    const std::vector<std::uint32_t> &slots() const;
    instance_parts &own_parts(); // made when first asked for
};
struct instance_member {
    const std::string *key = nullptr;
    std::size_t hash = 0; // of *key
    instance_node value;
};
struct instance_parts {
    std::vector<instance_node> items;     // a list's
    std::vector<instance_member> members; // an object's
    // Open addressing, a member's index + 1: made on the first look-up.
    mutable std::vector<std::uint32_t> slots;
};
std::size_t key_hash(std::string_view key);
// The object's member named `key`, or null.
const instance_member *find_member(const instance_node &object,
                                   const std::string &key);
// The instance with each name's occurrence `back` places from its last
// (0: the last, the effective one); a name with fewer is left out
// when `back` > 0, and so are sections with none left.
struct instance {
    instance_node root;
    std::deque<std::string> texts; // a list's items, read from its text
};
void instance_of(const config_model &m, std::size_t back, instance &out);
// The same instances for the rounds past the first, made in turn (`back`
// 1, 2, ...) at the cost of the names they hold: a name drops out of the
// lists once its occurrences are used up, so that a name given thousands
// of times does not make every round walk every other name.
class later_rounds {
  public:
    explicit later_rounds(const config_model &m);
    void instance_of(std::size_t back, instance &out);

  private:
    struct section {
        const section_entry *entry;
        std::vector<const name_entry *> names; // in the order of their keys
    };
    std::vector<section> sections_; // in the order of their keys
};
// The value's text as the reading says (the text itself when it is
// untyped, or the text is none of its types); list items' texts go to
// `texts`.
instance_node read_value(const value_reading &reading, std::string_view text,
                         std::deque<std::string> &texts);
json to_json(const instance_node &node);
// The same as JSON.
json converted(const json *schema, std::string_view text);

// suggest.cpp: at most two of `candidates` close to `name`, best first.
std::vector<std::string> suggestions(std::string_view name,
                                     const std::vector<std::string> &candidates,
                                     bool case_sensitive);

} // namespace schema_detail
} // namespace params

#endif // PARAMS_SCHEMA_IMPL_H
