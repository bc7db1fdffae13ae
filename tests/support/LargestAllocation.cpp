#include "support/LargestAllocation.h"

#include "support/importPatch.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>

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

LPVOID WINAPI watchedHeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes)
{
    seen(bytes);
    return realHeapAlloc(heap, flags, bytes);
}

LPVOID WINAPI watchedHeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T bytes)
{
    seen(bytes);
    return realHeapReAlloc(heap, flags, block, bytes);
}

void* watchedMalloc(size_t bytes)
{
    seen(bytes);
    return realMalloc(bytes);
}

void* watchedCalloc(size_t count, size_t size)
{
    seen(count != 0 && size > static_cast<size_t>(-1) / count ? static_cast<size_t>(-1) : count * size);
    return realCalloc(count, size);
}

void* watchedRealloc(void* block, size_t bytes)
{
    seen(bytes);
    return realRealloc(block, bytes);
}

bool install()
{
    importPatch patches[] = {
        {"HeapAlloc", reinterpret_cast<void**>(&realHeapAlloc), reinterpret_cast<void*>(&watchedHeapAlloc)},
        {"HeapReAlloc", reinterpret_cast<void**>(&realHeapReAlloc), reinterpret_cast<void*>(&watchedHeapReAlloc)},
        {"malloc", reinterpret_cast<void**>(&realMalloc), reinterpret_cast<void*>(&watchedMalloc)},
        {"calloc", reinterpret_cast<void**>(&realCalloc), reinterpret_cast<void*>(&watchedCalloc)},
        {"realloc", reinterpret_cast<void**>(&realRealloc), reinterpret_cast<void*>(&watchedRealloc)},
    };
    return patchImports(nullptr, patches, sizeof patches / sizeof patches[0]) > 0;
}

bool installedOnce()
{
    static const bool installed = install();
    return installed;
}

} // namespace

namespace vxtest {

LargestAllocation::LargestAllocation()
{
    installedOnce();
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
    return installedOnce();
}

} // namespace vxtest
