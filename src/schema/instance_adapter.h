// SPDX-License-Identifier: MIT
// The instance (schema_impl.h's instance_node) as valijson reads a JSON
// document: an adapter of the shape of valijson's own (nlohmann, rapidjson,
// ...), so that valijson walks the instance where it stands instead of a
// JSON copy of it. It reads as the JSON that to_json() makes of it: an
// object's members in the order of their keys, a number an integer or a
// double as it was read.
#ifndef PARAMS_SCHEMA_INSTANCE_ADAPTER_H
#define PARAMS_SCHEMA_INSTANCE_ADAPTER_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <valijson/adapters/nlohmann_json_adapter.hpp>
#include <valijson/internal/adapter.hpp>
#include <valijson/internal/basic_adapter.hpp>
#include <valijson/internal/frozen_value.hpp>

#include "schema_impl.h"

namespace params::schema_detail {

class instance_adapter;
// A member's key is the model's own string, not a copy: valijson takes a
// member's key as a std::string wherever it uses one.
using instance_adapter_member =
    std::pair<const std::string &, instance_adapter>;

class instance_array_iterator;
class instance_object_iterator;

class instance_array {
  public:
    using const_iterator = instance_array_iterator;
    using iterator = instance_array_iterator;
    instance_array() : node_(&empty()) {}
    explicit instance_array(const instance_node &node) : node_(&node) {}
    instance_array_iterator begin() const;
    instance_array_iterator end() const;
    std::size_t size() const { return node_->items().size(); }

  private:
    static const instance_node &empty() {
        static const instance_node none = [] {
            instance_node n;
            n.what = instance_node::kind::array;
            return n;
        }();
        return none;
    }
    const instance_node *node_;
};

class instance_object {
  public:
    using const_iterator = instance_object_iterator;
    using iterator = instance_object_iterator;
    instance_object() : node_(&empty()) {}
    explicit instance_object(const instance_node &node) : node_(&node) {}
    instance_object_iterator begin() const;
    instance_object_iterator end() const;
    instance_object_iterator find(const std::string &key) const;
    std::size_t size() const { return node_->members().size(); }

  private:
    static const instance_node &empty() {
        static const instance_node none{};
        return none;
    }
    const instance_node *node_;
};

class instance_value {
  public:
    instance_value() : node_(&empty()) {}
    explicit instance_value(const instance_node &node) : node_(&node) {}

    // A value that a schema keeps (valijson freezes the schema's, for enum
    // and const; the instance's only on request), as JSON.
    valijson::adapters::FrozenValue *freeze() const {
        return new valijson::adapters::NlohmannJsonFrozenValue(to_json(*node_));
    }

    std::optional<instance_array> getArrayOptional() const {
        if (isArray())
            return std::make_optional(instance_array(*node_));
        return {};
    }
    bool getArraySize(std::size_t &result) const {
        if (!isArray())
            return false;
        result = node_->items().size();
        return true;
    }
    bool getBool(bool &result) const {
        if (!isBool())
            return false;
        result = node_->boolean;
        return true;
    }
    bool getDouble(double &result) const {
        if (!isDouble())
            return false;
        result = node_->number;
        return true;
    }
    bool getInteger(std::int64_t &result) const {
        if (!isInteger())
            return false;
        result = node_->integer;
        return true;
    }
    std::optional<instance_object> getObjectOptional() const {
        if (isObject())
            return std::make_optional(instance_object(*node_));
        return {};
    }
    bool getObjectSize(std::size_t &result) const {
        if (!isObject())
            return false;
        result = node_->members().size();
        return true;
    }
    bool getString(std::string &result) const {
        if (!isString())
            return false;
        result.assign(node_->text.data(), node_->text.size());
        return true;
    }
    static bool hasStrictTypes() { return true; }
    bool isArray() const { return is(instance_node::kind::array); }
    bool isBool() const { return is(instance_node::kind::boolean); }
    bool isDouble() const { return is(instance_node::kind::number); }
    bool isInteger() const { return is(instance_node::kind::integer); }
    bool isNull() const { return false; }
    bool isNumber() const { return isDouble() || isInteger(); }
    bool isObject() const { return is(instance_node::kind::object); }
    bool isString() const { return is(instance_node::kind::string); }

  private:
    bool is(instance_node::kind k) const { return node_->what == k; }
    static const instance_node &empty() {
        static const instance_node none{};
        return none;
    }
    const instance_node *node_;
};

class instance_adapter
    : public valijson::adapters::BasicAdapter<instance_adapter, instance_array,
                                              instance_adapter_member,
                                              instance_object, instance_value> {
  public:
    instance_adapter() = default;
    explicit instance_adapter(const instance_node &node)
        : BasicAdapter(instance_value(node)) {}
};

class instance_array_iterator {
  public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = instance_adapter;
    using difference_type = std::ptrdiff_t;
    using pointer = instance_adapter *;
    using reference = instance_adapter &;

    explicit instance_array_iterator(
        std::vector<instance_node>::const_iterator at)
        : at_(at) {}
    instance_adapter operator*() const { return instance_adapter(*at_); }
    valijson::adapters::DerefProxy<instance_adapter> operator->() const {
        return valijson::adapters::DerefProxy<instance_adapter>(**this);
    }
    bool operator==(const instance_array_iterator &o) const {
        return at_ == o.at_;
    }
    bool operator!=(const instance_array_iterator &o) const {
        return at_ != o.at_;
    }
    const instance_array_iterator &operator++() {
        ++at_;
        return *this;
    }
    instance_array_iterator operator++(int) {
        instance_array_iterator before = *this;
        ++at_;
        return before;
    }
    const instance_array_iterator &operator--() {
        --at_;
        return *this;
    }
    void advance(std::ptrdiff_t n) { at_ += n; }

  private:
    std::vector<instance_node>::const_iterator at_;
};

class instance_object_iterator {
  public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = instance_adapter_member;
    using difference_type = std::ptrdiff_t;
    using pointer = instance_adapter_member *;
    using reference = instance_adapter_member &;

    explicit instance_object_iterator(
        std::vector<instance_member>::const_iterator at)
        : at_(at) {}
    instance_adapter_member operator*() const {
        return instance_adapter_member(*at_->key, instance_adapter(at_->value));
    }
    valijson::adapters::DerefProxy<instance_adapter_member> operator->() const {
        return valijson::adapters::DerefProxy<instance_adapter_member>(**this);
    }
    bool operator==(const instance_object_iterator &o) const {
        return at_ == o.at_;
    }
    bool operator!=(const instance_object_iterator &o) const {
        return at_ != o.at_;
    }
    const instance_object_iterator &operator++() {
        ++at_;
        return *this;
    }
    instance_object_iterator operator++(int) {
        instance_object_iterator before = *this;
        ++at_;
        return before;
    }
    const instance_object_iterator &operator--() {
        --at_;
        return *this;
    }

  private:
    std::vector<instance_member>::const_iterator at_;
};

inline instance_array_iterator instance_array::begin() const {
    return instance_array_iterator(node_->items().begin());
}
inline instance_array_iterator instance_array::end() const {
    return instance_array_iterator(node_->items().end());
}
inline instance_object_iterator instance_object::begin() const {
    return instance_object_iterator(node_->members().begin());
}
inline instance_object_iterator instance_object::end() const {
    return instance_object_iterator(node_->members().end());
}
inline instance_object_iterator
instance_object::find(const std::string &key) const {
    const instance_member *m = find_member(*node_, key);
    const auto &members = node_->members();
    return instance_object_iterator(
        m == nullptr ? members.end() : members.begin() + (m - members.data()));
}

} // namespace params::schema_detail

#endif // PARAMS_SCHEMA_INSTANCE_ADAPTER_H
