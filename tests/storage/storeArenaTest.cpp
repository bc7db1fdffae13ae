#include "storage/storeArena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory_resource>
#include <string>

// Blocks are handed out aligned as asked, one after another, a request larger than a block
// gets a block of its own, and what was handed out stays put until release.
TEST(storeArena, HandsOutAlignedDistinctBlocksOfAnySize)
{
    storeArena arena;
    char* previous = nullptr;
    for (std::size_t alignment : {1u, 2u, 8u, 16u, 2u, 1u, 8u}) {
        char* block = static_cast<char*>(arena.allocate(3, alignment));
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(block) % alignment) << alignment;
        std::memset(block, 'x', 3);
        EXPECT_NE(previous, block);
        previous = block;
    }
    const std::size_t large = 3 * storeArena::maxBlockBytes;
    char* big = static_cast<char*>(arena.allocate(large, 16));
    std::memset(big, 'y', large);
    char* after = static_cast<char*>(arena.allocate(100, 8));
    std::memset(after, 'z', 100);
    EXPECT_EQ('y', big[large - 1]);
    arena.deallocate(after, 100, 8); // nothing happens until release
    arena.release();
    // After a release the arena starts again.
    EXPECT_NE(nullptr, arena.allocate(10, 2));
}

// A map with its nodes and keys in the arena, as the file store keeps them.
TEST(storeArena, CarriesAMapOfManyEntries)
{
    storeArena arena;
    {
        std::pmr::map<std::pmr::wstring, int> map(&arena);
        for (int i = 0; i < 5000; ++i)
            map.emplace(std::pmr::wstring((L"a long value name " + std::to_wstring(i)).c_str(), &arena), i);
        EXPECT_EQ(5000u, map.size());
        EXPECT_EQ(4999, map.find(std::pmr::wstring(L"a long value name 4999", &arena))->second);
    }
    arena.release();
}
