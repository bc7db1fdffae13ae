#pragma once
// Sees every heap request that the program's own code makes: the program's import entries of
// HeapAlloc, HeapReAlloc, malloc, calloc and realloc are pointed at replacements that tell an
// observer the size asked for and then call the real function. Operator new and the standard
// containers of the project's code (linked into the program) pass there; requests made inside
// the C runtime's or the system's own code are not seen. Header only: the test helpers and the
// benchmark program both use it.
//
// One observer per program, installed once for the program's life (the first call wins); the
// observer is called on any thread and must not allocate.
#include "tests/support/importPatch.h"

#include <windows.h>

#include <cstddef>
#include <cstdlib>

namespace heapRequests {

typedef void (*observer)(std::size_t bytes);

namespace detail {

typedef LPVOID(WINAPI* heapAllocFunction)(HANDLE, DWORD, SIZE_T);
typedef LPVOID(WINAPI* heapReAllocFunction)(HANDLE, DWORD, LPVOID, SIZE_T);
typedef void* (*mallocFunction)(size_t);
typedef void* (*callocFunction)(size_t, size_t);
typedef void* (*reallocFunction)(void*, size_t);

struct realFunctions {
    observer seen = nullptr;
    heapAllocFunction heapAlloc = nullptr;
    heapReAllocFunction heapReAlloc = nullptr;
    mallocFunction malloc = nullptr;
    callocFunction calloc = nullptr;
    reallocFunction realloc = nullptr;
};

inline realFunctions& real()
{
    static realFunctions functions;
    return functions;
}

inline LPVOID WINAPI observedHeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes)
{
    real().seen(bytes);
    return real().heapAlloc(heap, flags, bytes);
}

inline LPVOID WINAPI observedHeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T bytes)
{
    real().seen(bytes);
    return real().heapReAlloc(heap, flags, block, bytes);
}

inline void* observedMalloc(size_t bytes)
{
    real().seen(bytes);
    return real().malloc(bytes);
}

inline void* observedCalloc(size_t count, size_t size)
{
    real().seen(count != 0 && size > static_cast<size_t>(-1) / count ? static_cast<size_t>(-1) : count * size);
    return real().calloc(count, size);
}

inline void* observedRealloc(void* block, size_t bytes)
{
    real().seen(bytes);
    return real().realloc(block, bytes);
}

inline bool install(observer seen)
{
    realFunctions& functions = real();
    functions.seen = seen;
    importPatch patches[] = {
        {"HeapAlloc", reinterpret_cast<void**>(&functions.heapAlloc), reinterpret_cast<void*>(&observedHeapAlloc)},
        {"HeapReAlloc", reinterpret_cast<void**>(&functions.heapReAlloc),
         reinterpret_cast<void*>(&observedHeapReAlloc)},
        {"malloc", reinterpret_cast<void**>(&functions.malloc), reinterpret_cast<void*>(&observedMalloc)},
        {"calloc", reinterpret_cast<void**>(&functions.calloc), reinterpret_cast<void*>(&observedCalloc)},
        {"realloc", reinterpret_cast<void**>(&functions.realloc), reinterpret_cast<void*>(&observedRealloc)},
    };
    return patchImports(GetModuleHandleW(nullptr), patches, sizeof patches / sizeof patches[0]) > 0;
}

} // namespace detail

// Points the import entries at the replacements, which report to `seen`; only the first call
// installs (later ones give its result). False when no entry was found.
inline bool observe(observer seen)
{
    static const bool installed = detail::install(seen);
    return installed;
}

} // namespace heapRequests
