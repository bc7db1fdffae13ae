#include "bench/heapCounter.h"

#include "tests/support/importPatch.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace bench {
namespace {

std::atomic<unsigned long long> allocations{0};
std::atomic<unsigned long long> allocatedBytes{0};

void counted(size_t bytes)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    allocatedBytes.fetch_add(bytes, std::memory_order_relaxed);
}

// The real functions, taken from the import entries before they are replaced.
typedef LPVOID(WINAPI* heapAllocFunction)(HANDLE, DWORD, SIZE_T);
typedef LPVOID(WINAPI* heapReAllocFunction)(HANDLE, DWORD, LPVOID, SIZE_T);
typedef void* (*mallocFunction)(size_t);
typedef void* (*callocFunction)(size_t, size_t);
typedef void* (*reallocFunction)(void*, size_t);

heapAllocFunction realHeapAlloc = nullptr;
heapReAllocFunction realHeapReAlloc = nullptr;
mallocFunction realMalloc = nullptr;
callocFunction realCalloc = nullptr;
reallocFunction realRealloc = nullptr;

LPVOID WINAPI countingHeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes)
{
    counted(bytes);
    return realHeapAlloc(heap, flags, bytes);
}

LPVOID WINAPI countingHeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T bytes)
{
    counted(bytes);
    return realHeapReAlloc(heap, flags, block, bytes);
}

void* countingMalloc(size_t bytes)
{
    counted(bytes);
    return realMalloc(bytes);
}

void* countingCalloc(size_t count, size_t size)
{
    counted(count * size);
    return realCalloc(count, size);
}

void* countingRealloc(void* block, size_t bytes)
{
    counted(bytes);
    return realRealloc(block, bytes);
}

bool install()
{
    importPatch hooks[] = {
        {"HeapAlloc", reinterpret_cast<void**>(&realHeapAlloc), reinterpret_cast<void*>(&countingHeapAlloc)},
        {"HeapReAlloc", reinterpret_cast<void**>(&realHeapReAlloc), reinterpret_cast<void*>(&countingHeapReAlloc)},
        {"malloc", reinterpret_cast<void**>(&realMalloc), reinterpret_cast<void*>(&countingMalloc)},
        {"calloc", reinterpret_cast<void**>(&realCalloc), reinterpret_cast<void*>(&countingCalloc)},
        {"realloc", reinterpret_cast<void**>(&realRealloc), reinterpret_cast<void*>(&countingRealloc)},
    };
    return patchImports(GetModuleHandleW(nullptr), hooks, sizeof hooks / sizeof hooks[0]) > 0;
}

} // namespace

bool installAllocationHook()
{
    static const bool installed = install();
    return installed;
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
