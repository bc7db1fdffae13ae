#include "platform/support/CNexorStubObject.h"

#include "platform/support/stubHeap.h"

HANDLE CNexorStubObject::s_heap = nullptr;

void CNexorStubObject::setHeap(HANDLE heap)
{
    s_heap = heap;
}

HANDLE CNexorStubObject::heap()
{
    return s_heap;
}

void* CNexorStubObject::operator new(std::size_t bytes)
{
    void* block = twlHeapAlloc(s_heap, 0, bytes ? bytes : 1);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void* CNexorStubObject::operator new[](std::size_t bytes)
{
    return operator new(bytes);
}

void* CNexorStubObject::operator new(std::size_t bytes, const std::nothrow_t&) noexcept
{
    return twlHeapAlloc(s_heap, 0, bytes ? bytes : 1);
}

void CNexorStubObject::operator delete(void* block) noexcept
{
    twlHeapFree(s_heap, 0, block);
}

void CNexorStubObject::operator delete[](void* block) noexcept
{
    operator delete(block);
}
