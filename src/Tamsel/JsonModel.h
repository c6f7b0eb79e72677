#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace Velmora::Tamsel {

// One stored property of a record: its name in the JSON text and the member holding it.
// A record lists its properties in declaration order through a static JsonProperties()
// returning a tuple of these; the writer keeps that order and the reader matches names.
template <typename Owner, typename Member>
struct JsonProperty {
    std::string_view Name;
    Member Owner::*Field;
};
template <typename Owner, typename Member>
JsonProperty(std::string_view, Member Owner::*) -> JsonProperty<Owner, Member>;
template <typename Owner, typename Member>
JsonProperty(const char*, Member Owner::*) -> JsonProperty<Owner, Member>;

template <typename T>
concept JsonRecord = requires { T::JsonProperties(); };

// Member names of an enumeration, so a value given by name can be read. Specialise with a
// static constexpr array `Members` of (name, value) pairs. Without one, only numbers are read.
template <typename E>
struct JsonEnumNames;

template <typename E>
concept JsonNamedEnum = std::is_enum_v<E> && requires { JsonEnumNames<E>::Members; };

namespace detail {
template <typename T>
struct IsVector : std::false_type {};
template <typename U, typename A>
struct IsVector<std::vector<U, A>> : std::true_type {};
template <typename T>
struct IsOptional : std::false_type {};
template <typename U>
struct IsOptional<std::optional<U>> : std::true_type {};
} // namespace detail

// The deepest nesting of objects and arrays that a value of type T can have in its text.
template <typename T>
constexpr int JsonDepth() {
    if constexpr (detail::IsOptional<T>::value) {
        return JsonDepth<typename T::value_type>();
    } else if constexpr (detail::IsVector<T>::value) {
        return 1 + JsonDepth<typename T::value_type>();
    } else if constexpr (JsonRecord<T>) {
        return 1 + std::apply(
                       [](auto... p) {
                           return std::max({0, JsonDepth<std::remove_cvref_t<decltype(std::declval<T>().*(p.Field))>>()...});
                       },
                       T::JsonProperties());
    } else {
        return 0;
    }
}

} // namespace Velmora::Tamsel
