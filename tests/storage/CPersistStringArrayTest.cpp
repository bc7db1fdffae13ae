#include "persistCollectionsFixture.h"

#include <algorithm>
#include <string>
#include <vector>

#include "storage/CPersistStringArray.h"

using vxtest::PersistCollections;

namespace {

std::vector<std::wstring> itemsOf(const CStringArray& array)
{
    std::vector<std::wstring> items;
    for (INT_PTR i = 0; i < array.GetSize(); ++i) {
        items.push_back(array.GetAt(i).str());
    }
    return items;
}

std::vector<std::wstring> sorted(std::vector<std::wstring> items)
{
    std::sort(items.begin(), items.end());
    return items;
}

} // namespace

TEST_F(PersistCollections, StringArraySaveWritesOneValuePerElement)
{
    CPersistStringArray array;
    array.Add(L"first");
    array.Add(L"");
    array.Add(L"third");
    array.save(nullptr, &settings, L"paths");
    EXPECT_EQ(3u, valueCount());
    EXPECT_EQ(vxtest::wideBytes(L"first", 6), raw(L"[paths]S0").bytes);
    EXPECT_EQ(vxtest::wideBytes(L"", 1), raw(L"[paths]S1").bytes);
    EXPECT_EQ(vxtest::wideBytes(L"third", 6), raw(L"[paths]S2").bytes);
}

TEST_F(PersistCollections, StringArrayLoadAppendsEveryStoredStringInNameMapOrder)
{
    CPersistStringArray stored;
    for (int i = 0; i < 12; ++i) {
        stored.Add(std::to_wstring(i * 11).c_str());
    }
    stored.save(nullptr, &settings, L"paths");
    CPersistStringArray loaded;
    loaded.Add(L"kept");
    loaded.load(&settings, L"paths");
    auto expected = itemsOf(stored);
    expected.push_back(L"kept");
    EXPECT_EQ(sorted(expected), sorted(itemsOf(loaded)));
    EXPECT_EQ(L"kept", itemsOf(loaded).front()) << "old content stays in front";
}

TEST_F(PersistCollections, StringArrayLoadWithoutDuplicatesSkipsTextsAlreadyHeld)
{
    putRawText(L"[n]S0", L"same");
    putRawText(L"[n]S1", L"Same");
    putRawText(L"[n]S2", L"new");
    CPersistStringArray withDuplicates;
    withDuplicates.Add(L"same");
    withDuplicates.load(&settings, TRUE, L"n");
    EXPECT_EQ(sorted({L"same", L"same", L"Same", L"new"}), sorted(itemsOf(withDuplicates)));

    CPersistStringArray withoutDuplicates;
    withoutDuplicates.Add(L"same");
    withoutDuplicates.load(&settings, FALSE, L"n");
    EXPECT_EQ(sorted({L"same", L"Same", L"new"}), sorted(itemsOf(withoutDuplicates))) << "case-sensitive";
}

TEST_F(PersistCollections, StringArrayEmptyOrWithoutReaderWriterDoesNothing)
{
    CPersistStringArray empty;
    empty.save(nullptr, &settings, L"n");
    EXPECT_EQ(0u, valueCount());
    CPersistStringArray array;
    array.Add(L"x");
    array.save(nullptr, nullptr, L"n");
    array.load(nullptr, L"n");
    array.load(nullptr, FALSE, L"n");
    array.removeSaved(nullptr, L"n", 10);
    EXPECT_EQ((std::vector<std::wstring>{L"x"}), itemsOf(array));
}

TEST_F(PersistCollections, StringArrayRemoveSavedLeavesNothingOfALongerList)
{
    CPersistStringArray longer;
    for (int i = 0; i < 5; ++i) {
        longer.Add(std::to_wstring(i).c_str());
    }
    longer.save(nullptr, &settings, L"n");
    longer.removeSaved(&settings, L"n", readWriteSettings::getMaxArrayItems());
    CPersistStringArray shorter;
    shorter.Add(L"only");
    shorter.save(nullptr, &settings, L"n");
    CPersistStringArray loaded;
    loaded.load(&settings, L"n");
    EXPECT_EQ((std::vector<std::wstring>{L"only"}), itemsOf(loaded));
}
