#include "support/LargestAllocation.h"

#include "support/heapRequestObserver.h"

#include <atomic>

namespace {

std::atomic<int> g_watches{0};
std::atomic<std::size_t> g_largest{0};

void seen(std::size_t bytes)
{
    if (g_watches.load(std::memory_order_relaxed) == 0)
        return;
    std::size_t known = g_largest.load(std::memory_order_relaxed);
    while (bytes > known && !g_largest.compare_exchange_weak(known, bytes)) {
    }
}

} // namespace

namespace vxtest {

LargestAllocation::LargestAllocation()
{
    heapRequests::observe(&seen);
    g_largest.store(0);
    g_watches.fetch_add(1);
}

LargestAllocation::~LargestAllocation()
{
    g_watches.fetch_sub(1);
}

std::size_t LargestAllocation::largest() const
{
    return g_largest.load();
}

void LargestAllocation::restart()
{
    g_largest.store(0);
}

bool LargestAllocation::available()
{
    return heapRequests::observe(&seen);
}

} // namespace vxtest
