#pragma once
// The largest single heap request that the program's own code makes while a watch is on, so
// that a reader of outside input can be shown to allocate no more than its input's size.
//
// The first watch installs the program's heap request observer (support/heapRequestObserver.h),
// which stays for the program's life and is counted only while a watch is on (on any thread).
// Requests made inside the C runtime's or the system's own code are not seen.
#include <cstddef>

namespace vxtest {

class LargestAllocation {
public:
    LargestAllocation();  // starts watching; the largest request so far is 0
    ~LargestAllocation(); // stops
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;

    // In bytes.
    std::size_t largest() const;
    // Forgets what was seen so far.
    void restart();
    // Whether the import entries could be pointed at the replacements.
    static bool available();
};

} // namespace vxtest
