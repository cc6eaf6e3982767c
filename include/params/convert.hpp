// SPDX-License-Identifier: MIT
// How params::document reads a value's text as a type: one rule per kind,
// each stated above its reader. No locale is consulted and the whole text
// must be the value (a value never has blanks at its ends, as the parser
// drops them, except a continuation's kept blank, which is refused).
#ifndef PARAMS_CONVERT_HPP
#define PARAMS_CONVERT_HPP

#include <charconv>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

namespace params {

// A value that is not of the type asked for. what() reads
//   server.conf:12: "max connections" is not an integer: "ten"
class conversion_error : public std::runtime_error {
  public:
    conversion_error(std::string file, std::size_t line, std::string name,
                     std::string text, const std::string &problem)
        : std::runtime_error(file + ':' + std::to_string(line) + ": \"" + name +
                             "\" " + problem + ": \"" + text + '"'),
          file_(std::move(file)), line_(line), name_(std::move(name)),
          text_(std::move(text)) {}
    const std::string &file() const noexcept { return file_; }
    std::size_t line() const noexcept { return line_; }
    const std::string &name() const noexcept { return name_; }
    const std::string &text() const noexcept { return text_; }

  private:
    std::string file_;
    std::size_t line_;
    std::string name_;
    std::string text_;
};

namespace detail {

constexpr char ascii_lower(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool equals_ignoring_case(std::string_view a,
                                 std::string_view b) noexcept {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    return true;
}

// What a reader found wrong: the text is not of the kind at all, or it
// is, but the value does not fit the type.
enum class read_fault { none, not_of_kind, out_of_range };

// from_chars refuses a leading '+'; it is dropped here unless another sign
// follows, which from_chars would then take ("+-1" stays refused).
inline std::string_view without_plus(std::string_view text) noexcept {
    if (text.size() >= 2 && text[0] == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    return text;
}

inline read_fault fault_of(std::errc ec, const char *end,
                           const char *want_end) noexcept {
    if (ec == std::errc::result_out_of_range)
        return read_fault::out_of_range;
    if (ec != std::errc() || end != want_end)
        return read_fault::not_of_kind;
    return read_fault::none;
}

// Integers: decimal digits with an optional sign, '+' or '-', as the whole
// text; a value the type cannot hold (a '-' for an unsigned type too) is
// out of range.
template <class T> read_fault read_integer(std::string_view text, T &out) {
    text = without_plus(text);
    if (std::is_unsigned_v<T> && !text.empty() && text[0] == '-') {
        T ignored{};
        const auto r = std::from_chars(text.data() + 1,
                                       text.data() + text.size(), ignored);
        const bool digits = r.ec != std::errc::invalid_argument &&
                            r.ptr == text.data() + text.size();
        return digits ? read_fault::out_of_range : read_fault::not_of_kind;
    }
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return fault_of(r.ec, r.ptr, text.data() + text.size());
}

// Floating point: what from_chars reads in its general format (1.5, -2,
// 3e8, inf, nan), with an optional leading '+', as the whole text; a value
// beyond the type's range is out of range.
template <class T> read_fault read_floating(std::string_view text, T &out) {
    text = without_plus(text);
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out,
                                   std::chars_format::general);
    return fault_of(r.ec, r.ptr, text.data() + text.size());
}

// Booleans: yes/no, true/false, on/off, 1/0, in any ASCII case.
inline read_fault read_boolean(std::string_view text, bool &out) noexcept {
    static constexpr std::string_view truths[] = {"yes", "true", "on", "1"};
    static constexpr std::string_view falsehoods[] = {"no", "false", "off",
                                                      "0"};
    for (std::string_view word : truths)
        if (equals_ignoring_case(text, word))
            return out = true, read_fault::none;
    for (std::string_view word : falsehoods)
        if (equals_ignoring_case(text, word))
            return out = false, read_fault::none;
    return read_fault::not_of_kind;
}

// Lists: the items are the runs of characters other than commas, spaces
// and tabs ("a, b  c,,d" is a, b, c, d; an empty value is no item).
inline std::vector<std::string> read_list(std::string_view text) {
    std::vector<std::string> items;
    std::string item;
    for (char c : text) {
        if (c == ',' || c == ' ' || c == '\t') {
            if (!item.empty())
                items.push_back(std::move(item));
            item.clear();
        } else {
            item += c;
        }
    }
    if (!item.empty())
        items.push_back(std::move(item));
    return items;
}

template <class T>
constexpr bool is_character_v =
    std::is_same_v<T, char> || std::is_same_v<T, wchar_t> ||
    std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t>;

template <class T>
constexpr bool is_integer_v =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !is_character_v<T>;

template <class T>
constexpr bool is_convertible_v =
    std::is_same_v<T, std::string> || std::is_same_v<T, bool> ||
    is_integer_v<T> || std::is_floating_point_v<T> ||
    std::is_same_v<T, std::vector<std::string>>;

// The words of the message: "is not an integer", "is out of range", ...
template <class T> constexpr const char *kind_problem() noexcept {
    if constexpr (std::is_same_v<T, bool>)
        return "is not a boolean";
    else if constexpr (std::is_floating_point_v<T>)
        return "is not a number";
    else
        return "is not an integer";
}

template <class T> read_fault read_value(std::string_view text, T &out) {
    if constexpr (std::is_same_v<T, bool>)
        return read_boolean(text, out);
    else if constexpr (std::is_floating_point_v<T>)
        return read_floating(text, out);
    else
        return read_integer(text, out);
}

} // namespace detail

// Reads `text`, the value of `name` at file:line, as T: std::string (the
// text itself), bool, an integer type (not a character type), float,
// double, long double, or std::vector<std::string> (a list). Throws
// conversion_error when the text is not a T.
template <class T>
T convert_text(std::string_view text, std::string_view name,
               std::string_view file, std::size_t line) {
    static_assert(detail::is_convertible_v<T>,
                  "params: a value converts to std::string, bool, an "
                  "integer type, a floating-point type or "
                  "std::vector<std::string>");
    if constexpr (std::is_same_v<T, std::string>) {
        return std::string(text);
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        return detail::read_list(text);
    } else if constexpr (detail::is_convertible_v<T>) {
        T out{};
        const detail::read_fault fault = detail::read_value(text, out);
        if (fault == detail::read_fault::none)
            return out;
        const char *problem = fault == detail::read_fault::out_of_range
                                  ? "is out of range"
                                  : detail::kind_problem<T>();
        throw conversion_error(std::string(file), line, std::string(name),
                               std::string(text), problem);
    } else {
        return T{};
    }
}

} // namespace params

#endif // PARAMS_CONVERT_HPP
