#pragma once

#include <cstddef>

namespace qktest
{
/** Counts heap allocations made by the calling thread while an instance is alive. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    std::size_t getCount() const;

private:
    std::size_t startCount;
};
} // namespace qktest
