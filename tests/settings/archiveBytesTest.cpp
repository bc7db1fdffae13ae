// The hand-made archive bytes of the settings tests are the bytes that a real archive writes and
// reads, for every form the builder offers (a wrong builder would make every section test wrong).
#include <gtest/gtest.h>

#include "archiveBytes.h"
#include "containers/CVector.h"
#include "storage/CPersistStubStringArray.h"

using vxtest::archiveBytes;
using vxtest::ArchiveScratchFile;
using vxtest::loadArchive;
using vxtest::storeArchive;

TEST(archiveBytes, ScalarsAndStringsAreWhatTheArchiveStores)
{
    ArchiveScratchFile scratch;
    const std::wstring longText(300, L'\x263A');
    const std::string stored = storeArchive(scratch, [&](CArchive& ar) {
        ar << static_cast<BYTE>(0x81) << static_cast<WORD>(0xBEEF) << static_cast<DWORD>(0x12345678)
           << static_cast<ULONGLONG>(0x0102030405060708ull) << true;
        ar << CString(L"") << CString(L"h\x00E9") << CString(longText.c_str());
    });
    const std::string built = archiveBytes()
                                  .byte(0x81)
                                  .word(0xBEEF)
                                  .dword(0x12345678)
                                  .qword(0x0102030405060708ull)
                                  .flag(true)
                                  .string(L"")
                                  .string(L"h\x00E9")
                                  .string(longText)
                                  .bytes();
    EXPECT_EQ(stored, built);
}

TEST(archiveBytes, ListsAndNarrowStringsAreReadBackByTheArchive)
{
    ArchiveScratchFile scratch;
    const std::string built = archiveBytes()
                                  .stringList({L"first", L"", L"third"})
                                  .uintList({7, 0xFFFFFFFF})
                                  .narrowString("abc")
                                  .bytes();
    CPersistStubStringArray list;
    DWORD count = 0, first = 0, second = 0;
    CString narrow;
    loadArchive(scratch, built, [&](CArchive& ar) {
        list.loadFromArchive(ar);
        ar >> count >> first >> second >> narrow;
        EXPECT_TRUE(ar.IsBufferEmpty());
    });
    ASSERT_EQ(3u, list.GetCount());
    EXPECT_EQ(stubString(L"first"), *list.GetAt(0));
    EXPECT_EQ(stubString(L""), *list.GetAt(1));
    EXPECT_EQ(stubString(L"third"), *list.GetAt(2));
    EXPECT_EQ(2u, count);
    EXPECT_EQ(7u, first);
    EXPECT_EQ(0xFFFFFFFFu, second);
    EXPECT_EQ(CString(L"abc"), narrow);

    const std::string stored = storeArchive(scratch, [&](CArchive& ar) { list.storeToArchive(ar); });
    EXPECT_EQ(archiveBytes().stringList({L"first", L"", L"third"}).bytes(), stored);
}
