#include "containers/hashMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using StringToUInt = hashMap<stubString, const wchar_t*, unsigned int, unsigned int>;
using StringToString = hashMap<stubString, const wchar_t*, stubString, const wchar_t*>;

template <typename Map> std::vector<std::wstring> walkKeys(const Map& map)
{
    std::vector<std::wstring> keys;
    HASHMAP_POSITION position = map.GetStartPosition();
    while (position) {
        stubString key;
        typename Map::ValueType value{};
        map.GetNextAssoc(position, key, value);
        keys.push_back(key.c_str());
    }
    return keys;
}

} // namespace

TEST(hashMap, HashIsTimes33PlusCodeUnitModulo17)
{
    EXPECT_EQ(0u, hashMapHash(L""));
    EXPECT_EQ(12u, hashMapHash(L"a") % 17);
    EXPECT_EQ(13u, hashMapHash(L"b") % 17);
    EXPECT_EQ(12u, hashMapHash(L"r") % 17);
    EXPECT_EQ(97u * 33u + 98u, hashMapHash(L"ab"));
    // 32-bit wrap-around: a long key keeps hashing in unsigned arithmetic.
    unsigned int h = 0;
    for (wchar_t c : std::wstring(L"[uiGlobalHookDLLs]SS11"))
        h = h * 33u + c;
    EXPECT_EQ(h, hashMapHash(L"[uiGlobalHookDLLs]SS11"));
}

TEST(hashMap, WalkVisitsBucketsInOrderAndNewestFirstWithinABucket)
{
    StringToUInt map(10);
    map.SetAt(L"a", 1);
    map.SetAt(L"b", 2);
    map.SetAt(L"r", 3);
    EXPECT_EQ((std::vector<std::wstring>{L"r", L"a", L"b"}), walkKeys(map));
}

TEST(hashMap, TwelveListNamesVisitInTheOrderOfTheirBuckets)
{
    StringToString map(10);
    std::vector<unsigned int> buckets;
    for (int i = 0; i < 12; ++i) {
        stubString name;
        name.Format(L"[uiGlobalHookDLLs]SS%d", i);
        map.SetAt(name, name);
        buckets.push_back(hashMapHash(name) % 17);
    }
    EXPECT_EQ(15u, buckets[0]);
    EXPECT_EQ(16u, buckets[1]);
    for (unsigned int i = 2; i < 12; ++i)
        EXPECT_EQ(i - 2, buckets[i]) << "item " << i;

    std::vector<std::wstring> expected;
    for (int i : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1})
        expected.push_back(L"[uiGlobalHookDLLs]SS" + std::to_wstring(i));
    EXPECT_EQ(expected, walkKeys(map));
}

TEST(hashMap, KeysAreCaseSensitive)
{
    StringToUInt map;
    map.SetAt(L"a", 1);
    map.SetAt(L"A", 2);
    EXPECT_EQ(2u, map.GetCount());
    unsigned int value = 0;
    EXPECT_TRUE(map.Lookup(L"A", value));
    EXPECT_EQ(2u, value);
    EXPECT_FALSE(map.Lookup(L"aa", value));
    EXPECT_EQ(2u, value) << "a failed lookup leaves the value alone";
}

// Lookups compare the whole hash before the text: two keys of the same hash stay two entries,
// each found with its own value, in the walk order of any other two keys of one bucket.
TEST(hashMap, KeysOfTheSameHashAreToldApartByTheirText)
{
    ASSERT_EQ(hashMapHash(L"aB"), hashMapHash(L"b!")); // 97 * 33 + 66 == 98 * 33 + 33
    StringToUInt map;
    map.SetAt(L"aB", 1);
    map.SetAt(L"b!", 2);
    EXPECT_EQ(2u, map.GetCount());
    unsigned int value = 0;
    EXPECT_TRUE(map.Lookup(L"aB", value));
    EXPECT_EQ(1u, value);
    EXPECT_TRUE(map.Lookup(L"b!", value));
    EXPECT_EQ(2u, value);
    EXPECT_EQ((std::vector<std::wstring>{L"b!", L"aB"}), walkKeys(map));
    map.SetAt(L"aB", 3);
    EXPECT_EQ(2u, map.GetCount());
    EXPECT_TRUE(map.RemoveKey(L"b!"));
    EXPECT_FALSE(map.Lookup(L"b!", value));
    EXPECT_TRUE(map.Lookup(L"aB", value));
    EXPECT_EQ(3u, value);
}

TEST(hashMap, IndexOperatorAddsADefaultEntryAndSetAtReplaces)
{
    StringToString map;
    EXPECT_TRUE(map[L"x"].IsEmpty());
    EXPECT_EQ(1u, map.GetCount());
    map.SetAt(L"x", L"one");
    map.SetAt(L"x", L"two");
    EXPECT_EQ(1u, map.GetCount());
    stubString value;
    ASSERT_TRUE(map.Lookup(L"x", value));
    EXPECT_EQ(stubString(L"two"), value);
}

TEST(hashMap, RemovingTheLastEntryFreesTheTableAndALaterInsertionAllocatesItAgain)
{
    StringToUInt map;
    EXPECT_FALSE(map.HasBucketTable());
    EXPECT_FALSE(map.RemoveKey(L"a"));
    map.SetAt(L"a", 1);
    map.SetAt(L"r", 2);
    EXPECT_TRUE(map.HasBucketTable());
    EXPECT_TRUE(map.RemoveKey(L"a"));
    EXPECT_FALSE(map.RemoveKey(L"a"));
    EXPECT_TRUE(map.HasBucketTable());
    EXPECT_TRUE(map.RemoveKey(L"r"));
    EXPECT_EQ(0u, map.GetCount());
    EXPECT_FALSE(map.HasBucketTable());
    EXPECT_EQ(nullptr, map.GetStartPosition());
    map.SetAt(L"b", 3);
    EXPECT_TRUE(map.HasBucketTable());
    EXPECT_EQ((std::vector<std::wstring>{L"b"}), walkKeys(map));
}

TEST(hashMap, ManyEntriesAcrossSeveralNodeBlocksSurviveRemovalAndReuse)
{
    StringToUInt map(10);
    for (unsigned int i = 0; i < 1000; ++i)
        map.SetAt(std::to_wstring(i).c_str(), i);
    for (unsigned int i = 0; i < 1000; i += 2)
        EXPECT_TRUE(map.RemoveKey(std::to_wstring(i).c_str()));
    for (unsigned int i = 1000; i < 1200; ++i)
        map.SetAt(std::to_wstring(i).c_str(), i); // nodes come back from the free list
    EXPECT_EQ(700u, map.GetCount());
    EXPECT_EQ(700u, walkKeys(map).size());
    for (unsigned int i = 0; i < 1200; ++i) {
        unsigned int value = 0;
        const bool present = i >= 1000 || i % 2 == 1;
        EXPECT_EQ(present, map.Lookup(std::to_wstring(i).c_str(), value)) << i;
        if (present) {
            EXPECT_EQ(i, value);
        }
    }
}
