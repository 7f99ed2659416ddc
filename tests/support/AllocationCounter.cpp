#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local std::size_t allocationsOnThisThread = 0;
thread_local int countingDepth = 0;

void* countedAllocateOrNull (std::size_t size) noexcept
{
    if (countingDepth > 0)
        ++allocationsOnThisThread;

    return std::malloc (size == 0 ? 1 : size);
}

void* countedAllocate (std::size_t size)
{
    if (auto* p = countedAllocateOrNull (size))
        return p;

    throw std::bad_alloc();
}
} // namespace

// Every form of new and delete is replaced, so memory always goes back the way it came: the library's
// nothrow new (std::stable_sort's temporary buffer, for one) would otherwise pair with the delete below.

void* operator new (std::size_t size) { return countedAllocate (size); }
void* operator new[] (std::size_t size) { return countedAllocate (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return countedAllocateOrNull (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return countedAllocateOrNull (size); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }

namespace qktest
{
ScopedAllocationCounter::ScopedAllocationCounter()
    : startCount (allocationsOnThisThread)
{
    ++countingDepth;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    --countingDepth;
}

std::size_t ScopedAllocationCounter::getCount() const
{
    return allocationsOnThisThread - startCount;
}
} // namespace qktest
