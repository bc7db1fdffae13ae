#include "bench/heapCounter.h"

#include "tests/support/heapRequestObserver.h"

#include <atomic>

namespace bench {
namespace {

std::atomic<unsigned long long> allocations{0};
std::atomic<unsigned long long> allocatedBytes{0};

void counted(size_t bytes)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    allocatedBytes.fetch_add(bytes, std::memory_order_relaxed);
}

} // namespace

bool installAllocationHook()
{
    return heapRequests::observe(&counted);
}

allocationScope::allocationScope()
{
    installAllocationHook();
    startCount_ = allocations.load();
    startBytes_ = allocatedBytes.load();
}

unsigned long long allocationScope::count() const
{
    return allocations.load() - startCount_;
}

unsigned long long allocationScope::bytes() const
{
    return allocatedBytes.load() - startBytes_;
}

long long liveHeapBytes()
{
    HANDLE heaps[256];
    DWORD count = GetProcessHeaps(256, heaps);
    if (count > 256)
        count = 256;
    long long total = 0;
    for (DWORD i = 0; i < count; ++i) {
        if (!HeapLock(heaps[i]))
            continue;
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heaps[i], &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                total += static_cast<long long>(entry.cbData) + entry.cbOverhead;
        }
        HeapUnlock(heaps[i]);
    }
    return total;
}

} // namespace bench
