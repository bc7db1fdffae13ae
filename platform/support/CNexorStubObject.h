#pragma once
// Base of every heap-managed object: instances are allocated on the support heap.
#include <windows.h>

#include <cstddef>
#include <new>

class CNexorStubObject {
public:
    CNexorStubObject() = default;
    virtual ~CNexorStubObject() = default;

    static void* operator new(std::size_t bytes);
    static void* operator new[](std::size_t bytes);
    static void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept;
    static void operator delete(void* block) noexcept;
    static void operator delete[](void* block) noexcept;

    // Makes `heap` the heap of heap-managed objects (null: the support heap's fallback).
    static void setHeap(HANDLE heap);
    static HANDLE heap();

private:
    static HANDLE s_heap;
};
