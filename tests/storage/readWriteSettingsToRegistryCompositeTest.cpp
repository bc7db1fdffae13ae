// Composite values of the registry back-end: value names, string vectors, unsigned arrays,
// string lists, the delete operations and the DLL map.
#include "storage/registryBackEndFixture.h"

#include "containers/CVector.h"
#include "containers/hashMap.h"
#include "platform/framework/CString.h"
#include "platform/support/stubString.h"

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

using vxtest::dwordBytes;
using vxtest::entries;
using vxtest::RegistryBackEnd;
using vxtest::StringList;
using vxtest::walk;
using vxtest::wideBytes;

namespace {

std::wstring indexed(const std::wstring& pattern, unsigned int index)
{
    return pattern + std::to_wstring(index);
}

} // namespace

TEST_F(RegistryBackEnd, EnumValueNamesListsNamesWithThePrefixCaseSensitively)
{
    putRawDword(L"[list]I0", 1);
    putRawDword(L"[list]I1", 2);
    putRawDword(L"[List]I2", 3); // other case: not listed
    putRawDword(L"[list]X0", 4);
    putRawText(L"[list]Itext", L"a text is listed too");
    readWriteSettings::valueNameMap names(10);
    EXPECT_TRUE(settings.enumValueNames(L"[list]I", names));
    std::vector<std::wstring> found = walk(names);
    std::sort(found.begin(), found.end());
    EXPECT_EQ((std::vector<std::wstring>{L"[list]I0", L"[list]I1", L"[list]Itext"}), found);

    readWriteSettings::valueNameMap none(10);
    EXPECT_FALSE(settings.enumValueNames(nullptr, none));
    EXPECT_EQ(0u, none.GetCount());
}

// A value whose data does not fit the walk's buffer is never listed, but is read whole.
TEST_F(RegistryBackEnd, LongStringIsReadWholeButNeverListed)
{
    const std::wstring longText(300, L'L');
    putRawText(L"[paths]SS0", L"short");
    putRawText(L"[paths]SS1", longText);

    stubString read;
    EXPECT_TRUE(settings.readStubString(L"[paths]SS1", read));
    EXPECT_EQ(longText, std::wstring(read.c_str()));

    readWriteSettings::valueNameMap names(10);
    EXPECT_TRUE(settings.enumValueNames(L"[paths]", names));
    EXPECT_EQ(std::vector<std::wstring>{L"[paths]SS0"}, walk(names));

    StringList list;
    EXPECT_TRUE(settings.readStringArray(list, L"paths"));
    EXPECT_EQ(std::vector<std::wstring>{L"short"}, list.texts());
}

TEST_F(RegistryBackEnd, StringVectorRoundTripUsesCountAndIndexedNames)
{
    std::vector<CString> values{CString(L"one"), CString(L"two"), CString(L"three")};
    EXPECT_TRUE(settings.writeStringVector(nullptr, L"recent", values));
    EXPECT_EQ(dwordBytes(3), raw(L"recent_NumItems").bytes);
    EXPECT_EQ(wideBytes(L"one", 4), raw(L"recent_0").bytes);
    EXPECT_EQ(wideBytes(L"three", 6), raw(L"recent_2").bytes);

    std::vector<CString> read{CString(L"old")};
    EXPECT_TRUE(settings.readStringVector(L"recent", read));
    ASSERT_EQ(3u, read.size());
    EXPECT_STREQ(L"one", read[0]);
    EXPECT_STREQ(L"two", read[1]);
    EXPECT_STREQ(L"three", read[2]);
}

TEST_F(RegistryBackEnd, StringVectorSkipsEmptyItemsAndReportsAMissingOne)
{
    putRawDword(L"recent_NumItems", 4);
    putRawText(L"recent_0", L"first");
    putRawText(L"recent_1", L"");
    // recent_2 is missing
    putRawText(L"recent_3", L"last");
    std::vector<CString> read{CString(L"old")};
    EXPECT_FALSE(settings.readStringVector(L"recent", read));
    ASSERT_EQ(2u, read.size());
    EXPECT_STREQ(L"first", read[0]);
    EXPECT_STREQ(L"last", read[1]);

    // Without a count the vector is emptied and the read succeeds.
    std::vector<CString> none{CString(L"old")};
    EXPECT_TRUE(settings.readStringVector(L"absent", none));
    EXPECT_TRUE(none.empty());
}

// A base so long that its composite names do not fit a value name: nothing is stored, and
// above all not under the key's unnamed value, which an empty name would mean.
TEST_F(RegistryBackEnd, CompositeNamesThatDoNotFitAreNeitherWrittenNorRead)
{
    const std::wstring base(1100, L'b');
    putRawText(L"", L"the unnamed value");
    std::vector<CString> vector;
    vector.push_back(CString(L"one"));
    EXPECT_FALSE(settings.writeStringVector(nullptr, base.c_str(), vector));
    CStubVector<unsigned int> numbers;
    numbers.Add(7u);
    settings.writeUIntArray(nullptr, numbers, base.c_str());
    StringList list;
    list.add(L"a.dll");
    EXPECT_FALSE(settings.writeStringArray(nullptr, list, base.c_str()));
    EXPECT_EQ(1u, valueCount());
    EXPECT_EQ(wideBytes(L"the unnamed value", 18), raw(L"").bytes);

    std::vector<CString> readVector;
    settings.readStringVector(base.c_str(), readVector);
    EXPECT_TRUE(readVector.empty());
    CStubVector<unsigned int> readNumbers;
    EXPECT_TRUE(settings.readUIntArray(readNumbers, base.c_str()));
    EXPECT_EQ(0u, readNumbers.GetCount());
}

TEST_F(RegistryBackEnd, UIntArrayRoundTrip)
{
    CStubVector<unsigned int> values;
    for (unsigned int v : {10u, 20u, 4000000000u})
        values.Add(v);
    EXPECT_TRUE(settings.writeUIntArray(nullptr, values, L"columns"));
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), raw(L"[columns]I2").type);
    EXPECT_EQ(dwordBytes(4000000000u), raw(L"[columns]I2").bytes);

    CStubVector<unsigned int> read;
    EXPECT_TRUE(settings.readUIntArray(read, L"columns"));
    ASSERT_EQ(3u, read.GetCount());
    EXPECT_EQ(10u, read.GetAt(0));
    EXPECT_EQ(20u, read.GetAt(1));
    EXPECT_EQ(4000000000u, read.GetAt(2));
}

// Elements are placed by the index in their names; gaps are zero.
TEST_F(RegistryBackEnd, UIntArrayWithIndicesZeroAndThreeHasFourElements)
{
    putRawDword(L"[columns]I0", 5);
    putRawDword(L"[columns]I3", 8);
    CStubVector<unsigned int> read;
    EXPECT_TRUE(settings.readUIntArray(read, L"columns"));
    ASSERT_EQ(4u, read.GetCount());
    EXPECT_EQ(5u, read.GetAt(0));
    EXPECT_EQ(0u, read.GetAt(1));
    EXPECT_EQ(0u, read.GetAt(2));
    EXPECT_EQ(8u, read.GetAt(3));
}

TEST_F(RegistryBackEnd, UIntArrayKeepsElementsAtOtherIndicesAndSkipsUnusableNames)
{
    putRawDword(L"[columns]I1", 11);
    putRawDword(L"[columns]I-4", 99);                        // negative index
    putRaw(L"[columns]I2", REG_BINARY, std::string(9, 'x')); // cannot be read as a number
    CStubVector<unsigned int> read;
    for (unsigned int v : {100u, 200u, 300u})
        read.Add(v);
    EXPECT_TRUE(settings.readUIntArray(read, L"columns"));
    ASSERT_EQ(3u, read.GetCount());
    EXPECT_EQ(100u, read.GetAt(0));
    EXPECT_EQ(11u, read.GetAt(1));
    EXPECT_EQ(300u, read.GetAt(2));
}

// Indices come from value names that anyone may have written: an element at or beyond the
// longest list the engine keeps (getMaxArrayItems, 1000) is ignored instead of growing the
// array to it (one such name used to ask for gigabytes).
TEST_F(RegistryBackEnd, UIntArrayIgnoresIndicesFromTheMaximumListLengthOn)
{
    putRawDword(L"[guiTabDisplay]I0", 5);
    putRawDword(L"[guiTabDisplay]I999", 7);
    putRawDword(L"[guiTabDisplay]I1000", 9);
    putRawDword(L"[guiTabDisplay]I300000000", 1);
    putRawDword(L"[guiTabDisplay]I2147483647", 2);
    putRawDword(L"[guiTabDisplay]I99999999999999999999", 3); // beyond a long: wcstol gives its maximum
    CStubVector<unsigned int> read;
    EXPECT_TRUE(settings.readUIntArray(read, L"guiTabDisplay"));
    ASSERT_EQ(readWriteSettings::getMaxArrayItems(), read.GetCount());
    EXPECT_EQ(5u, read.GetAt(0));
    EXPECT_EQ(0u, read.GetAt(500));
    EXPECT_EQ(7u, read.GetAt(999));
}

// A stored count is outside input as well: no more than getMaxArrayItems items are read.
TEST_F(RegistryBackEnd, StringVectorReadsNoMoreItemsThanTheMaximumListLength)
{
    putRawDword(L"many_NumItems", 2000);
    for (int i = 0; i < 2000; ++i)
        putRawText(L"many_" + std::to_wstring(i), L"item " + std::to_wstring(i));
    std::vector<CString> read;
    EXPECT_TRUE(settings.readStringVector(L"many", read));
    ASSERT_EQ(readWriteSettings::getMaxArrayItems(), read.size());
    EXPECT_STREQ(L"item 999", read[999]);

    // The largest count: the read ends after the items that exist and the rest of the bound.
    putRawDword(L"huge_NumItems", 0xFFFFFFFF);
    putRawText(L"huge_0", L"only");
    std::vector<CString> huge;
    EXPECT_FALSE(settings.readStringVector(L"huge", huge)); // items 1 to 999 are missing
    ASSERT_EQ(1u, huge.size());
    EXPECT_STREQ(L"only", huge[0]);
}

TEST_F(RegistryBackEnd, StringArrayWritesDoubleSNamesAndSkipsNullItems)
{
    StringList list;
    list.add(L"a.dll");
    list.Add(nullptr);
    list.add(L"c.dll");
    EXPECT_TRUE(settings.writeStringArray(nullptr, list, L"hooks"));
    EXPECT_EQ(wideBytes(L"a.dll", 6), raw(L"[hooks]SS0").bytes);
    EXPECT_FALSE(raw(L"[hooks]SS1").present);
    EXPECT_EQ(wideBytes(L"c.dll", 6), raw(L"[hooks]SS2").bytes);
    EXPECT_EQ(2u, valueCount());
}

// The list comes back in the name map's walk order, not in the order of the indices.
TEST_F(RegistryBackEnd, TwelveStringsComeBackInTheNameMapsWalkOrder)
{
    StringList list;
    for (int i = 0; i < 12; ++i)
        list.add((L"item" + std::to_wstring(i)).c_str());
    EXPECT_TRUE(settings.writeStringArray(nullptr, list, L"uiGlobalHookDLLs"));

    StringList read;
    read.add(L"kept");
    EXPECT_TRUE(settings.readStringArray(read, L"uiGlobalHookDLLs"));
    std::vector<std::wstring> expected{L"kept"};
    for (int i : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1})
        expected.push_back(L"item" + std::to_wstring(i));
    EXPECT_EQ(expected, read.texts());
}

// Callers delete getMaxArrayItems() old entries before rewriting a list.
TEST_F(RegistryBackEnd, ListRewrittenShorterAfterDeletingLeavesNothingBehind)
{
    StringList longList, shortList;
    CStubVector<unsigned int> longArray, shortArray;
    for (unsigned int i = 0; i < 30; ++i) {
        longList.add((L"long" + std::to_wstring(i)).c_str());
        longArray.Add(i + 100);
    }
    shortList.add(L"short0");
    shortList.add(L"short1");
    shortArray.Add(7);
    ASSERT_TRUE(settings.writeStringArray(nullptr, longList, L"hookClassTypes"));
    ASSERT_TRUE(settings.writeUIntArray(nullptr, longArray, L"widths"));
    ASSERT_EQ(60u, valueCount());
    // The highest index that a delete reaches.
    putRawText(indexed(L"[hookClassTypes]SS", 999), L"last one deleted");
    putRawText(indexed(L"[hookClassTypes]SS", 1000), L"beyond the deletes");

    EXPECT_EQ(1000u, readWriteSettings::getMaxArrayItems());
    EXPECT_TRUE(settings.deleteStringArrayValues(L"hookClassTypes", readWriteSettings::getMaxArrayItems()));
    EXPECT_TRUE(settings.writeStringArray(nullptr, shortList, L"hookClassTypes"));
    EXPECT_TRUE(settings.deleteUIntArrayWithLog(nullptr, L"widths", readWriteSettings::getMaxArrayItems()));
    EXPECT_TRUE(settings.writeUIntArray(nullptr, shortArray, L"widths"));

    EXPECT_EQ(4u, valueCount());
    EXPECT_FALSE(raw(indexed(L"[hookClassTypes]SS", 999)).present);
    EXPECT_TRUE(raw(indexed(L"[hookClassTypes]SS", 1000)).present);
    StringList read;
    EXPECT_TRUE(settings.readStringArray(read, L"hookClassTypes"));
    std::vector<std::wstring> texts = read.texts();
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ((std::vector<std::wstring>{L"beyond the deletes", L"short0", L"short1"}), texts);
    CStubVector<unsigned int> readArray;
    EXPECT_TRUE(settings.readUIntArray(readArray, L"widths"));
    ASSERT_EQ(1u, readArray.GetCount());
    EXPECT_EQ(7u, readArray.GetAt(0));
}

TEST_F(RegistryBackEnd, DeleteOperationsRemoveTheirOwnPatterns)
{
    struct Case {
        const char* what;
        std::function<bool(readWriteSettingsToRegistry&)> remove;
        bool removesI, removesSS, removesS;
    };
    const Case cases[] = {
        {"deleteIValues", [](auto& s) { return s.deleteIValues(L"m", 3); }, true, false, false},
        {"deleteUIntArrayWithLog", [](auto& s) { return s.deleteUIntArrayWithLog(nullptr, L"m", 3); }, true, false,
         false},
        {"deleteStringArrayValues", [](auto& s) { return s.deleteStringArrayValues(L"m", 3); }, false, true, false},
        {"deleteSValues", [](auto& s) { return s.deleteSValues(L"m", 3); }, false, false, true},
        {"deleteMapValues", [](auto& s) { return s.deleteMapValues(L"m", 3); }, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (unsigned int i : {0u, 2u, 3u}) { // index 1 is missing, 3 lies beyond the count
            putRawDword(indexed(L"[m]I", i), i);
            putRawText(indexed(L"[m]SS", i), L"ss");
            putRawText(indexed(L"[m]S", i), L"s");
        }
        EXPECT_TRUE(c.remove(settings));
        for (unsigned int i : {0u, 2u}) {
            EXPECT_EQ(!c.removesI, raw(indexed(L"[m]I", i)).present);
            EXPECT_EQ(!c.removesSS, raw(indexed(L"[m]SS", i)).present);
            EXPECT_EQ(!c.removesS, raw(indexed(L"[m]S", i)).present);
        }
        EXPECT_TRUE(raw(L"[m]I3").present);
        EXPECT_TRUE(raw(L"[m]SS3").present);
        EXPECT_TRUE(raw(L"[m]S3").present);
    }
    // A count of 0 deletes nothing; without a key nothing happens and the result is true.
    EXPECT_TRUE(settings.deleteMapValues(L"m", 0));
    EXPECT_TRUE(raw(L"[m]S3").present);
    readWriteSettingsToRegistry keyless;
    EXPECT_TRUE(keyless.deleteMapValues(L"m", 10));
    EXPECT_TRUE(raw(L"[m]S3").present);
}

TEST_F(RegistryBackEnd, DllMapRoundTrip)
{
    readWriteSettings::dllMap map(10);
    map.SetAt(L"kernel32.dll", 1);
    map.SetAt(L"C:\\Program Files\\App\\plugin.dll", 0xFFFFFFFF);
    map.SetAt(L"user32.dll", 0);
    EXPECT_TRUE(settings.writeDllMap(nullptr, map));
    EXPECT_EQ(6u, valueCount());
    // Pairs share their index; numbers are 4-byte REG_DWORD values.
    for (unsigned int i = 0; i < 3; ++i) {
        vxtest::RawValue name = raw(indexed(L"[dll]S", i));
        vxtest::RawValue number = raw(indexed(L"[dll]I", i));
        ASSERT_TRUE(name.present && number.present);
        EXPECT_EQ(static_cast<DWORD>(REG_SZ), name.type);
        EXPECT_EQ(static_cast<DWORD>(REG_DWORD), number.type);
        std::wstring text(reinterpret_cast<const wchar_t*>(name.bytes.data()), name.bytes.size() / 2 - 1);
        unsigned int expected = 99;
        EXPECT_TRUE(map.Lookup(text.c_str(), expected)) << std::string(text.begin(), text.end());
        EXPECT_EQ(dwordBytes(expected), number.bytes);
    }

    readWriteSettings::dllMap read(10);
    read.SetAt(L"stale.dll", 5);
    EXPECT_TRUE(settings.readDllMap(read));
    EXPECT_EQ(entries(map), entries(read));
}

TEST_F(RegistryBackEnd, DllMapRewriteClearsTheOldPairs)
{
    readWriteSettings::dllMap map(10);
    for (int i = 0; i < 5; ++i)
        map.SetAt((L"lib" + std::to_wstring(i) + L".dll").c_str(), i);
    ASSERT_TRUE(settings.writeDllMap(nullptr, map));
    readWriteSettings::dllMap shorter(10);
    shorter.SetAt(L"only.dll", 42);
    EXPECT_TRUE(settings.writeDllMap(nullptr, shorter));
    EXPECT_EQ(2u, valueCount());
    readWriteSettings::dllMap read(10);
    EXPECT_TRUE(settings.readDllMap(read));
    EXPECT_EQ((std::map<std::wstring, unsigned int>{{L"only.dll", 42}}), entries(read));
}

// Other texts and numbers in the key make the reader try more indices than there are
// pairs; the missing ones are skipped.
TEST_F(RegistryBackEnd, DllMapReadSkipsIndicesThatHoldNoPair)
{
    putRawText(L"[dll]S0", L"a.dll");
    putRawDword(L"[dll]I0", 1);
    putRawText(L"[dll]S1", L"b.dll");
    putRawDword(L"[dll]I1", 2);
    putRawText(L"[dll]S3", L"d.dll"); // no number: skipped
    putRawText(L"unrelated", L"text");
    putRawText(L"another", L"text");
    putRawDword(L"someNumber", 3);
    putRaw(L"eightBytes", REG_DWORD, std::string(8, '\0')); // not counted
    putRaw(L"binary", REG_BINARY, "xx");                    // not counted
    readWriteSettings::dllMap read(10);
    EXPECT_TRUE(settings.readDllMap(read));
    EXPECT_EQ((std::map<std::wstring, unsigned int>{{L"a.dll", 1}, {L"b.dll", 2}}), entries(read));
}

// The reader tries half as many indices as the key holds texts and 4-byte numbers: a pair
// beyond that is not read, however it is named. Values too long for the walk's data buffer
// (1040 bytes) are not counted.
TEST_F(RegistryBackEnd, DllMapReadTriesHalfAsManyIndicesAsTextsAndNumbers)
{
    putRawText(L"[dll]S0", L"a.dll");
    putRawDword(L"[dll]I0", 1);
    putRawText(L"[dll]S2", L"c.dll");
    putRawDword(L"[dll]I2", 3);
    putRawText(L"longText", std::wstring(600, L'x')); // 1202 bytes: skipped by the walk
    readWriteSettings::dllMap read(10);
    EXPECT_TRUE(settings.readDllMap(read)); // four counted: indices 0 and 1
    EXPECT_EQ((std::map<std::wstring, unsigned int>{{L"a.dll", 1}}), entries(read));

    // The key changed after the first read: a new reader sees it (the first one keeps the key
    // as its snapshot found it).
    putRawText(L"unrelated", L"text");
    putRawDword(L"someNumber", 7);
    readWriteSettingsToRegistry later;
    later.setKey(key);
    EXPECT_TRUE(later.readDllMap(read)); // six counted: indices 0 to 2
    EXPECT_EQ((std::map<std::wstring, unsigned int>{{L"a.dll", 1}, {L"c.dll", 3}}), entries(read));
}

TEST_F(RegistryBackEnd, DllMapReadWithoutAKeyEmptiesTheMap)
{
    readWriteSettingsToRegistry keyless;
    readWriteSettings::dllMap read(10);
    read.SetAt(L"stale.dll", 5);
    EXPECT_TRUE(keyless.readDllMap(read));
    EXPECT_EQ(0u, read.GetCount());
}
