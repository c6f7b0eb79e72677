#pragma once

namespace Velmora::Platform::Memory {

// Hands the allocator's free pages back to the system. Memory freed by one thread stays
// with that thread's allocation arena, where a list made on another worker cannot reuse it;
// without this the process keeps the largest set of both. Takes a few milliseconds: call
// it on a worker, after a large structure was freed.
void ReturnFreedPages();

} // namespace Velmora::Platform::Memory
