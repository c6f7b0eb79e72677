#include "Platform/Memory.h"

#include <malloc.h>

#include <mutex>

namespace Velmora::Platform::Memory {

namespace {
#if defined(__GLIBC__)
// Fixed allocator thresholds, set once at start. By default glibc raises both as large
// blocks are freed: a block up to 32 MB is then taken from an arena instead of being mapped,
// and each arena keeps up to twice that free at its end, which neither a later free nor
// malloc_trim gives back for the workers' arenas. A large scan's workers (each with its own
// arena) then kept tens of MB each after their work was freed. Here blocks up to 32 MB come
// from the arenas as they would after the first large free, and an arena gives back what it
// has free at its end beyond 4 MB.
constexpr int TrimThreshold = 4 * 1024 * 1024;
// While a PromptReturn lives: little enough that an arena keeps no more than a few pages.
constexpr int PromptTrimThreshold = 128 * 1024;
const bool allocatorSet = [] {
    ::mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, TrimThreshold);
    return true;
}();
#endif
std::mutex promptMutex;
int prompts = 0; // PromptReturns alive
} // namespace

void ReturnFreedPages() {
#if defined(__GLIBC__)
    (void)allocatorSet;
    ::malloc_trim(0);
#endif
}

PromptReturn::PromptReturn() {
    const std::lock_guard lock(promptMutex);
#if defined(__GLIBC__)
    (void)allocatorSet;
    if (prompts == 0) ::mallopt(M_TRIM_THRESHOLD, PromptTrimThreshold);
#endif
    ++prompts;
}

PromptReturn::~PromptReturn() {
    const std::lock_guard lock(promptMutex);
#if defined(__GLIBC__)
    if (prompts == 1) ::mallopt(M_TRIM_THRESHOLD, TrimThreshold);
#endif
    --prompts;
}

} // namespace Velmora::Platform::Memory
