#include "storage/storeArena.h"

#include <cstdint>
#include <new>

storeArena::~storeArena()
{
    release();
}

void storeArena::release()
{
    while (last_) {
        block* previous = last_->previous;
        ::operator delete(last_);
        last_ = previous;
    }
    free_ = nullptr;
    left_ = 0;
    nextBlockBytes_ = firstBlockBytes;
}

void* storeArena::do_allocate(std::size_t bytes, std::size_t alignment)
{
    std::size_t skip = (alignment - reinterpret_cast<std::uintptr_t>(free_) % alignment) % alignment;
    if (!free_ || skip + bytes > left_) {
        // A new block: the header, room to align, the request; at least nextBlockBytes_.
        std::size_t wanted = sizeof(block) + alignment + bytes;
        if (wanted < bytes)
            throw std::bad_alloc();
        std::size_t size = wanted > nextBlockBytes_ ? wanted : nextBlockBytes_;
        block* fresh = static_cast<block*>(::operator new(size));
        fresh->previous = last_;
        last_ = fresh;
        free_ = reinterpret_cast<char*>(fresh) + sizeof(block);
        left_ = size - sizeof(block);
        if (nextBlockBytes_ < maxBlockBytes)
            nextBlockBytes_ *= 2;
        skip = (alignment - reinterpret_cast<std::uintptr_t>(free_) % alignment) % alignment;
    }
    char* result = free_ + skip;
    free_ = result + bytes;
    left_ -= skip + bytes;
    return result;
}
