/*
 * Converts records to JSON text and back, choosing a branch for each member type at compile time.
 * Writing walks the record and feeds a JsonTextWriter in order; reading has JsonDocument build the
 * document first and then walks it alongside the record. Read and ReadProperty call each other
 * through nested records, and a mismatch travels up as a JsonConversionError that gains a piece of
 * its path at each level. Reading uses the document up, because texts are moved out and list
 * elements are emptied, so it can be walked just once.
 */
#pragma once
#include "Tamsel/JsonDocument.h"
#include "Tamsel/JsonModel.h"
#include "Tamsel/JsonTextWriter.h"
#include "Tamsel/TextEncoding.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace Velmora::Tamsel {

// A value of the text that does not fit the member it belongs to. The location
// ("Items[2].FileSize") is built on the way out, so reading pays nothing for it.
class JsonConversionError : public std::runtime_error {
public:
    // The problem is a phrase that continues a sentence, such as "is not a text". The base class
    // gets a copy before the move, so what() gives the bare phrase and Message() the full
    // sentence.
    JsonConversionError(std::string location, std::string problem)
        : std::runtime_error(problem), location_(std::move(location)), problem_(std::move(problem)) {}
    // For the path Items[2].FileSize the location grows from the right: "FileSize", then
    // "[2].FileSize", then "Items[2].FileSize". No dot is added before a bracket or at the
    // innermost name.
    void PrependProperty(std::string_view name) {
        location_ = location_.empty() || location_.front() == '[' ? std::string(name) + location_
                                                                   : std::string(name) + "." + location_;
    }
    // A dot follows the index when a name comes next; nested lists join directly, as in "[1][0]".
    void PrependIndex(std::size_t index) {
        const bool property = !location_.empty() && location_.front() != '[';
        location_ = "[" + std::to_string(index) + "]" + (property ? "." : "") + location_;
    }
    // An empty location means that the outermost value itself did not fit.
    std::string Message() const {
        const std::string what = location_.empty() ? std::string("the file's JSON value") : "the value of \"" + location_ + "\"";
        return "The file's content does not fit the expected data: " + what + " " + problem_ + ".";
    }

private:
    std::string location_;
    std::string problem_;
};

// Turns records (types with JsonProperties()) into the stored text form and back.
class JsonSerializer {
public:
    template <typename T>
    static std::string Serialize(const T& value) {
        JsonTextWriter writer;
        Write(writer, value);
        return writer.Take();
    }

    // Nothing for text holding only white space or null. Throws std::runtime_error with a
    // clear message for invalid JSON, nesting deeper than T can have, or values that do not
    // fit. Properties are matched by name, exactly or else ignoring case; unknown ones are
    // skipped; missing ones keep the values of a new T.
    template <typename T>
    static std::optional<T> Deserialize(std::string_view text) {
        bool bytesProtected = false;
        // The depth limit comes from T: a record with a list of flat records allows 3 levels. It
        // applies to the whole text, so an unknown property nested deeper than that is refused
        // even though reading would skip it.
        auto document = JsonDocument::Parse(text, JsonDepth<T>(), bytesProtected);
        if (!document) return std::nullopt;
        T value{};
        try {
            Reader{bytesProtected}.Read(*document, value);
        } catch (const JsonConversionError& e) {
            // The path is complete only here, after the error has passed through all the levels.
            // Errors from JsonDocument::Parse arise before the try block and pass through
            // unchanged.
            throw std::runtime_error(e.Message());
        }
        return value;
    }

private:
    using Json = nlohmann::json;

    template <typename V>
    static void Write(JsonTextWriter& w, const V& v) {
        // bool has to be tested before the integer branches, because it counts as an unsigned
        // integral type and would be written as 1 or 0.
        if constexpr (std::is_same_v<V, bool>) {
            w.Bool(v);
        } else if constexpr (std::is_enum_v<V>) {
            // Enumerations are written as numbers even when they have member names; the reader
            // accepts both forms.
            w.Int(static_cast<std::int64_t>(static_cast<std::underlying_type_t<V>>(v)));
        } else if constexpr (std::is_integral_v<V> && std::is_signed_v<V>) {
            w.Int(v);
        } else if constexpr (std::is_integral_v<V>) {
            w.UInt(v);
        } else if constexpr (std::is_same_v<V, std::string>) {
            w.String(v);
        } else if constexpr (detail::IsOptional<V>::value) {
            if (v) {
                Write(w, *v);
            } else {
                // An empty optional is written as null, not left out, since its property name is
                // already in the text.
                w.Null();
            }
        } else if constexpr (detail::IsVector<V>::value) {
            w.BeginArray();
            for (const auto& element : v) Write(w, element);
            w.EndArray();
        } else {
            static_assert(JsonRecord<V>, "no stored text form for this type");
            w.BeginObject();
            // The comma fold runs from left to right, so each name comes directly before its value
            // and the properties keep their listed order.
            std::apply([&](const auto&... p) { ((w.PropertyName(p.Name), Write(w, v.*(p.Field))), ...); },
                       V::JsonProperties());
            w.EndObject();
        }
    }

    // Folds the letters A to Z only; other bytes, including those of non-ASCII letters, must match
    // exactly.
    static bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
            if (lower(a[i]) != lower(b[i])) return false;
        }
        return true;
    }

    // Reads a document into records, taking texts out of it and freeing each list element
    // once it is read.
    struct Reader {
        bool bytesProtected;

        template <typename I>
        static I ReadInteger(const Json& j) {
            // The parser stores non-negative whole numbers as unsigned and negative ones as
            // signed. A number out of range falls through to the throw at the end: 300 for an
            // 8-bit unsigned member is refused, not cut to 44. Numbers written as 5.0 or 1e3 are
            // stored as floating point and refused too.
            if (j.is_number_unsigned()) {
                const auto n = j.get<std::uint64_t>();
                if (n <= static_cast<std::uint64_t>(std::numeric_limits<I>::max())) return static_cast<I>(n);
            } else if (j.is_number_integer()) {
                const auto n = j.get<std::int64_t>();
                if constexpr (std::is_signed_v<I>) {
                    if (n >= std::numeric_limits<I>::min() && n <= std::numeric_limits<I>::max()) return static_cast<I>(n);
                } else {
                    // The sign is tested before the cast, as -1 would otherwise turn into a huge
                    // unsigned number.
                    if (n >= 0 && static_cast<std::uint64_t>(n) <= std::numeric_limits<I>::max()) return static_cast<I>(n);
                }
            }
            throw JsonConversionError({}, "is not a whole number in the range " + std::to_string(std::numeric_limits<I>::min())
                                              + " to " + std::to_string(std::numeric_limits<I>::max()));
        }

        template <typename E>
        static E ReadEnum(const Json& j) {
            using U = std::underlying_type_t<E>;
            if constexpr (JsonNamedEnum<E>) {
                if (j.is_string()) {
                    const auto& name = j.get_ref<const std::string&>();
                    // Exact names are tried over the whole list first, so members that differ only
                    // in letter case stay distinguishable.
                    for (const auto& [member, value] : JsonEnumNames<E>::Members)
                        if (member == name) return value;
                    for (const auto& [member, value] : JsonEnumNames<E>::Members)
                        if (EqualsIgnoringCase(member, name)) return value;
                    throw JsonConversionError({}, "is not the name of a member of its enumeration");
                }
            }
            if (!j.is_number_integer()) throw JsonConversionError({}, "is neither a whole number nor a member name");
            // The number is checked against the underlying type, not against the members, so a
            // value without a named member is accepted.
            return static_cast<E>(ReadInteger<U>(j));
        }

        // The text's property of that name, or else the first one whose name differs only in
        // letter case; left at its value when there is none.
        template <typename V, typename P>
        void ReadProperty(Json& object, V& out, const P& property) {
            auto it = object.find(std::string(property.Name));
            if (it == object.end()) {
                // The fallback visits names in the sorted order of the library's object, not in
                // the order of the text.
                for (it = object.begin(); it != object.end(); ++it)
                    if (EqualsIgnoringCase(it.key(), property.Name)) break;
                if (it == object.end()) return;
            }
            try {
                // A property that is present but null is not treated as missing: unless the member
                // is optional, it is an error.
                Read(*it, out.*(property.Field));
            } catch (JsonConversionError& e) {
                // The error is caught by non-const reference, so the rethrown object carries the
                // longer path.
                e.PrependProperty(property.Name);
                throw;
            }
        }

        template <typename V>
        void Read(Json& j, V& out) {
            if constexpr (std::is_same_v<V, bool>) {
                if (!j.is_boolean()) throw JsonConversionError({}, "is not true or false");
                out = j.get<bool>();
            } else if constexpr (std::is_enum_v<V>) {
                out = ReadEnum<V>(j);
            } else if constexpr (std::is_integral_v<V>) {
                out = ReadInteger<V>(j);
            } else if constexpr (std::is_same_v<V, std::string>) {
                // The type is checked before get_ref, whose own exception type would slip past the
                // handler in Deserialize.
                if (!j.is_string()) throw JsonConversionError({}, "is not a text");
                out = std::move(j.get_ref<std::string&>());
                if (bytesProtected) TextEncoding::RestoreInvalidBytes(out);
            } else if constexpr (detail::IsOptional<V>::value) {
                if (j.is_null()) {
                    out.reset();
                } else {
                    // emplace replaces any earlier content with a new value, so no members of an
                    // old one remain.
                    Read(j, out.emplace());
                }
            } else if constexpr (detail::IsVector<V>::value) {
                if (!j.is_array()) throw JsonConversionError({}, "is not a list");
                // Elements go into a local list, so the member keeps its old content if one of
                // them fails.
                V list;
                list.reserve(j.size());
                for (std::size_t i = 0; i < j.size(); ++i) {
                    try {
                        Read(j[i], list.emplace_back());
                        // The element's document part is freed at once, so the document and
                        // the records are not both held whole.
                        j[i] = nullptr;
                    } catch (JsonConversionError& e) {
                        e.PrependIndex(i);
                        throw;
                    }
                }
                out = std::move(list);
            } else {
                static_assert(JsonRecord<V>, "no stored text form for this type");
                if (!j.is_object()) throw JsonConversionError({}, "is not an object");
                std::apply([&](const auto&... p) { (ReadProperty(j, out, p), ...); }, V::JsonProperties());
            }
        }
    };
};

} // namespace Velmora::Tamsel
