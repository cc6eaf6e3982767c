// SPDX-License-Identifier: MIT
// Loading a schema: the JSON read with its place on error, every $ref put
// in place (only files in the schema's folder, no cycle, within the size
// limit), the keywords that valijson would take badly checked with their
// JSON pointers, and valijson's compiled form made.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <valijson/adapters/nlohmann_json_adapter.hpp>
#include <valijson/schema_parser.hpp>

#include "schema_impl.h"

namespace params::schema_detail {
namespace {

namespace fs = std::filesystem;

// The size on disk is tested before the file is opened, so one that is too large is refused
// without being read. The limit is inclusive: a file of exactly `max_size` bytes passes.
std::string read_whole(const std::string &path, std::size_t max_size) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec)
        throw schema_error(path, "", "cannot be read: " + ec.message());
    if (size > max_size)
        throw schema_error(path, "",
                           "is larger than the limit of " +
                               std::to_string(max_size) + " bytes");
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A failed opening leaves `in` failed, so this one test covers it as well. An empty file
    // passes: the copy then marks `text` as failed, not `in`, and the result is empty.
    if (!in)
        throw schema_error(
            path, "", std::string("cannot be read: ") + std::strerror(errno));
    return text.str();
}

// "LINE:COLUMN" of the byte at `offset` (counted from 1, as nlohmann does).
std::string line_column(std::string_view text, std::size_t offset) {
    // The byte at `offset` is not itself counted. For "{\n x" and offset 4 the loop steps over
    // three bytes: the brace leads to 1:2, the newline to 2:1 and the blank to 2:2, where the x
    // stands. Columns count bytes, so a two-byte UTF-8 letter adds two.
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i + 1 < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return std::to_string(line) + ':' + std::to_string(column);
}

json parse_json(std::string_view text, const std::string &file) {
    try {
        return json::parse(text.begin(), text.end());
    } catch (const json::parse_error &e) {
        throw schema_error(file, line_column(text, e.byte),
                           std::string("invalid JSON: ") + e.what());
    }
}

std::string pointer_to(const std::string &at, const std::string &key) {
    std::string escaped;
    // One pass, character by character, so the ~ of an escape just written is not escaped again:
    // "a/b~c" becomes "a~1b~0c".
    for (char c : key)
        escaped += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
    return at + '/' + escaped;
}

bool is_type_name(const json &t) {
    static const char *const names[] = {
        "string", "integer", "number", "boolean", "array", "object", "null"};
    if (!t.is_string())
        return false;
    for (const char *n : names)
        if (t.get<std::string>() == n)
            return true;
    return false;
}

// Compiled once here, and kept for the schema's look-ups and validation.
void check_regex(const std::string &pattern, const std::string &file,
                 const std::string &at, compiled_patterns &patterns) {
    // Only patterns that compiled are in the map, so a repeat, as in a $ref target copied to many
    // places, can return at once.
    if (patterns.count(pattern) != 0)
        return;
    try {
        patterns.emplace(pattern, std::regex(pattern, std::regex::ECMAScript));
    } catch (const std::regex_error &e) {
        throw schema_error(file, at,
                           "\"" + pattern +
                               "\" is not a valid regular expression (" +
                               e.what() + ")");
    }
}

// The keywords of one schema object that valijson would accept and then
// fail on, or reject without saying where.
void check_keywords(const json &node, const std::string &file,
                    const std::string &at, compiled_patterns &patterns) {
    if (const json *p = keyword(&node, "pattern"); p && p->is_string())
        check_regex(p->get<std::string>(), file, pointer_to(at, "pattern"),
                    patterns);
    if (const json *pp = keyword(&node, "patternProperties");
        pp && pp->is_object())
        for (const auto &[key, value] : pp->items())
            check_regex(key, file,
                        pointer_to(pointer_to(at, "patternProperties"), key),
                        patterns);
    if (const json *t = keyword(&node, "type")) {
        // A list needs at least one entry and a type name in each: ["integer", "null"] passes, []
        // and ["integer", 5] do not. For a single name the loop below runs over an empty array.
        bool ok = t->is_array() ? !t->empty() : is_type_name(*t);
        for (const json &each : t->is_array() ? *t : json::array())
            ok = ok && is_type_name(each);
        if (!ok)
            throw schema_error(file, pointer_to(at, "type"),
                               "\"type\" must name JSON types");
    }
}

// Puts every $ref's target in its place. A $ref replaces the object that
// holds it, as draft 7 says (its other keywords are not looked at).
class ref_resolver {
  public:
    ref_resolver(std::string file, std::string folder, std::size_t max_size)
        : main_(std::move(file)), folder_(std::move(folder)),
          max_size_(max_size) {}

    // `node` with its $refs put in place: each $ref object replaced by an
    // expanded copy of what it names, the rest kept where it is.
    void expand(json &node, const std::string &file, const std::string &at) {
        // $refs can multiply: ten levels that each name the next one twice make 1,024 copies from
        // a short text. So each value visited counts, those in copies too, and the count is not
        // reset. With 16,000 bytes in max_size_ the 1,001st visit throws.
        if (++nodes_ > max_size_ / 16)
            throw schema_error(main_, "",
                               "grows beyond the size limit with its $refs");
        if (node.is_array()) {
            for (std::size_t i = 0; i < node.size(); ++i)
                expand(node[i], file, pointer_to(at, std::to_string(i)));
            return;
        }
        if (!node.is_object())
            return;
        if (const json *ref = keyword(&node, "$ref"); ref && ref->is_string()) {
            // follow() is done before the assignment destroys the object that `ref` points into.
            // Its result is expanded already, so there is nothing left to walk here.
            node =
                follow(ref->get<std::string>(), file, pointer_to(at, "$ref"));
            return;
        }
        check_keywords(node, file, at, patterns_);
        for (auto &[key, value] : node.items())
            if (!is_data(key))
                expand(value, file, pointer_to(at, key));
    }

    // Must come before expand(): a $ref without a file part is looked up in docs_ under the name
    // of the file it stands in, and at() throws if that is absent. The copy kept here stays
    // unexpanded.
    void add_main(json doc) { docs_[main_] = std::move(doc); }
    // The patterns met, compiled.
    compiled_patterns take_patterns() { return std::move(patterns_); }

  private:
    // Keywords whose values are instances, not schemas.
    static bool is_data(const std::string &key) {
        return key == "enum" || key == "const" || key == "default" ||
               key == "examples";
    }

    json follow(const std::string &ref, const std::string &file,
                const std::string &at) {
        // "types.json#/definitions/port" splits into the file "types.json" and the pointer
        // "/definitions/port". "#/definitions/port" has no file part and stays in the file that
        // holds it, which need not be the main schema.
        const std::size_t hash = ref.find('#');
        const std::string target_file = ref.substr(0, hash);
        const std::string fragment =
            hash == std::string::npos ? "" : ref.substr(hash + 1);
        const std::string doc_key =
            target_file.empty() ? file : file_of(target_file, file, at);
        const json &doc = docs_.at(doc_key);
        const json *target = nullptr;
        // A fragment that is no JSON pointer, such as "port", makes the library throw. `target`
        // then stays null, and the error below reports it with the place of the $ref.
        try {
            const json::json_pointer pointer(fragment);
            if (doc.contains(pointer))
                target = &doc.at(pointer);
        } catch (const json::exception &) {
        }
        if (target == nullptr)
            throw schema_error(file, at,
                               "$ref \"" + ref + "\" names nothing there");
        const std::string id = doc_key + '#' + fragment;
        // open_ holds the targets being expanded at this moment, outermost first. If A names B and
        // B names A, both are open when A comes up again, and the load fails. Two neighbours may
        // name the same target, since the first is popped before the second begins.
        for (const std::string &open : open_)
            if (open == id)
                throw schema_error(file, at,
                                   "$ref \"" + ref + "\" is recursive");
        open_.push_back(id);
        // A copy, because docs_ must keep the text's own form for later $refs. The $refs inside it
        // are resolved from `doc_key`, the file they were written in.
        json out = *target;
        expand(out, doc_key, fragment);
        open_.pop_back();
        return out;
    }

    // The display name of a file a $ref names, read the first time.
    std::string file_of(const std::string &name, const std::string &from,
                        const std::string &at) {
        if (folder_.empty())
            throw schema_error(from, at,
                               "$ref \"" + name +
                                   "\" names a file, but the schema has no "
                                   "folder to look in");
        std::error_code ec;
        // Both paths are made canonical so that ".." steps and symbolic links are followed before
        // they are compared. With the folder "conf", "sub/../a.json" comes to "a.json" and passes,
        // while "../b.json" still begins with ".." and is refused. Names start from the schema's
        // folder whichever file holds the $ref; `from` serves only the errors.
        const fs::path base = fs::weakly_canonical(folder_, ec);
        const fs::path path = fs::weakly_canonical(base / name, ec);
        const auto rel = path.lexically_relative(base);
        if (ec || rel.empty() || *rel.begin() == "..")
            throw schema_error(from, at,
                               "$ref \"" + name +
                                   "\" is outside the schema's folder");
        // Built from the relative path, so that several spellings of one file share one entry in
        // docs_ and one id in the check for cycles.
        std::string key = (fs::path(folder_) / rel).string();
        if (docs_.count(key) != 0)
            return key;
        if (!fs::is_regular_file(path))
            throw schema_error(from, at,
                               "$ref \"" + name + "\" names a missing file");
        // The files share one allowance: with 1,000 bytes in max_size_ and 600 read, the next may
        // have at most 400.
        const std::string text = read_whole(key, max_size_ - total_);
        total_ += text.size();
        docs_[key] = parse_json(text, key);
        return key;
    }

    std::string main_, folder_;
    std::size_t max_size_;
    std::size_t total_ = 0;
    std::size_t nodes_ = 0;
    compiled_patterns patterns_;
    std::map<std::string, json> docs_; // by display name
    std::vector<std::string> open_;    // the $refs being put in place
};

} // namespace

std::shared_ptr<schema::impl> load_schema(std::string_view text,
                                          const std::string &name,
                                          const std::string &folder,
                                          const schema_load_options &options) {
    if (text.size() > options.max_size)
        throw schema_error(name, "",
                           "is larger than the limit of " +
                               std::to_string(options.max_size) + " bytes");
    json doc = parse_json(text, name);
    // Draft 7 also has the schemas `true` and `false`. They hold no keywords, so the steps below
    // find nothing in them to expand or index.
    if (!doc.is_object() && !doc.is_boolean())
        throw schema_error(name, "", "a schema is a JSON object");
    auto out = std::make_shared<schema::impl>();
    out->file = name;
    out->root = doc;
    // The $refs name places in the schema as it is written.
    ref_resolver refs(name, folder, options.max_size - text.size());
    refs.add_main(std::move(doc));
    refs.expand(out->root, name, "");
    out->patterns = refs.take_patterns();
    out->case_sensitive = flag(&out->root, case_sensitive_keyword);
    try {
        valijson::SchemaParser parser(valijson::SchemaParser::kDraft7);
        valijson::adapters::NlohmannJsonAdapter adapter(out->root);
        parser.populateSchema(adapter, out->compiled);
    } catch (const std::exception &e) {
        throw schema_error(name, "",
                           std::string("invalid schema: ") + e.what());
    }
    // Comes last, since the indexes are keyed by addresses inside out->root and are made with the
    // case flag and patterns set above. Replacing or changing root afterwards would leave them
    // stale.
    index_properties(*out);
    return out;
}

} // namespace params::schema_detail

namespace params {

schema schema::load(const std::string &path,
                    const schema_load_options &options) {
    const std::string text = schema_detail::read_whole(path, options.max_size);
    // A bare file name such as "a.json" has no parent path, and the resolver refuses files when
    // the folder is empty, hence the "." below.
    const std::string folder =
        std::filesystem::path(path).parent_path().string();
    return schema(schema_detail::load_schema(
        text, path, folder.empty() ? "." : folder, options));
}

schema schema::load_text(std::string_view text, const std::string &name,
                         const std::string &folder,
                         const schema_load_options &options) {
    // The folder is passed on as given: with an empty one, $refs to files are refused while those
    // within the text still work.
    return schema(schema_detail::load_schema(text, name, folder, options));
}

std::string schema::resolved_json() const { return impl_->root.dump(2); }

} // namespace params
