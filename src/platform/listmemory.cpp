#include "listmemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>

namespace twinsift {

std::size_t ListMemoryPage()
{
    static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

void* MapListMemory(std::size_t bytes)
{
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
    return memory;
}

void* GrowListMemory(void* memory, std::size_t bytes, std::size_t newBytes)
{
    void* grown = ::mremap(memory, bytes, newBytes, MREMAP_MAYMOVE);
    if (grown == MAP_FAILED)
        throw std::bad_alloc();
    return grown;
}

void UnmapListMemory(void* memory, std::size_t bytes)
{
    ::munmap(memory, bytes);
}

}  // namespace twinsift
