// SPDX-License-Identifier: MIT
// A document's value, or the schema's default, read as the schema's type for
// it: the typed lookup of schema::get().
#include "schema_impl.h"

namespace params::schema_detail {
namespace {

// One type's reading of the text, or nothing when the text is not of it.
std::optional<schema_value> read_as(schema_type type, std::string_view text) {
    switch (type) {
    case schema_type::string:
        return schema_value(std::string(text));
    case schema_type::integer: {
        long long n = 0;
        if (detail::read_integer(text, n) == detail::read_fault::none)
            return schema_value(n);
        break;
    }
    case schema_type::number: {
        double x = 0;
        if (detail::read_floating(text, x) == detail::read_fault::none)
            return schema_value(x);
        break;
    }
    case schema_type::boolean: {
        bool b = false;
        if (detail::read_boolean(text, b) == detail::read_fault::none)
            return schema_value(b);
        break;
    }
    case schema_type::array:
        return schema_value(detail::read_list(text));
    }
    return std::nullopt;
}

// The type's reading by convert_text, which throws conversion_error with
// its words for what is wrong.
schema_value convert_as(schema_type type, std::string_view text,
                        std::string_view name, std::string_view file,
                        std::size_t line) {
    switch (type) {
    case schema_type::integer:
        return convert_text<long long>(text, name, file, line);
    case schema_type::number:
        return convert_text<double>(text, name, file, line);
    case schema_type::boolean:
        return convert_text<bool>(text, name, file, line);
    case schema_type::array:
        return convert_text<std::vector<std::string>>(text, name, file, line);
    case schema_type::string:
        break;
    }
    return convert_text<std::string>(text, name, file, line);
}

// The first of the types that reads the text; when none does, the first
// one's conversion_error.
schema_value read_typed(const std::vector<schema_type> &types,
                        std::string_view text, std::string_view name,
                        std::string_view file, std::size_t line) {
    for (schema_type type : types)
        if (std::optional<schema_value> v = read_as(type, text))
            return std::move(*v);
    return convert_as(types.front(), text, name, file, line);
}

} // namespace
} // namespace params::schema_detail

namespace params {

std::optional<schema_value> schema::get(const document &d,
                                        std::string_view section,
                                        std::string_view name) const {
    using namespace schema_detail;
    std::vector<schema_type> types =
        known_types(parameter_schema(*impl_, section, name));
    if (types.empty())
        types.push_back(schema_type::string);
    if (const setting *s = d.find(section, name))
        return read_typed(types, s->value, s->name, s->file, s->line);
    const std::optional<std::string> fallback = default_of(section, name);
    if (!fallback)
        return std::nullopt;
    // A default the schema's own type refuses is the schema's fault.
    try {
        return read_typed(types, *fallback, name, impl_->file, 0);
    } catch (const conversion_error &e) {
        const std::string prefix = impl_->file + ":0: ";
        throw schema_error(impl_->file, "",
                           "section \"" + std::string(section) +
                               "\": the default " +
                               std::string(e.what()).substr(prefix.size()));
    }
}

const std::string &schema::file() const noexcept { return impl_->file; }

} // namespace params
