// The hash map's insertion while memory runs out at each of its allocations in turn (the bucket
// table, a node block, the key's copy, the value's copy): SetAt answers false and the map is as
// it was, or answers true and holds the new entry.
#include "containers/hashMap.h"
#include "support/AllocationFailure.h"

#include <gtest/gtest.h>

#include <string>

using vxtest::FailingAllocation;

namespace {

using StringToString = hashMap<stubString, const wchar_t*, stubString, const wchar_t*>;

std::wstring contents(const StringToString& map)
{
    std::wstring out = std::to_wstring(map.GetCount()) + (map.HasBucketTable() ? L" table:" : L" none:");
    HASHMAP_POSITION position = map.GetStartPosition();
    while (position) {
        stubString key;
        stubString value;
        map.GetNextAssoc(position, key, value);
        out += L" " + std::wstring(key.c_str()) + L"=" + value.c_str();
    }
    return out;
}

// Long texts, so that the key's and the value's copies allocate too.
const std::wstring kLongKey(40, L'k');
const std::wstring kLongValue(40, L'v');

struct insertionCase {
    const char* name;
    int entriesBefore; // entries set before the insertion (block size 2: 2 fills the first block)
    bool existingKey;  // the insertion replaces the value of an entry that is there
};

const insertionCase kCases[] = {
    {"into an empty map (bucket table, block, key, value)", 0, false},
    {"into a map whose block has room (key, value)", 1, false},
    {"into a map whose block is full (a new block)", 2, false},
    {"over the value of an existing key (the value only)", 2, true},
};

} // namespace

TEST(hashMapOutOfMemory, SetAtThatFindsNoMemoryAnswersFalseAndLeavesTheMapAsItWas)
{
    for (const insertionCase& c : kCases) {
        SCOPED_TRACE(c.name);
        unsigned int refused = 0;
        vxtest::untilNoAllocationFails([&](unsigned int n) {
            StringToString map(2);
            for (int i = 0; i < c.entriesBefore; ++i)
                map.SetAt((kLongKey + std::to_wstring(i)).c_str(), L"old");
            const std::wstring key = c.existingKey ? kLongKey + L"0" : kLongKey + L"new";
            const std::wstring before = contents(map);
            FailingAllocation failing(n);
            const bool set = failing.run([&] { return map.SetAt(key.c_str(), kLongValue.c_str()); });
            EXPECT_FALSE(failing.escaped()) << "allocation " << n;
            stubString value;
            if (set) {
                EXPECT_TRUE(map.Lookup(key.c_str(), value)) << "allocation " << n;
                EXPECT_EQ(kLongValue, value.c_str()) << "allocation " << n;
            } else {
                ++refused;
                EXPECT_EQ(before, contents(map)) << "allocation " << n;
            }
            return failing.fired();
        });
        EXPECT_GT(refused, 0u);
    }
}
