/*
 * Tries a fixed list of number types in turn and converts the one that matches to float. std::any
 * matches the exact type only, so a 16-bit integer or a bool is refused.
 */
#include "Converters/NumberValue.h"

#include <cstdint>

namespace Velmora::Converters {

namespace {
template <typename T>
bool Take(const std::any& value, float& out) {
    if (const T* v = std::any_cast<T>(&value)) {
        out = static_cast<float>(*v);
        return true;
    }
    return false;
}
} // namespace

// A float keeps 24 significant bits, so large counts are rounded: 16777217 comes out as 16777216.
float NumberValue(const std::any& value) {
    float out = 0;
    if (Take<std::uint64_t>(value, out) || Take<std::int64_t>(value, out) || Take<std::uint32_t>(value, out) ||
        Take<std::int32_t>(value, out) || Take<double>(value, out) || Take<float>(value, out) ||
        Take<long double>(value, out))
        return out;
    throw std::bad_any_cast();
}

} // namespace Velmora::Converters
