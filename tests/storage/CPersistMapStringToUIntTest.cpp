#include "persistCollectionsFixture.h"

#include <map>
#include <string>

#include "platform/framework/CArchive.h"
#include "platform/framework/CFile.h"
#include "storage/CPersistMapStringToUInt.h"
#include "support/ArchiveScratchFile.h"

using vxtest::ArchiveScratchFile;
using vxtest::PersistCollections;

namespace {

std::map<std::wstring, unsigned int> contentOf(const CPersistMapStringToUInt& map)
{
    std::map<std::wstring, unsigned int> content;
    for (POSITION pos = map.GetStartPosition(); pos != nullptr;) {
        CString key;
        unsigned int value = 0;
        map.GetNextAssoc(pos, key, value);
        content[key.str()] = value;
    }
    return content;
}

void fill(CPersistMapStringToUInt& map, const std::map<std::wstring, unsigned int>& content)
{
    for (const auto& entry : content) {
        map.SetAt(entry.first.c_str(), entry.second);
    }
}

// Keys that fall into many buckets, one of them empty, with values across the whole range.
const std::map<std::wstring, unsigned int> kSample = {
    {L"kernel32.dll", 1},
    {L"USER32.DLL", 0},
    {L"user32.dll", 2},
    {L"c:\\tools", 0xFFFFFFFF},
    {L"", 7},
    {L"a", 12},
    {L"b", 13},
    {L"r", 14},
    {L"twlVXFunctionHooker_x64.dll", 0x80000000},
    {L"q", 5},
    {L"some longer name with spaces", 99},
    {L"x", 3},
};

std::string bytesOf(std::initializer_list<int> values)
{
    std::string result;
    for (int value : values) {
        result += static_cast<char>(value);
    }
    return result;
}

} // namespace

TEST_F(PersistCollections, MapSavedToTheRegistryLoadsBackEveryKeyWithItsValue)
{
    CPersistMapStringToUInt stored;
    fill(stored, kSample);
    stored.save(nullptr, &settings, L"dllStatus");
    EXPECT_EQ(2 * kSample.size(), valueCount());

    CPersistMapStringToUInt loaded;
    loaded.load(&settings, L"dllStatus");
    EXPECT_EQ(kSample, contentOf(loaded));
}

TEST_F(PersistCollections, MapSaveWritesKeyAndValueUnderTheSameIndex)
{
    CPersistMapStringToUInt stored;
    stored.SetAt(L"only", 0x01020304);
    stored.save(nullptr, &settings, L"m");
    const auto keyValue = raw(L"[m]S0");
    ASSERT_TRUE(keyValue.present);
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), keyValue.type);
    EXPECT_EQ(vxtest::wideBytes(L"only", 5), keyValue.bytes);
    const auto numberValue = raw(L"[m]I0");
    ASSERT_TRUE(numberValue.present);
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), numberValue.type);
    EXPECT_EQ(vxtest::dwordBytes(0x01020304), numberValue.bytes);
}

TEST_F(PersistCollections, MapLoadReplacesAndAddsButKeepsOtherEntries)
{
    putRawText(L"[m]S4", L"alpha");
    putRawDword(L"[m]I4", 40);
    putRawText(L"[m]S9", L"beta");
    putRawDword(L"[m]I9", 90);
    CPersistMapStringToUInt map;
    map.SetAt(L"alpha", 1);
    map.SetAt(L"kept", 2);
    map.load(&settings, L"m");
    EXPECT_EQ((std::map<std::wstring, unsigned int>{{L"alpha", 40}, {L"beta", 90}, {L"kept", 2}}), contentOf(map));
}

TEST_F(PersistCollections, MapLoadSkipsKeysWithoutTheirValueAndOtherBases)
{
    putRawText(L"[m]S0", L"noValue"); // no [m]I0
    putRawText(L"[m]S1", L"withValue");
    putRawDword(L"[m]I1", 11);
    putRawText(L"[other]S2", L"foreign");
    putRawDword(L"[other]I2", 22);
    putRawDword(L"[m]I3", 33); // a value without its key
    CPersistMapStringToUInt map;
    map.load(&settings, L"m");
    EXPECT_EQ((std::map<std::wstring, unsigned int>{{L"withValue", 11}}), contentOf(map));
}

TEST_F(PersistCollections, MapRemoveSavedDeletesKeysAndValues)
{
    CPersistMapStringToUInt stored;
    fill(stored, kSample);
    stored.save(nullptr, &settings, L"m");
    putRawDword(L"unrelated", 1);
    stored.removeSaved(&settings, L"m", readWriteSettings::getMaxArrayItems());
    EXPECT_EQ(1u, valueCount());
    CPersistMapStringToUInt loaded;
    loaded.load(&settings, L"m");
    EXPECT_TRUE(loaded.IsEmpty());
}

TEST_F(PersistCollections, MapWithoutAReaderWriterDoesNothing)
{
    CPersistMapStringToUInt map;
    map.SetAt(L"k", 1);
    map.save(nullptr, nullptr, L"m");
    map.load(nullptr, L"m");
    map.removeSaved(nullptr, L"m", 10);
    EXPECT_EQ((std::map<std::wstring, unsigned int>{{L"k", 1}}), contentOf(map));
}

TEST(CPersistMapStringToUInt, CopyMapReplacesTheContent)
{
    CPersistMapStringToUInt source;
    fill(source, kSample);
    CPersistMapStringToUInt copy;
    copy.SetAt(L"old", 1);
    copy.copyMap(source);
    source.SetAt(L"a", 1000);
    auto expected = kSample;
    EXPECT_EQ(expected, contentOf(copy));
    copy.copyMap(copy);
    EXPECT_EQ(expected, contentOf(copy)) << "copying a map onto itself keeps it";
}

TEST(CPersistMapStringToUInt, SerializeRoundTripGivesBackEveryKeyWithItsValue)
{
    ArchiveScratchFile scratch;
    CPersistMapStringToUInt stored;
    fill(stored, kSample);
    {
        CFile file;
        ASSERT_TRUE(file.Open(scratch.path(), CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&file, CArchive::store, 4096);
        stored.Serialize(ar);
        ar.Close();
    }
    CPersistMapStringToUInt loaded;
    CFile file;
    ASSERT_TRUE(file.Open(scratch.path(), CFile::modeRead | CFile::shareDenyNone));
    CArchive ar(&file, CArchive::load, 4096);
    loaded.Serialize(ar);
    EXPECT_EQ(kSample, contentOf(loaded));
    char extra;
    EXPECT_EQ(0u, ar.Read(&extra, 1)) << "the load reads exactly what the store wrote";
}

TEST(CPersistMapStringToUInt, SerializeFormIsA64BitCountThenKeyAndValue)
{
    struct Case {
        std::map<std::wstring, unsigned int> content;
        std::string bytes;
    } const cases[] = {
        {{}, bytesOf({0, 0, 0, 0, 0, 0, 0, 0})}, // a count of 0 is all there is
        {{{L"k", 0x11223344}},
         bytesOf({1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFE, 0xFF, 0x01, 'k', 0, 0x44, 0x33, 0x22, 0x11})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.size());
        ArchiveScratchFile scratch;
        CPersistMapStringToUInt stored;
        fill(stored, c.content);
        {
            CFile file;
            ASSERT_TRUE(file.Open(scratch.path(), CFile::modeCreate | CFile::modeWrite));
            CArchive ar(&file, CArchive::store);
            stored.Serialize(ar);
        }
        EXPECT_EQ(c.bytes, scratch.bytes());
    }
}

TEST(CPersistMapStringToUInt, SerializeOfATruncatedArchiveRaisesEndOfFileAfterTheEntriesRead)
{
    ArchiveScratchFile scratch;
    // Two entries announced, one and a half present.
    ASSERT_TRUE(scratch.setBytes(bytesOf(
        {2, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFE, 0xFF, 0x01, 'k', 0, 5, 0, 0, 0, 0xFF, 0xFE, 0xFF, 0x01, 'j', 0, 6})));
    CPersistMapStringToUInt loaded;
    CFile file;
    ASSERT_TRUE(file.Open(scratch.path(), CFile::modeRead));
    CArchive ar(&file, CArchive::load);
    int cause = -1;
    try {
        loaded.Serialize(ar);
    } catch (const CArchiveException& e) {
        cause = e.m_cause;
    }
    EXPECT_EQ(CArchiveException::endOfFile, cause);
    EXPECT_EQ((std::map<std::wstring, unsigned int>{{L"k", 5}}), contentOf(loaded));
}
