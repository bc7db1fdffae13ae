#include "bench/heapCounter.h"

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

struct hookEntry {
    const char* name;
    void** real;
    void* counting;
};

// Points the import entry of each named function at its counting wrapper.
int patchImports(HMODULE module, hookEntry* hooks, size_t hookCount)
{
    BYTE* base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0)
        return 0;
    int patched = 0;
    for (auto* import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         import->Name != 0; ++import) {
        if (import->OriginalFirstThunk == 0)
            continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
        auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            for (size_t i = 0; i < hookCount; ++i) {
                if (std::strcmp(reinterpret_cast<const char*>(byName->Name), hooks[i].name) != 0)
                    continue;
                DWORD oldProtection = 0;
                if (!VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, PAGE_READWRITE,
                                    &oldProtection))
                    break;
                *hooks[i].real = reinterpret_cast<void*>(addresses->u1.Function);
                addresses->u1.Function = reinterpret_cast<ULONG_PTR>(hooks[i].counting);
                VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, oldProtection, &oldProtection);
                ++patched;
            }
        }
    }
    return patched;
}

bool install()
{
    hookEntry hooks[] = {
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
