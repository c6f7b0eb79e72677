#pragma once
#include <any>

namespace Velmora::Converters {

// A bound number of any of the integer or floating types, as single precision; throws
// std::bad_any_cast for anything else.
float NumberValue(const std::any& value);

} // namespace Velmora::Converters
