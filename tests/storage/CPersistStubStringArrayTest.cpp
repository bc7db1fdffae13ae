#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/framework/CArchive.h"
#include "platform/framework/CFile.h"
#include "storage/CPersistStubStringArray.h"
#include "support/ArchiveScratchFile.h"

using vxtest::ArchiveScratchFile;

namespace {

std::vector<std::wstring> itemsOf(const CVector<stubString*>& list)
{
    std::vector<std::wstring> items;
    for (unsigned int i = 0; i < list.GetCount(); ++i) {
        items.push_back(list.GetAt(i) != nullptr ? list.GetAt(i)->str() : L"<null>");
    }
    return items;
}

std::string bytesOf(std::initializer_list<int> values)
{
    std::string result;
    for (int value : values) {
        result += static_cast<char>(value);
    }
    return result;
}

} // namespace

TEST(CPersistStubStringArray, NewListIsEmptyWithDefaultGrowth)
{
    CPersistStubStringArray list;
    EXPECT_EQ(0u, list.GetCount());
    EXPECT_EQ(0u, list.GetCapacity());
    EXPECT_EQ(1u, list.GetInitialSize());
    EXPECT_EQ(1u, list.GetGrowStep());
    EXPECT_EQ(0xFFFFFFFFu, list.indexOfNoCase(L"anything"));
    EXPECT_FALSE(list.containsNoCase(L"anything"));
}

TEST(CPersistStubStringArray, AddStringGrowsOneElementAtATime)
{
    CPersistStubStringArray list;
    for (unsigned int i = 1; i <= 5; ++i) {
        EXPECT_TRUE(list.addString(std::to_wstring(i).c_str()));
        EXPECT_EQ(i, list.GetCapacity());
    }
    EXPECT_EQ((std::vector<std::wstring>{L"1", L"2", L"3", L"4", L"5"}), itemsOf(list));
}

TEST(CPersistStubStringArray, NullTextAddsAnEmptyStringNotANullElement)
{
    CPersistStubStringArray list;
    list.addString(nullptr);
    list.addStringA(nullptr);
    list.addStringA("narrow");
    EXPECT_EQ((std::vector<std::wstring>{L"", L"", L"narrow"}), itemsOf(list));
}

TEST(CPersistStubStringArray, IndexOfNoCaseFindsTheFirstMatchIgnoringCase)
{
    CPersistStubStringArray list;
    list.addString(L"Kernel32.dll");
    list.addString(L"user32.dll");
    list.addString(L"KERNEL32.DLL");
    EXPECT_EQ(0u, list.indexOfNoCase(L"kernel32.DLL"));
    EXPECT_EQ(1u, list.indexOfNoCase(L"USER32.dll"));
    EXPECT_EQ(0xFFFFFFFFu, list.indexOfNoCase(L"gdi32.dll"));
    EXPECT_TRUE(list.containsNoCase(L"user32.DLL"));
}

TEST(CPersistStubStringArray, CopyStringsGivesAnIndependentList)
{
    CPersistStubStringArray source;
    source.addString(L"a");
    source.addString(L"b");
    source.addString(L"c");
    CPersistStubStringArray copy;
    copy.addString(L"old");
    copy.copyStrings(source);
    EXPECT_EQ(itemsOf(source), itemsOf(copy));
    for (unsigned int i = 0; i < 3; ++i) {
        EXPECT_NE(source.GetAt(i), copy.GetAt(i));
    }
    *source.GetAt(0) = L"changed";
    source.removeAllStrings();
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"c"}), itemsOf(copy));
    copy.copyStrings(copy);
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"c"}), itemsOf(copy)) << "copying onto itself keeps it";
}

TEST(CPersistStubStringArray, RemoveAllStringsFreesTheStorage)
{
    CPersistStubStringArray list;
    list.addString(L"a");
    list.addString(L"b");
    list.removeAllStrings();
    EXPECT_EQ(0u, list.GetCount());
    EXPECT_EQ(0u, list.GetCapacity());
    list.addString(L"again");
    EXPECT_EQ((std::vector<std::wstring>{L"again"}), itemsOf(list));
}

TEST(CPersistStubStringArray, ArchiveFormIsADwordCountThenTheStrings)
{
    ArchiveScratchFile scratch;
    CPersistStubStringArray stored;
    stored.addString(L"ab");
    stored.addString(L"");
    {
        CFile file;
        ASSERT_TRUE(file.Open(scratch.path(), CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&file, CArchive::store);
        stored.storeToArchive(ar);
    }
    EXPECT_EQ(bytesOf({2, 0, 0, 0, 0xFF, 0xFE, 0xFF, 2, 'a', 0, 'b', 0, 0xFF, 0xFE, 0xFF, 0}), scratch.bytes());

    CPersistStubStringArray loaded;
    loaded.addString(L"kept");
    CFile file;
    ASSERT_TRUE(file.Open(scratch.path(), CFile::modeRead));
    CArchive ar(&file, CArchive::load);
    loaded.loadFromArchive(ar);
    EXPECT_EQ((std::vector<std::wstring>{L"kept", L"ab", L""}), itemsOf(loaded)) << "loading appends";
}

TEST(CPersistStubStringArray, ArchiveCountBelowOneReadsNothing)
{
    struct Case {
        std::string bytes;
        const char* what;
    } const cases[] = {
        {bytesOf({0, 0, 0, 0, 'x'}), "count 0"},
        {bytesOf({0xFF, 0xFF, 0xFF, 0xFF, 'x'}), "count -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveScratchFile scratch;
        ASSERT_TRUE(scratch.setBytes(c.bytes));
        CPersistStubStringArray loaded;
        CFile file;
        ASSERT_TRUE(file.Open(scratch.path(), CFile::modeRead));
        CArchive ar(&file, CArchive::load);
        loaded.loadFromArchive(ar);
        EXPECT_EQ(0u, loaded.GetCount());
        char next = 0;
        ar >> next;
        EXPECT_EQ('x', next) << "only the count was read";
    }
}

TEST(CPersistStubStringArray, TruncatedArchiveRaisesEndOfFile)
{
    ArchiveScratchFile scratch;
    ASSERT_TRUE(scratch.setBytes(bytesOf({3, 0, 0, 0, 0xFF, 0xFE, 0xFF, 1, 'a', 0})));
    CPersistStubStringArray loaded;
    CFile file;
    ASSERT_TRUE(file.Open(scratch.path(), CFile::modeRead));
    CArchive ar(&file, CArchive::load);
    int cause = -1;
    try {
        loaded.loadFromArchive(ar);
    } catch (const CArchiveException& e) {
        cause = e.m_cause;
    }
    EXPECT_EQ(CArchiveException::endOfFile, cause);
    EXPECT_EQ((std::vector<std::wstring>{L"a"}), itemsOf(loaded));
}
