#pragma once
// Heap measures of the benchmark: allocations counted while a scope lives, and the bytes held
// in every heap of the process.
//
// Counting works by a hook that the benchmark installs in its own import table on first use:
// the entries of HeapAlloc, HeapReAlloc, malloc, calloc and realloc point at counting
// wrappers that call the real functions. Every allocation of the project's code (which is
// linked into the program) passes there, operator new and the standard containers included.
// Allocations that the C runtime or the system make inside their own code are not seen.
// The counters are process-wide and not split by thread: count on one thread at a time.
#include <windows.h>

namespace bench {

// Bytes held in every heap of the process (busy blocks with their overhead), walked with
// HeapWalk: the private heaps of the project's buffers, the support heap and the C runtime's.
long long liveHeapBytes();

// The allocations made while it exists.
class allocationScope {
public:
    allocationScope();
    unsigned long long count() const; // allocations since construction
    unsigned long long bytes() const; // bytes asked for since construction

private:
    unsigned long long startCount_;
    unsigned long long startBytes_;
};

// Installs the counting hook (once; allocationScope does it too). False when the import
// entries were not found, and then every count stays 0.
bool installAllocationHook();

} // namespace bench
