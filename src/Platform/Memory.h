#pragma once

namespace Velmora::Platform::Memory {

// Hands the allocator's free pages back to the system. Memory freed by one thread stays
// with that thread's allocation arena, where a list made on another worker cannot reuse it;
// without this the process keeps the largest set of both. Takes a few milliseconds: call
// it on a worker, after a large structure was freed.
void ReturnFreedPages();

// While one lives, every allocation arena hands the free pages at its end back as soon as a
// large block there is freed, instead of keeping up to 4 MB of them. Memory a worker made and
// another thread freed otherwise stays in that worker's arena, where ReturnFreedPages cannot
// reach it: a read on several threads then leaves a few MB in each of them. Hold one over
// such a read, up to where what it made is freed.
class PromptReturn {
public:
    PromptReturn();
    ~PromptReturn();
    PromptReturn(const PromptReturn&) = delete;
    PromptReturn& operator=(const PromptReturn&) = delete;
};

} // namespace Velmora::Platform::Memory
