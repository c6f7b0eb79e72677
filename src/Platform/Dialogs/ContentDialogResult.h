#pragma once
#include <cstdint>

namespace Velmora::Platform {

// The user's answer to a content dialog: None is the close button or a dismissal without
// a button.
enum class ContentDialogResult : std::int32_t { None = 0, Primary = 1, Secondary = 2 };

// The button that Enter activates.
enum class ContentDialogButton : std::int32_t { None = 0, Primary = 1, Secondary = 2, Close = 3 };

} // namespace Velmora::Platform
