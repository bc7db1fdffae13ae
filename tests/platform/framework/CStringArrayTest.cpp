#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/framework/CArchive.h"
#include "platform/framework/CStringArray.h"
#include "support/ArchiveScratchFile.h"

using vxtest::ArchiveScratchFile;

namespace {

std::vector<std::wstring> itemsOf(const CStringArray& array)
{
    std::vector<std::wstring> items;
    for (INT_PTR i = 0; i < array.GetSize(); ++i) {
        items.push_back(array.GetAt(i).str());
    }
    return items;
}

} // namespace

TEST(CStringArray, AddInsertRemoveKeepOrder)
{
    CStringArray array;
    EXPECT_TRUE(array.IsEmpty());
    EXPECT_EQ(-1, array.GetUpperBound());
    EXPECT_EQ(0, array.Add(L"b"));
    EXPECT_EQ(1, array.Add(CString(L"d")));
    array.InsertAt(0, L"a");
    array.InsertAt(2, L"c");
    array.InsertAt(4, L"e", 2);
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"c", L"d", L"e", L"e"}), itemsOf(array));
    array.RemoveAt(4, 10); // only what lies inside
    array.RemoveAt(0);
    EXPECT_EQ((std::vector<std::wstring>{L"b", L"c", L"d"}), itemsOf(array));
    EXPECT_EQ(3, array.GetCount());
}

TEST(CStringArray, OutsideIndicesAreHarmless)
{
    CStringArray array;
    array.Add(L"only");
    EXPECT_TRUE(array.GetAt(5).IsEmpty());
    EXPECT_TRUE(array.GetAt(-1).IsEmpty());
    array.SetAt(3, L"ignored");
    array.ElementAt(7) = L"lost";
    array.RemoveAt(9);
    EXPECT_EQ((std::vector<std::wstring>{L"only"}), itemsOf(array));
    EXPECT_TRUE(array[7].IsEmpty());
}

TEST(CStringArray, GrowingPastTheEndFillsWithEmptyStrings)
{
    CStringArray array;
    array.SetAtGrow(2, L"c");
    array.InsertAt(4, L"e");
    array.Add(nullptr);
    EXPECT_EQ((std::vector<std::wstring>{L"", L"", L"c", L"", L"e", L""}), itemsOf(array));
    array.SetSize(1);
    EXPECT_EQ(1, array.GetSize());
}

// Growing reallocates the elements: a text taken from the array itself must be read before that.
TEST(CStringArray, GrowingPastTheEndWithTheArraysOwnTextKeepsThatText)
{
    CStringArray array;
    array.Add(L"ab");
    array.Add(L"cd");
    array.SetAtGrow(40, array[0]);
    array.InsertAt(60, array[1], 2);
    EXPECT_EQ(62, array.GetSize());
    EXPECT_EQ(std::wstring(L"ab"), array.GetAt(40).str());
    EXPECT_EQ(std::wstring(L"cd"), array.GetAt(60).str());
    EXPECT_EQ(std::wstring(L"cd"), array.GetAt(61).str());

    CStringArray self;
    self.Add(L"x");
    self.Add(L"y");
    self.InsertAt(3, &self); // the array as it was, after one empty string
    EXPECT_EQ((std::vector<std::wstring>{L"x", L"y", L"", L"x", L"y"}), itemsOf(self));
}

TEST(CStringArray, CopyAndAppendAreIndependent)
{
    CStringArray source;
    source.Add(L"x");
    source.Add(L"y");
    CStringArray copy;
    copy.Add(L"old");
    copy.Copy(source);
    EXPECT_EQ(2, copy.Append(copy));
    source.SetAt(0, L"changed");
    EXPECT_EQ((std::vector<std::wstring>{L"x", L"y", L"x", L"y"}), itemsOf(copy));
}

TEST(CStringArray, SerializeRoundTripReplacesTheContent)
{
    ArchiveScratchFile scratch;
    CStringArray stored;
    stored.Add(L"");
    stored.Add(L"second");
    stored.Add(std::wstring(300, L'q').c_str());
    {
        CFile file;
        ASSERT_TRUE(file.Open(scratch.path(), CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&file, CArchive::store);
        stored.Serialize(ar);
        ar.Close();
    }
    CStringArray loaded;
    loaded.Add(L"gone");
    CFile file;
    ASSERT_TRUE(file.Open(scratch.path(), CFile::modeRead));
    CArchive ar(&file, CArchive::load);
    loaded.Serialize(ar);
    EXPECT_EQ(itemsOf(stored), itemsOf(loaded));
}
