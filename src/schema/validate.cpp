// SPDX-License-Identifier: MIT
// Validation: valijson gives the verdict on the instance and the path of
// each error (through the walk of walk.h, which applies an object's
// properties itself and leaves every other keyword to valijson); the path leads
// back to the item (a section, a name, a value) and the keyword that failed to
// the rule. An unknown name, a deprecated one and a forbidden repeat are found
// here over the model, since valijson names only the first unknown property of
// an object and has no notion of the others.
#include <algorithm>
#include <exception>
#include <functional>
#include <initializer_list>
#include <set>
#include <stdexcept>
#include <tuple>

#include <valijson/validation_results.hpp>

#include "schema_impl.h"
#include "walk.h"

namespace params::schema_detail {
namespace {

// The kinds of failure that report and section_fault choose a rule and wording by. Anything
// fault_of doesn't recognise becomes other, which round holds back until the recognised faults
// have been reported.
enum class fault {
    type,
    enumeration,
    range,
    pattern,
    required,
    unknown,
    other
};

// Searching backwards from position 0 can match at position 0 alone, so this tests the prefix
// without scanning the rest of the text.
bool starts(const std::string &text, const char *prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The keyword that failed, by valijson's description of it.
fault fault_of(const std::string &d) {
    // The tests depend on the exact opening words of valijson's messages. If that wording changes,
    // the error falls through to other and is reported as schema-invalid in place of its own rule.
    if (starts(d, "Value type not permitted"))
        return fault::type;
    if (starts(d, "Failed to match against any enum") ||
        starts(d, "Failed to match expected value set by 'const'"))
        return fault::enumeration;
    if (starts(d, "Expected number") || starts(d, "String should be no") ||
        starts(d, "Array should contain no") ||
        starts(d, "Object should have no") ||
        starts(d, "Value should be a multiple"))
        return fault::range;
    if (starts(d, "Failed to match regex") ||
        starts(d, "String should be a valid"))
        return fault::pattern;
    if (starts(d, "Missing required property"))
        return fault::required;
    if (starts(d, "Object contains a property that could not be validated"))
        return fault::unknown;
    return fault::other;
}

// The text between the description's last pair of quotes.
std::string quoted_in(const std::string &d) {
    // Works from the end: in "x 'port'." the quotes stand at 2 and 7, so substr(3, 4) gives port.
    // With fewer than two quotes the result is empty. The test for end == 0 keeps end - 1 from
    // wrapping round to the largest size, which would make the second search cover the whole
    // string.
    const std::size_t end = d.rfind('\'');
    const std::size_t begin = end == std::string::npos || end == 0
                                  ? std::string::npos
                                  : d.rfind('\'', end - 1);
    return begin == std::string::npos ? ""
                                      : d.substr(begin + 1, end - begin - 1);
}

// At most nine digits are accepted, so the std::stoul in report can neither throw nor overflow:
// 999999999 still fits in 32 bits. An empty string is refused because find_first_not_of would find
// nothing wrong with it.
bool is_index(const std::string &s) {
    return !s.empty() && s.size() < 10 &&
           s.find_first_not_of("0123456789") == std::string::npos;
}

std::string quote(std::string_view s) { return '"' + std::string(s) + '"'; }

// A string is taken bare because dump() would wrap it in JSON quotes, and quote would then add a
// second pair. Other values use their JSON form, so the number 10 reads 10.
std::string as_text(const json &v) {
    return v.is_string() ? v.get<std::string>() : v.dump();
}

// Where "type" is an array, its first entry alone is named: ["integer", "boolean"] gives "an
// integer". A schema without "type", or with a type not tested for here, reads as "a string".
std::string type_words(const json *schema) {
    const json *t = keyword(schema, "type");
    const json first = t == nullptr    ? json("string")
                       : t->is_array() ? t->front()
                                       : *t;
    if (first == "integer")
        return "an integer";
    if (first == "number")
        return "a number";
    if (first == "boolean")
        return "a boolean";
    if (first == "array")
        return "a list";
    if (first == "object")
        return "an object";
    return "a string";
}

// "const" is looked for first, and when present the "enum" list isn't consulted. An enum of a and
// b gives: is not one of "a", "b".
std::string enum_words(const json *schema) {
    if (const json *c = keyword(schema, "const"))
        return "is not " + quote(as_text(*c));
    std::string out;
    if (const json *e = keyword(schema, "enum"); e && e->is_array())
        for (const json &each : *e)
            out += (out.empty() ? "" : ", ") + quote(as_text(each));
    return "is not one of " + out;
}

// Lists each of these bounds the schema sets, not just the one that failed: a minimum of 1 and a
// maximum of 10 give "is out of range (minimum 1, maximum 10)". The order of the array is the
// order in the message.
std::string range_words(const json *schema) {
    static const char *const bounds[] = {
        "minimum",          "exclusiveMinimum", "maximum",
        "exclusiveMaximum", "minLength",        "maxLength",
        "minItems",         "maxItems",         "multipleOf"};
    std::string out;
    for (const char *b : bounds)
        if (const json *v = keyword(schema, b))
            out +=
                (out.empty() ? "" : ", ") + std::string(b) + ' ' + as_text(*v);
    return "is out of range (" + out + ")";
}

// "pattern" is preferred to "format" when a schema has both, whichever of them failed; the last
// sentence serves a schema with neither.
std::string pattern_words(const json *schema) {
    if (const json *p = keyword(schema, "pattern"))
        return "does not match " + quote(as_text(*p));
    if (const json *f = keyword(schema, "format"))
        return "is not a " + as_text(*f);
    return "does not match its pattern";
}

// Compares the kind of fault with the keywords written directly in the subject's schema. For a
// parameter whose schema is just anyOf of an integer and a boolean, a type fault finds no "type"
// at the top and yields true. The kinds required, unknown and other yield false, so report doesn't
// drop them here.
bool from_alternative(fault f, const json *subject) {
    const auto lacks = [&](std::initializer_list<const char *> words) {
        for (const char *w : words)
            if (keyword(subject, w) != nullptr)
                return false;
        return true;
    };
    switch (f) {
    case fault::type:
        return lacks({"type"});
    case fault::enumeration:
        return lacks({"enum", "const"});
    case fault::range:
        return lacks({"minimum", "exclusiveMinimum", "maximum",
                      "exclusiveMaximum", "minLength", "maxLength", "minItems",
                      "maxItems", "multipleOf"});
    case fault::pattern:
        return lacks({"pattern", "format"});
    default:
        return false;
    }
}

// Reads no more than two names, which is also the most that suggestions returns. An empty list
// adds nothing to the message.
std::string did_you_mean(const std::vector<std::string> &names) {
    if (names.empty())
        return "";
    std::string out = "; did you mean " + quote(names[0]);
    if (names.size() > 1)
        out += " or " + quote(names[1]);
    return out + '?';
}

// Gathers the findings for one model. Call round with 0 first, since it sets the verdict, then
// with the higher numbers, then annotations. The finder keeps references to the schema, the model
// and the report, so all three must outlive it.
class finder {
  public:
    finder(const schema::impl &s, const config_model &m, schema_report &out)
        : s_(s), m_(m), out_(out), later_(m), walk_(&s.patterns) {}

    // Round `back` validates each name's occurrence that many places from
    // its last; past the first, only the values' errors are new.
    void round(std::size_t back) {
        // Round 0 builds the instance from the whole model; later rounds have later_ adjust that
        // same instance_, so it must persist between calls.
        if (back == 0)
            instance_of(m_, 0, instance_);
        else
            later_.instance_of(back, instance_);
        valijson::ValidationResults results;
        const bool valid =
            walk_.validate(s_.compiled, instance_.root, &results);
        // The verdict comes from round 0 alone, which validates each name's last occurrence. Later
        // rounds add findings without touching it.
        if (back == 0)
            out_.valid = valid;
        std::vector<std::pair<std::vector<std::string>, std::string>> others;
        for (const valijson::ValidationResults::Error &e : results) {
            std::vector<std::string> path;
            // The first context entry stands for the root and is skipped. The others come wrapped
            // in brackets, so "[port]" of size 6 becomes substr(1, 4), port.
            for (std::size_t i = 1; i < e.context.size(); ++i)
                path.push_back(e.context[i].substr(1, e.context[i].size() - 2));
            // With fewer than two steps the error concerns the file or a whole section, so those
            // branches of report run in round 0 alone.
            if (back > 0 && path.size() < 2)
                continue;
            // Recognised faults are reported at once, which fills covered_ before the loop over
            // the others consults it. Reporting in a single pass would let a combining keyword's
            // general message appear beside the precise one.
            if (fault_of(e.description) == fault::other)
                others.emplace_back(path, e.description);
            else
                report(path, e.description, back);
        }
        // An error of a combining keyword comes with its parts' (and each
        // with its parent's): the deepest first, so that the finding is
        // made at the item that failed, and the rest are covered by it.
        std::stable_sort(others.begin(), others.end(),
                         [](const auto &a, const auto &b) {
                             return a.first.size() > b.first.size();
                         });
        for (const auto &[path, description] : others)
            if (!covered(path))
                report(path, description, back);
    }

    // Works from the model and the schema's flags, without valijson. A deprecated section gets one
    // warning, at its first header, while a deprecated name gets one at each occurrence.
    void annotations() {
        for (const section_entry &sec : m_.sections) {
            if (!sec.headers.empty() && flag(sec.match.schema, "deprecated"))
                add("schema-deprecated", lint_level::warning,
                    at(*sec.headers.front(), false),
                    "section " + quote(sec.match.key) + " is deprecated", {});
            if (flag(sec.match.schema, unique_keyword))
                repeats(item_list(sec.headers),
                        "section " + quote(sec.match.key));
            for (const name_entry &n : sec.names) {
                if (n.known->deprecated)
                    for (const model_item *item : n.occurrences)
                        add("schema-deprecated", lint_level::warning,
                            at(*item, false),
                            quote(n.match().key) + " is deprecated", {});
                if (n.known->unique)
                    repeats(n.occurrences, quote(n.match().key) +
                                               " in section " +
                                               quote(sec.match.key));
            }
        }
    }

  private:
    // Turns one error into a finding by the length of its path: no steps means the file, one a
    // section, two a name, and a third that is a number an item of that name's list. A path that
    // leads to no section or name in the model is dropped.
    void report(const std::vector<std::string> &path, const std::string &d,
                std::size_t back) {
        const fault f = fault_of(d);
        const section_entry *sec = section(path);
        if (path.empty()) {
            if (f == fault::required)
                add("schema-required", lint_level::error, file_place(),
                    "the required section " + quote(quoted_in(d)) +
                        " is missing",
                    {});
            else if (f == fault::unknown)
                unknown_sections();
            else
                add("schema-invalid", lint_level::error, file_place(),
                    "the file does not match the schema: " + d, {});
            return;
        }
        if (sec == nullptr)
            return;
        if (path.size() == 1)
            return section_fault(*sec, f, d);
        const name_entry *n = find_name(*sec, path[1]);
        // A name with fewer occurrences than this round reaches back to has nothing new to report,
        // and the test also keeps the subtraction below from wrapping.
        if (n == nullptr || n->occurrences.size() <= back)
            return;
        // Counts from the last occurrence: of three, round 0 takes index 2, round 1 index 1 and
        // round 2 index 0.
        const model_item &item =
            *n->occurrences[n->occurrences.size() - 1 - back];
        const json *subject = n->match().schema;
        std::string what = quote(n->match().key);
        // For a list item the rules are those under "items", so the subject moves there before any
        // wording is chosen. The model holds the list as one text, which read_list splits again to
        // quote the item; an index past the end leaves out the quoted text.
        if (path.size() > 2 && is_index(path[2])) { // an item of a list
            subject = keyword(subject, "items");
            what += " item " + path[2];
            const std::vector<std::string> items =
                detail::read_list(item.value);
            const std::size_t index = std::stoul(path[2]);
            if (index < items.size())
                what += " (" + quote(items[index]) + ')';
        }
        // A fault whose keyword the parameter's schema lacks came from one
        // of its alternatives (anyOf, oneOf...): the combining keyword's
        // own error reports the value, with words that fit.
        if (from_alternative(f, subject))
            return;
        std::string words;
        const char *rule = "schema-invalid";
        switch (f) {
        case fault::type:
            rule = "schema-type", words = "is not " + type_words(subject);
            break;
        case fault::enumeration:
            rule = "schema-enum", words = enum_words(subject);
            break;
        case fault::range:
            rule = "schema-range", words = range_words(subject);
            break;
        case fault::pattern:
            rule = "schema-pattern", words = pattern_words(subject);
            break;
        default:
            words = "does not match the schema (" + d + ")";
        }
        // Marks the path so that more general errors at this item, its section or the root are
        // left out by round.
        covered_.insert(path_key(path));
        // A type fault on port reads: "port" is not an integer: "abc". The place is the value's
        // own where the item has one, though the quoted text is the whole value even for a single
        // list item.
        add(rule, lint_level::error, at(item, true),
            what + ' ' + words + ": " + quote(item.value), {});
    }

    // A section made without a header has no line of its own to point to, so its faults are placed
    // at the file. Type, enumeration, pattern and unrecognised faults all end in the last branch
    // with valijson's own description.
    void section_fault(const section_entry &sec, fault f,
                       const std::string &d) {
        const lint_place where = sec.headers.empty()
                                     ? file_place()
                                     : at(*sec.headers.front(), false);
        const std::string name = quote(sec.match.key);
        covered_.insert(path_key({sec.match.key}));
        if (f == fault::required)
            add("schema-required", lint_level::error, where,
                "section " + name + " lacks the required " +
                    quote(quoted_in(d)),
                {});
        else if (f == fault::unknown)
            unknown_names(sec);
        else if (f == fault::range)
            add("schema-range", lint_level::error, where,
                "section " + name + ' ' + range_words(sec.match.schema), {});
        else
            add("schema-invalid", lint_level::error, where,
                "section " + name + " does not match the schema (" + d + ')',
                {});
    }

    // A section is unknown when its match carries no schema. The message and the finding's
    // suggestions come from the same near list, so they agree. A section without a header is
    // placed at its first item.
    void unknown_sections() {
        const std::vector<std::string> known = listed_names(s_.root);
        for (const section_entry &sec : m_.sections) {
            if (sec.match.schema != nullptr)
                continue;
            std::vector<std::string> near =
                suggestions(sec.match.key, known, s_.case_sensitive);
            const lint_place where = sec.headers.empty()
                                         ? at(*sec.first, false)
                                         : at(*sec.headers.front(), false);
            add("schema-unknown-section", lint_level::error, where,
                "unknown section " + quote(sec.match.key) + did_you_mean(near),
                near);
        }
    }

    // Reports each occurrence of each unknown name in the section. The suggestions are worked out
    // once per name and copied into each finding.
    void unknown_names(const section_entry &sec) {
        const std::vector<std::string> known = listed_names(*sec.match.schema);
        for (const name_entry &n : sec.names) {
            if (n.match().schema != nullptr)
                continue;
            std::vector<std::string> near =
                suggestions(n.match().key, known, s_.case_sensitive);
            for (const model_item *item : n.occurrences)
                add("schema-unknown-name", lint_level::error, at(*item, false),
                    "unknown name " + quote(n.match().key) + " in section " +
                        quote(sec.match.key) + did_you_mean(near),
                    near);
        }
    }

    // The first item is the accepted one; each later item gets a finding that refers back to it,
    // so three items lead to findings at the second and third. An empty or single-item list does
    // nothing.
    void repeats(item_list items, const std::string &what) {
        for (std::size_t i = 1; i < items.size(); ++i) {
            add("schema-duplicate", lint_level::error, at(*items[i], false),
                what + " is given more than once", {});
            out_.findings.back().finding.related =
                lint_related{at(*items[0], false), "first given here"};
        }
    }

    // The path's first step goes through match_key with the schema's case setting before the
    // lookup in by_key. Null means an empty path or no such section, and report relies on that.
    const section_entry *section(const std::vector<std::string> &path) const {
        if (path.empty())
            return nullptr;
        const auto it = m_.by_key.find(match_key(path[0], s_.case_sensitive));
        return it == m_.by_key.end() ? nullptr : &m_.sections[it->second];
    }

    // Ending each step with a zero character makes a string prefix the same as a path prefix: net
    // is stored as "net\0", which begins "net\0port\0" but not "network\0".
    static std::string path_key(const std::vector<std::string> &path) {
        std::string key;
        for (const std::string &p : path)
            key += p + '\0';
        return key;
    }

    // Whether a finding was made at the path or below it.
    bool covered(const std::vector<std::string> &path) const {
        // In the sorted set, keys beginning with this one follow directly from its lower bound, so
        // looking at one entry is enough. The root's key is empty and begins every key, so an
        // error at the root counts as covered once anything has been recorded.
        const std::string key = path_key(path);
        const auto it = covered_.lower_bound(key);
        return it != covered_.end() && it->rfind(key, 0) == 0;
    }

    // Line and column 0 stand for the file as a whole, and they sort ahead of places on later
    // lines of the first file. A model with no files gets an empty name.
    lint_place file_place() const {
        return lint_place{m_.files.empty() ? "" : m_.files[0], 0, 0, 0};
    }

    // A value_column of 0 means the value has no position, and the item's own is used instead. The
    // at() lookup throws if the item's file number is not among the model's files.
    lint_place at(const model_item &item, bool value) const {
        const bool use_value = value && item.value_column != 0;
        return lint_place{m_.files.at(item.file), item.file,
                          use_value ? item.value_line : item.line,
                          use_value ? item.value_column : item.column};
    }

    void add(const char *rule, lint_level level, lint_place where,
             std::string text, std::vector<std::string> near) {
        // One finding per rule and place, and the first to arrive wins. A value that breaks both a
        // minimum and a multipleOf gives two errors but one schema-range finding, whose text
        // already lists both bounds.
        const auto key = std::make_tuple(std::string(rule), where.file_id,
                                         where.line, where.column);
        if (!seen_.insert(key).second)
            return;
        schema_finding f;
        f.finding.rule = rule;
        f.finding.level = level;
        f.finding.where = std::move(where);
        f.finding.text = std::move(text);
        f.suggestions = std::move(near);
        out_.findings.push_back(std::move(f));
    }

    const schema::impl &s_;
    const config_model &m_;
    schema_report &out_;
    instance instance_; // the round's
    later_rounds later_;
    instance_walk walk_;
    // Keys from path_key for the sections and values that already have findings, kept sorted
    // because covered searches by prefix.
    std::set<std::string> covered_;
    // Rule, file, line and column of each finding made, shared by the rounds and annotations.
    std::set<std::tuple<std::string, std::size_t, std::size_t, std::size_t>>
        seen_;
};

} // namespace

// The largest number of times any one name occurs in a section, and at least 1, so that an empty
// model is still validated and can be told of a missing required section. Names given once, twice
// and three times need three rounds.
std::size_t validation_rounds(const config_model &m) {
    std::size_t most = 1;
    for (const section_entry &sec : m.sections)
        for (const name_entry &n : sec.names)
            most = std::max(most, n.occurrences.size());
    return most;
}

namespace {

// Runs the rounds from 0 upwards, then the annotations, and puts the findings in file order.
schema_report report_of(const schema::impl &s, const config_model &m) {
    schema_report out;
    finder find(s, m, out);
    const std::size_t rounds = validation_rounds(m);
    for (std::size_t back = 0; back < rounds; ++back)
        find.round(back);
    find.annotations();
    // The sort is stable, so findings at the same place keep the order they were made in, with
    // validation errors ahead of deprecations and repeats.
    std::stable_sort(out.findings.begin(), out.findings.end(),
                     [](const schema_finding &a, const schema_finding &b) {
                         const lint_place &x = a.finding.where,
                                          &y = b.finding.where;
                         return std::tie(x.file_id, x.line, x.column) <
                                std::tie(y.file_id, y.line, y.column);
                     });
    return out;
}

} // namespace
} // namespace params::schema_detail

namespace params {

schema_report schema::validate(const recording &r) const {
    return schema_detail::report_of(*impl_,
                                    schema_detail::build_model(*impl_, r));
}

schema_report schema::validate(const source &in) const {
    schema_validation check(*this);
    // Passed by reference so that the events reach this very object, whose finish() is called
    // next; it owns its state and can't be copied.
    record_each(in, std::ref(check));
    return check.finish();
}

// What a validation gathers while the input is still being read. It lives on the heap, so its
// address, which handlers() gives to the parse, stays the same when the schema_validation is
// moved.
struct schema_validation::state {
    explicit state(std::shared_ptr<const schema::impl> s)
        : against(std::move(s)), build(*against, true) {}
    // Shares ownership, so the schema's data outlasts the schema object if need be. It must stay
    // declared before build, which is constructed from it.
    std::shared_ptr<const schema::impl> against;
    schema_detail::model_builder build;
    bool finished = false;
    std::exception_ptr error; // the first a handler met, for finish()

    void expect_open() const {
        if (finished)
            throw std::logic_error(
                "params::schema_validation: already finished");
    }

    // The handlers' frame: nothing crosses into the parse, which is C.
    template <class F> static int guarded(void *user, F &&f) noexcept {
        // After the first error the later events are ignored, since the model would be incomplete.
        // The result is 1 either way, so the parse isn't told of the failure; finish() throws it
        // on.
        auto *self = static_cast<state *>(user);
        if (self->error)
            return 1;
        try {
            self->expect_open();
            f(self->build);
        } catch (...) {
            self->error = std::current_exception();
        }
        return 1;
    }
    static schema_detail::model_item place_of(const params_location *w) {
        // Callers run this before they read the location themselves, so a null one ends as a
        // stored error and is never dereferenced. Name and value aren't set here; they go to the
        // builder separately.
        if (w == nullptr)
            throw std::invalid_argument(
                "params::schema_validation: the parse gives no locations");
        return {{},        w->file_id,    w->line,
                w->column, w->value_line, w->value_column};
    }
    static int on_section(void *user, char *name,
                          const params_location *where) noexcept {
        return guarded(user, [&](schema_detail::model_builder &b) {
            const schema_detail::model_item place = place_of(where);
            // The file's name is handed over ahead of the item that refers to it by number, since
            // findings later look the name up by that number.
            b.file(where->file_id, where->file != nullptr ? where->file : "");
            b.add(item_kind::section, name, {}, place);
        });
    }
    static int on_parameter(void *user, char *name, char *value,
                            const params_location *where) noexcept {
        return guarded(user, [&](schema_detail::model_builder &b) {
            const schema_detail::model_item place = place_of(where);
            b.file(where->file_id, where->file != nullptr ? where->file : "");
            b.add(item_kind::parameter, name, value, place);
        });
    }
    // The parse's messages play no part in the schema's verdict and are dropped.
    static void on_message(void *, const params_message *) noexcept {}
    static void on_file(void *user, const params_file_event *e) noexcept {
        guarded(user, [&](schema_detail::model_builder &b) {
            b.file(e->file_id, e->file != nullptr ? e->file : "");
        });
    }
};

schema_validation::schema_validation(const params::schema &s)
    : state_(std::make_unique<state>(s.impl_)) {}
// The moves and the destructor are defined here because destroying the state needs its full type,
// which this file defines.
schema_validation::schema_validation(schema_validation &&) noexcept = default;
schema_validation &
schema_validation::operator=(schema_validation &&) noexcept = default;
schema_validation::~schema_validation() = default;

// Files are passed on at every event, so an item's file is known before the item is added; events
// of other kinds add nothing more. Errors are thrown straight to the caller here, not stored.
void schema_validation::operator()(const recording &r, const record_event &e) {
    state_->expect_open();
    state_->build.files(r);
    if (e.what == record_event::kind::item)
        state_->build.add(r.items.at(e.index));
}

// The user pointer is borrowed: the state must live until the parse using these handlers is over,
// so don't destroy this object or assign over it before then.
params_options schema_validation::handlers() {
    params_options events{};
    events.user = state_.get();
    events.on_section = &state::on_section;
    events.on_parameter = &state::on_parameter;
    events.on_message = &state::on_message;
    events.on_file = &state::on_file;
    return events;
}

schema_report schema_validation::finish() {
    state_->expect_open();
    // Set before the stored error is thrown, so a validation can be finished once even if it
    // failed: a second call throws std::logic_error, not the first error again.
    state_->finished = true;
    if (state_->error)
        std::rethrow_exception(state_->error);
    return schema_detail::report_of(*state_->against, state_->build.finish());
}

} // namespace params
