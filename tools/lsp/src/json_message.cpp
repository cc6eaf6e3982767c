// SPDX-License-Identifier: MIT
#include "json_message.h"

#include <utility>
#include <vector>

namespace params_lsp {

namespace {

using json = nlohmann::json;

// nlohmann-json's DOM builder, but taking each string from the parser's
// buffer (json::parse copies it).
class MovingBuilder : public nlohmann::json_sax<json> {
  public:
    // The root is borrowed and has to outlive the builder. Each callback returns true to let the
    // parser go on.
    explicit MovingBuilder(json *root) : root_(root) {}

    bool null() override { return Put(nullptr); }
    bool boolean(bool v) override { return Put(v); }
    bool number_integer(number_integer_t v) override { return Put(v); }
    bool number_unsigned(number_unsigned_t v) override { return Put(v); }
    bool number_float(number_float_t v, const string_t &) override {
        return Put(v);
    }
    bool string(string_t &v) override { return Put(std::move(v)); }
    bool binary(binary_t &v) override {
        return Put(json::binary(std::move(v)));
    }
    bool start_object(std::size_t) override { return Open(json::object()); }
    bool key(string_t &v) override {
        key_ = std::move(v);
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(json::array()); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t, const std::string &,
                     const nlohmann::detail::exception &) override {
        // Stops the parse without throwing; sax_parse then returns false, and ParseMessage turns
        // that into a discarded value.
        return false;
    }

  private:
    // Where the next value goes: the root, the array's end, or the key.
    json *Slot() {
        if (stack_.empty())
            return root_;
        json &top = *stack_.back();
        if (top.is_array()) {
            // Growing an array may move its elements, but no pointer on the stack is lost: while
            // this array is on top, none of its elements is open.
            top.push_back(nullptr);
            return &top.back();
        }
        // The key was stored by key() just before. A repeated key finds the same member, so its
        // last value replaces the earlier one.
        return &top[key_];
    }
    bool Put(json v) {
        *Slot() = std::move(v);
        return true;
    }
    bool Open(json v) {
        json *slot = Slot();
        *slot = std::move(v);
        // Pushes the container's address in its final place, so later values are built there
        // directly. For {"a":[1]} the stack holds the root, then the array under "a"; 1 goes to
        // the array's end.
        stack_.push_back(slot);
        return true;
    }
    bool Close() {
        // The parser reports an end only for a container it has started, so the stack is not empty
        // here.
        stack_.pop_back();
        return true;
    }

    json *root_;
    std::vector<json *> stack_;
    std::string key_;
};

} // namespace

json ParseMessage(std::string_view body) {
    json root;
    MovingBuilder builder(&root);
    if (!json::sax_parse(body, &builder))
        return json(json::value_t::discarded);
    return root;
}

} // namespace params_lsp
