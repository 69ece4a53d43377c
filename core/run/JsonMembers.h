// Reading a member of a JSON object the core was given or keeps: what is missing, of another
// type or not an object at all reads as none (or the caller's default), never as an exception.
#pragma once

#include "run/Json.h"

#include "support/CheckedNumber.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

namespace kyr {

// The member, or null.
inline const Json& member(const Json& object, const char* key) {
    static const Json none;
    if (!object.is_object()) return none;
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

// A string member; empty for anything else.
inline std::string text(const Json& object, const char* key) {
    const Json& value = member(object, key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

// A string member, or an integer one in its digits; empty for anything else.
inline std::string textOrInteger(const Json& object, const char* key) {
    const Json& value = member(object, key);
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return value.dump();
    return {};
}

// A true boolean member.
inline bool flag(const Json& object, const char* key) {
    const Json& value = member(object, key);
    return value.is_boolean() && value.get<bool>();
}

// Any number member, as a double.
inline std::optional<double> number(const Json& object, const char* key) {
    const Json& value = member(object, key);
    if (!value.is_number()) return std::nullopt;
    return value.get<double>();
}

// A number of the type asked for: a floating-point one must be finite, an integer one must be
// an integer the type holds. A double where an integer is due is none, as a text would be.
template <class T> std::optional<T> numberAs(const Json& value) {
    if constexpr (std::is_floating_point_v<T>) {
        if (!value.is_number()) return std::nullopt;
        const auto x = value.get<double>();
        return std::isfinite(x) ? std::optional<T>(static_cast<T>(x)) : std::nullopt;
    } else {
        if (value.is_number_unsigned())
            return talvix::support::checkedInteger<T>(value.get<std::uint64_t>());
        if (value.is_number_integer())
            return talvix::support::checkedInteger<T>(value.get<std::int64_t>());
        return std::nullopt;
    }
}

template <class T> std::optional<T> numberAs(const Json& object, const char* key) {
    return numberAs<T>(member(object, key));
}

// A member as the type asked for, by the library's own conversion; `otherwise` where it is
// missing or does not convert.
template <class T> T memberOr(const Json& object, const char* key, T otherwise) {
    const Json& value = member(object, key);
    if (value.is_null()) return otherwise;
    try {
        return value.get<T>();
    } catch (const Json::exception&) {
        return otherwise;
    }
}

} // namespace kyr
