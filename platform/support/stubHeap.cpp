#include "platform/support/stubHeap.h"

#include "platform/support/outOfMemoryFails.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace {

HANDLE g_stubHeap = nullptr;
bool g_stubHeapDestroyed = false; // blocks of a destroyed heap are gone: never free them elsewhere

std::atomic<allocationRefusal> g_allocationRefusal{nullptr};

HANDLE heapForBlocks()
{
    return g_stubHeap ? g_stubHeap : GetProcessHeap();
}

std::mutex& heapsLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<HANDLE>& registeredHeaps()
{
    static std::vector<HANDLE> heaps;
    return heaps;
}

} // namespace

HANDLE createStubHeap()
{
    if (!g_stubHeap) {
        g_stubHeap = HeapCreate(0, 0, 0);
        if (g_stubHeap)
            twlHeaps::addHeap(g_stubHeap);
    }
    return g_stubHeap;
}

HANDLE getStubHeap()
{
    return g_stubHeap;
}

void destroyStubHeap()
{
    if (g_stubHeap) {
        twlHeaps::removeHeap(g_stubHeap);
        HeapDestroy(g_stubHeap);
        g_stubHeap = nullptr;
        g_stubHeapDestroyed = true;
    }
}

void setAllocationRefusal(allocationRefusal refuse)
{
    g_allocationRefusal.store(refuse);
}

bool allocationRefused()
{
    const allocationRefusal refuse = g_allocationRefusal.load();
    return refuse != nullptr && refuse();
}

void* twlHeapAlloc(DWORD flags, SIZE_T bytes)
{
    if (allocationRefused())
        return nullptr;
    return HeapAlloc(heapForBlocks(), flags, bytes);
}

void* twlHeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes)
{
    if (allocationRefused())
        return nullptr;
    return HeapAlloc(heap ? heap : heapForBlocks(), flags, bytes);
}

void* twlHeapReAlloc(DWORD flags, void* block, SIZE_T bytes)
{
    if (!block)
        return twlHeapAlloc(flags, bytes);
    if (allocationRefused())
        return nullptr;
    return HeapReAlloc(heapForBlocks(), flags, block, bytes ? bytes : 1);
}

void twlHeapFree(HANDLE heap, DWORD flags, void* block)
{
    if (!block)
        return;
    if (heap && heap != GetProcessHeap() && !twlHeaps::isRegistered(heap))
        return; // the heap was destroyed, and its blocks with it
    if (!heap && !g_stubHeap && g_stubHeapDestroyed && !HeapValidate(GetProcessHeap(), 0, block))
        return; // a block of the destroyed support heap, freed during shut-down
    HeapFree(heap ? heap : heapForBlocks(), flags, block);
}

void twlHeapFree(DWORD flags, void* block)
{
    twlHeapFree(nullptr, flags, block);
}

BOOL twlHeaps::addHeap(HANDLE heap)
{
    if (!heap)
        return FALSE;
    std::lock_guard<std::mutex> guard(heapsLock());
    for (HANDLE known : registeredHeaps())
        if (known == heap)
            return TRUE;
    // No memory for one more entry: FALSE.
    return outOfMemoryFails(FALSE, [&] {
        registeredHeaps().push_back(heap);
        return TRUE;
    });
}

BOOL twlHeaps::removeHeap(HANDLE heap)
{
    std::lock_guard<std::mutex> guard(heapsLock());
    auto& heaps = registeredHeaps();
    for (auto it = heaps.begin(); it != heaps.end(); ++it) {
        if (*it == heap) {
            heaps.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL twlHeaps::isRegistered(HANDLE heap)
{
    std::lock_guard<std::mutex> guard(heapsLock());
    for (HANDLE known : registeredHeaps())
        if (known == heap)
            return TRUE;
    return FALSE;
}
