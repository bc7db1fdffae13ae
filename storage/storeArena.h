#pragma once
// storeArena: the memory of the file back-end's value store. Entries and names are taken
// one after another from large blocks, so that storing or loading a value costs no heap block
// of its own, and the whole store is freed at once.
//
// Memory given back (an erased value, a store emptied by clear) is not reused until release:
// a store lives for one load or save, and every name is stored once. The first block is
// firstBlockBytes large, each further one twice the last up to maxBlockBytes (a single larger
// request gets a block of its own size), so a small store stays small and a large one wastes
// at most the rest of its newest block.
#include <cstddef>
#include <memory_resource>

class storeArena : public std::pmr::memory_resource {
public:
    static const std::size_t firstBlockBytes = 4 * 1024;
    static const std::size_t maxBlockBytes = 64 * 1024;

    storeArena() = default;
    ~storeArena() override;
    storeArena(const storeArena&) = delete;
    storeArena& operator=(const storeArena&) = delete;

    // Frees every block; whatever was allocated from them must be gone already.
    void release();

private:
    struct block {
        block* previous;
    };

    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void*, std::size_t, std::size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    block* last_ = nullptr; // owned chain of blocks, the newest first
    char* free_ = nullptr;  // the unused rest of the newest block
    std::size_t left_ = 0;
    std::size_t nextBlockBytes_ = firstBlockBytes;
};
