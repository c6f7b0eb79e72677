/*
 * Inverts a visibility by trying the types the value may hold in turn: the enum, a std::string,
 * then a C string.
 */
#include "Converters/VisibilityInverseConverter.h"

#include "Platform/Mvvm/Visibility.h"

namespace Velmora::Converters {

using Platform::Visibility;

std::any VisibilityInverseConverter::Convert(const std::any& value, const std::type_info&, const std::any&,
                                             const std::string&) const {
    // The value is read as the name of a visibility, case-sensitively.
    bool visible = false;
    // The pointer form of any_cast gives null on a type mismatch instead of throwing, so an empty
    // value or a bool ends up as Visible.
    if (const auto* v = std::any_cast<Visibility>(&value)) visible = *v == Visibility::Visible;
    else if (const auto* text = std::any_cast<std::string>(&value)) visible = *text == "Visible";
    else if (const auto* chars = std::any_cast<const char*>(&value)) visible = *chars && std::string(*chars) == "Visible";
    return visible ? Visibility::Collapsed : Visibility::Visible;
}

} // namespace Velmora::Converters
