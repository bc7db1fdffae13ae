#include "support/AllocationFailure.h"

#include "platform/support/stubHeap.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Allocations still to pass before the one that fails; negative while not armed.
std::atomic<long long> g_countdown{-1};
std::atomic<DWORD> g_thread{0};
std::atomic<bool> g_fired{false};

// Whether this allocation is the one to fail.
bool failsNow()
{
    if (g_countdown.load(std::memory_order_relaxed) < 0 || GetCurrentThreadId() != g_thread.load())
        return false;
    const long long left = g_countdown.fetch_sub(1);
    if (left != 0)
        return false;
    g_countdown.store(-1);
    g_fired.store(true);
    return true;
}

bool refuseSupportHeapBlock()
{
    return failsNow();
}

void* allocate(std::size_t bytes)
{
    return failsNow() ? nullptr : std::malloc(bytes ? bytes : 1);
}

} // namespace

void* operator new(std::size_t bytes)
{
    void* block = allocate(bytes);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void* operator new[](std::size_t bytes)
{
    void* block = allocate(bytes);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept
{
    return allocate(bytes);
}

void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept
{
    return allocate(bytes);
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

namespace vxtest {

FailingAllocation::FailingAllocation(unsigned int n) : n_(n) {}

void FailingAllocation::arm()
{
    g_fired.store(false);
    g_thread.store(GetCurrentThreadId());
    setAllocationRefusal(&refuseSupportHeapBlock);
    g_countdown.store(static_cast<long long>(n_));
}

FailingAllocation::~FailingAllocation()
{
    disarm();
}

void FailingAllocation::disarm()
{
    g_countdown.store(-1);
    setAllocationRefusal(nullptr);
}

bool FailingAllocation::fired() const
{
    return g_fired.load();
}

} // namespace vxtest
