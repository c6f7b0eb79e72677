#include "Platform/Memory.h"

#include <malloc.h>

namespace Velmora::Platform::Memory {

void ReturnFreedPages() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

} // namespace Velmora::Platform::Memory
