#include "Views/Navigation/PageRegistry.h"

namespace Velmora::Views {

// One line per page type: its name as the navigation uses it, its markup and its class.
void RegisterPages() {
}

} // namespace Velmora::Views
