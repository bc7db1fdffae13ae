#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/framework/CArchive.h"
#include "platform/framework/CMap.h"
#include "platform/framework/CMapStringToString.h"
#include "support/ArchiveScratchFile.h"

using vxtest::ArchiveScratchFile;

namespace {

std::vector<std::wstring> walkKeys(const CMapStringToString& map)
{
    std::vector<std::wstring> keys;
    for (POSITION pos = map.GetStartPosition(); pos != nullptr;) {
        CString key;
        CString value;
        map.GetNextAssoc(pos, key, value);
        keys.push_back(key.str());
    }
    return keys;
}

std::map<std::wstring, std::wstring> contentOf(const CMapStringToString& map)
{
    std::map<std::wstring, std::wstring> content;
    for (POSITION pos = map.GetStartPosition(); pos != nullptr;) {
        CString key;
        CString value;
        map.GetNextAssoc(pos, key, value);
        content[key.str()] = value.str();
    }
    return content;
}

} // namespace

TEST(CMapStringToString, SetLookupReplaceAndRemove)
{
    CMapStringToString folders(10);
    EXPECT_EQ(0, folders.GetCount());
    EXPECT_TRUE(folders.IsEmpty());

    folders.SetAt(L"txt", L"C:\\logs");
    folders.SetAt(L"log", L"D:\\other");
    EXPECT_EQ(2, folders.GetCount());

    CString value(L"untouched");
    EXPECT_FALSE(folders.Lookup(L"csv", value));
    EXPECT_EQ(std::wstring(L"untouched"), value.str()) << "a failed lookup leaves the value alone";
    ASSERT_TRUE(folders.Lookup(L"txt", value));
    EXPECT_EQ(std::wstring(L"C:\\logs"), value.str());

    folders.SetAt(L"txt", L"E:\\new");
    EXPECT_EQ(2, folders.GetCount()) << "setting an existing key replaces its value";
    ASSERT_TRUE(folders.Lookup(L"txt", value));
    EXPECT_EQ(std::wstring(L"E:\\new"), value.str());

    EXPECT_TRUE(folders.RemoveKey(L"txt"));
    EXPECT_FALSE(folders.RemoveKey(L"txt"));
    EXPECT_FALSE(folders.Lookup(L"txt", value));
    EXPECT_EQ(1, folders.GetCount());
}

TEST(CMapStringToString, KeysAreCaseSensitive)
{
    CMapStringToString map;
    map.SetAt(L"a", L"lower");
    map.SetAt(L"A", L"upper");
    EXPECT_EQ(2, map.GetCount());
    CString value;
    ASSERT_TRUE(map.Lookup(L"A", value));
    EXPECT_EQ(std::wstring(L"upper"), value.str());
}

TEST(CMapStringToString, NullKeyAndValueCountAsEmptyText)
{
    CMapStringToString map;
    map.SetAt(nullptr, nullptr);
    CString value(L"x");
    ASSERT_TRUE(map.Lookup(L"", value));
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_TRUE(map.RemoveKey(nullptr));
    EXPECT_TRUE(map.IsEmpty());
}

TEST(CMapStringToString, WalkVisitsBucketsInOrderNewestFirstWithinABucket)
{
    // h = h * 33 + unit, 17 buckets: a (97) and r (114) fall into bucket 12, b (98) into 13.
    CMapStringToString map;
    map.SetAt(L"a", L"1");
    map.SetAt(L"b", L"2");
    map.SetAt(L"r", L"3");
    EXPECT_EQ((std::vector<std::wstring>{L"r", L"a", L"b"}), walkKeys(map));
    map.SetAt(L"a", L"again");
    EXPECT_EQ((std::vector<std::wstring>{L"r", L"a", L"b"}), walkKeys(map)) << "replacing keeps the place";
}

TEST(CMapStringToString, RemovingTheLastEntryEmptiesTheMapForNewEntries)
{
    CMapStringToString map;
    map.SetAt(L"only", L"1");
    EXPECT_TRUE(map.RemoveKey(L"only"));
    EXPECT_EQ(nullptr, map.GetStartPosition());
    map.SetAt(L"next", L"2");
    EXPECT_EQ((std::vector<std::wstring>{L"next"}), walkKeys(map));
    map.RemoveAll();
    EXPECT_EQ(0, map.GetCount());
    EXPECT_EQ(nullptr, map.GetStartPosition());
}

TEST(CMapStringToString, ManyEntriesAreAllFoundAndWalked)
{
    CMapStringToString map;
    for (int i = 0; i < 500; ++i) {
        map.SetAt(std::to_wstring(i).c_str(), std::to_wstring(i * 7).c_str());
    }
    EXPECT_EQ(500, map.GetCount());
    EXPECT_EQ(500u, contentOf(map).size());
    for (int i = 0; i < 500; i += 37) {
        CString value;
        ASSERT_TRUE(map.Lookup(std::to_wstring(i).c_str(), value));
        EXPECT_EQ(std::to_wstring(i * 7), value.str());
    }
}

TEST(CMapStringToString, IndexOperatorAddsAnEmptyValue)
{
    CMapStringToString map;
    EXPECT_TRUE(map[L"new"].IsEmpty());
    EXPECT_EQ(1, map.GetCount());
    map[L"new"] = L"set";
    CString value;
    ASSERT_TRUE(map.Lookup(L"new", value));
    EXPECT_EQ(std::wstring(L"set"), value.str());
}

TEST(CMapStringToString, InitHashTableChangesTheBucketCountOnlyWhileEmpty)
{
    CMapStringToString map;
    EXPECT_EQ(17u, map.GetHashTableSize());
    map.InitHashTable(31);
    EXPECT_EQ(31u, map.GetHashTableSize());
    map.SetAt(L"k", L"v");
    map.InitHashTable(7);
    EXPECT_EQ(31u, map.GetHashTableSize());
    CString value;
    EXPECT_TRUE(map.Lookup(L"k", value));
}

TEST(CMapStringToString, SerializeRoundTripsEveryEntry)
{
    ArchiveScratchFile scratch;
    CMapStringToString stored;
    stored.SetAt(L"txt", L"C:\\logs");
    stored.SetAt(L"", L"empty key");
    stored.SetAt(L"long", std::wstring(400, L'z').c_str());
    {
        CFile file;
        ASSERT_TRUE(file.Open(scratch.path(), CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&file, CArchive::store);
        stored.Serialize(ar);
        ar.Close();
    }
    CMapStringToString loaded;
    loaded.SetAt(L"kept", L"1");
    CFile file;
    ASSERT_TRUE(file.Open(scratch.path(), CFile::modeRead));
    CArchive ar(&file, CArchive::load);
    loaded.Serialize(ar);
    auto expected = contentOf(stored);
    expected[L"kept"] = L"1";
    EXPECT_EQ(expected, contentOf(loaded));
}

TEST(CMapIntegral, IntegralKeysHashToThemselves)
{
    CMap<int, int, unsigned int, unsigned int> map;
    map.SetAt(18, 1); // bucket 1
    map.SetAt(1, 2);  // bucket 1, newer
    map.SetAt(0, 3);  // bucket 0
    std::vector<int> keys;
    for (POSITION pos = map.GetStartPosition(); pos != nullptr;) {
        int key = 0;
        unsigned int value = 0;
        map.GetNextAssoc(pos, key, value);
        keys.push_back(key);
    }
    EXPECT_EQ((std::vector<int>{0, 1, 18}), keys);
    unsigned int value = 0;
    EXPECT_TRUE(map.Lookup(18, value));
    EXPECT_EQ(1u, value);
}
