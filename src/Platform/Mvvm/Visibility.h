#pragma once

namespace Velmora::Platform {

// Whether an element is shown or takes no space at all.
enum class Visibility { Visible = 0, Collapsed = 1 };

} // namespace Velmora::Platform
