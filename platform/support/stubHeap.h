#pragma once
// The support library's heap: one private Win32 heap for the whole process, created once at
// start (createStubHeap) and destroyed once at exit (destroyStubHeap). Heap-managed objects,
// vector storage and hash map nodes live on it.
//
// While no heap has been created (or after it was destroyed) getStubHeap returns null and the
// allocation functions fall back to the process heap, so a block is always freed on the heap
// it came from as long as the support heap is not created or destroyed while blocks are alive.
#include <windows.h>

// Creates the support heap (a second call keeps the first heap). Returns the heap or null.
HANDLE createStubHeap();
// The support heap, or null when none exists.
HANDLE getStubHeap();
// Destroys the support heap; every block on it is gone afterwards.
void destroyStubHeap();

// Blocks on the support heap (the process heap while there is none). Flags are HeapAlloc's.
void* twlHeapAlloc(DWORD flags, SIZE_T bytes);
void* twlHeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
// Returns the moved block, or null with the old block still valid.
void* twlHeapReAlloc(DWORD flags, void* block, SIZE_T bytes);
void twlHeapFree(HANDLE heap, DWORD flags, void* block);
void twlHeapFree(DWORD flags, void* block);

// Test seam: a function asked before every block that the support heap, heap-managed objects
// and the memory buffers' private heaps are to allocate; when it answers true, that
// allocation fails as it would on a full heap. It lets tests show how every operation behaves
// when memory runs out at any allocation. The program never sets it: without one (null, the
// state from start) nothing is asked.
typedef bool (*allocationRefusal)();
void setAllocationRefusal(allocationRefusal refuse);
// Whether the allocation about to be made is to fail: the seam's answer, false without one.
bool allocationRefused();

// Registry of private heaps the program made with HeapCreate (for heap diagnostics).
// Registration never throws: false when the registry cannot hold one more heap.
class twlHeaps {
public:
    static BOOL addHeap(HANDLE heap);
    static BOOL removeHeap(HANDLE heap);
    static BOOL isRegistered(HANDLE heap);
};
