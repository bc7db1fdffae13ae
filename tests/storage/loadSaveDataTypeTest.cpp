#include "storage/loadSaveDataType.h"

#include "containers/CVector.h"
#include "containers/hashMap.h"
#include "platform/support/stubString.h"
#include "storage/memoryBuffer.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

typedef hashMap<stubString, const wchar_t*, unsigned int, unsigned int> dllMapType;

std::string textOf(const memoryBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.getData()), buffer.getLength());
}

std::string written(const loadSaveDataTypeSet& set)
{
    memoryBuffer buffer;
    EXPECT_TRUE(writeItems(set, buffer));
    return textOf(buffer);
}

bool readText(loadSaveDataTypeSet& set, const std::string& text)
{
    return readItems(set, text.data(), text.size());
}

void emptyList(CVector<stubString*>& list)
{
    for (unsigned int i = 0; i < list.GetCount(); ++i)
        delete list.GetAt(i);
    list.RemoveAll();
}

// A variable of every registered kind.
struct variables {
    BYTE flag = 0;
    short shortValue = 0;
    int intValue = 0;
    DWORD dword = 0;
    int enumValue = 0;
    HANDLE handle = nullptr;
    FILETIME time = {};
    wchar_t buffer[260] = {};
    stubString text;
    CVector<stubString*> strings;
    CStubVector<unsigned int> numbers;
    dllMapType dlls{10};

    ~variables() { emptyList(strings); }

    void describe(loadSaveDataTypeSet& set)
    {
        addItem(set, loadSaveBool, L"flag", &flag);
        addItem(set, loadSaveShort, L"shortValue", &shortValue);
        addItem(set, loadSaveInt, L"intValue", &intValue);
        addItem(set, loadSaveDword, L"dword", &dword);
        addItem(set, loadSaveEnum, L"enumValue", &enumValue);
        addItem(set, loadSaveHandle, L"handle", &handle);
        addItem(set, loadSaveFileTime, L"time", &time);
        addItem(set, loadSaveWCharBuffer, L"buffer", buffer);
        addItem(set, loadSaveStubString, L"text", &text);
        addItem(set, loadSaveStringList, L"strings", &strings);
        addItem(set, loadSaveUIntList, L"numbers", &numbers);
        addItem(set, loadSaveDllMap, L"dlls", &dlls);
    }

    void fill()
    {
        flag = 1;
        shortValue = -3;
        intValue = -123456;
        dword = 0xFFFFFFFF;
        enumValue = 4;
        handle = reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(0x12345678ABCDull));
        time.dwHighDateTime = 0x01D9ABCD;
        time.dwLowDateTime = 0x89ABCDEF;
        wcscpy(buffer, L"c:\\logs\\hook.txt");
        text = L"some text";
        strings.Add(new stubString(L"first"));
        strings.Add(new stubString(L""));
        strings.Add(new stubString(L"third"));
        numbers.Add(7);
        numbers.Add(0xFFFFFFFF);
        dlls.SetAt(L"a.dll", 1);
        dlls.SetAt(L"b.dll", 2);
    }
};

} // namespace

TEST(loadSaveDataType, TwoItemsWriteTheCountLineAndOneLineEach)
{
    BYTE a = 1;
    DWORD b = 5;
    loadSaveDataTypeSet set;
    ASSERT_TRUE(addItem(set, loadSaveBool, L"a", &a));
    ASSERT_TRUE(addItem(set, loadSaveDword, L"b", &b));
    const char expected[] = "LoadSaveSetItemCount:dw:0x00000002\r\n"
                            "a:b:true\r\n"
                            "b:dw:0x00000005\r\n";
    EXPECT_EQ(expected, written(set));

    stubString text(L"before:");
    EXPECT_TRUE(writeItemsToText(set, text)); // appended to the string
    EXPECT_EQ(stubString(L"before:LoadSaveSetItemCount:dw:0x00000002\r\na:b:true\r\nb:dw:0x00000005\r\n"), text);
}

TEST(loadSaveDataType, EveryKindWritesItsTagAndValueText)
{
    variables values;
    values.fill();
    loadSaveDataTypeSet set;
    values.describe(set);
    addItem(set, loadSaveDword, L"nowhere", nullptr); // counted, writes nothing
    addItem(set, 99, L"unknown", &values.dword);      // counted, writes nothing
    std::string text = written(set);
    // The DLL map's entries appear in its walk order as indices 0 and 1.
    HASHMAP_POSITION position = values.dlls.GetStartPosition();
    stubString firstKey, secondKey;
    unsigned int firstNumber = 0, secondNumber = 0;
    values.dlls.GetNextAssoc(position, firstKey, firstNumber);
    values.dlls.GetNextAssoc(position, secondKey, secondNumber);
    std::string first(firstKey.c_str(), firstKey.c_str() + firstKey.GetLength());
    std::string second(secondKey.c_str(), secondKey.c_str() + secondKey.GetLength());
    const std::string expected = "LoadSaveSetItemCount:dw:0x0000000e\r\n"
                                 "flag:b:true\r\n"
                                 "shortValue:s:-3\r\n"
                                 "intValue:i:-123456\r\n"
                                 "dword:dw:0xffffffff\r\n"
                                 "enumValue:en:4\r\n"
                                 "handle:handle:0x000012345678ABCD\r\n"
                                 "time:filetime:0x01d9abcd 0x89abcdef\r\n"
                                 "buffer:sstring:c:\\logs\\hook.txt\r\n"
                                 "text:sstring:some text\r\n"
                                 "strings:dw:0x00000003\r\n"
                                 "strings-0:sstring:first\r\n"
                                 "strings-1:sstring:\r\n"
                                 "strings-2:sstring:third\r\n"
                                 "numbers:dw:0x00000002\r\n"
                                 "numbers-0:dw:0x00000007\r\n"
                                 "numbers-1:dw:0xffffffff\r\n"
                                 "dlls:dw:0x00000002\r\n"
                                 "dlls-0:sstring:" +
                                 first + "\r\ndlls-0:dw:0x0000000" + std::to_string(firstNumber) +
                                 "\r\n"
                                 "dlls-1:sstring:" +
                                 second + "\r\ndlls-1:dw:0x0000000" + std::to_string(secondNumber) + "\r\n";
    EXPECT_EQ(expected, text);
}

TEST(loadSaveDataType, EveryKindReadsBackThroughBothForms)
{
    variables original;
    original.fill();
    loadSaveDataTypeSet writeSet;
    original.describe(writeSet);
    memoryBuffer buffer;
    writeItems(writeSet, buffer);
    stubString wide;
    writeItemsToText(writeSet, wide);

    for (int form = 0; form < 2; ++form) {
        variables back;
        back.strings.Add(new stubString(L"stale")); // lists and maps are emptied first
        back.numbers.Add(99);
        back.dlls.SetAt(L"stale.dll", 9);
        loadSaveDataTypeSet readSet;
        back.describe(readSet);
        EXPECT_TRUE(form == 0 ? readItems(readSet, buffer) : readItemsFromText(readSet, wide)) << form;
        EXPECT_EQ(1, back.flag);
        EXPECT_EQ(-3, back.shortValue);
        EXPECT_EQ(-123456, back.intValue);
        EXPECT_EQ(0xFFFFFFFFu, back.dword);
        EXPECT_EQ(4, back.enumValue);
        EXPECT_EQ(original.handle, back.handle);
        EXPECT_EQ(0x01D9ABCDu, back.time.dwHighDateTime);
        EXPECT_EQ(0x89ABCDEFu, back.time.dwLowDateTime);
        EXPECT_STREQ(L"c:\\logs\\hook.txt", back.buffer);
        EXPECT_EQ(stubString(L"some text"), back.text);
        ASSERT_EQ(3u, back.strings.GetCount());
        EXPECT_EQ(stubString(L"first"), *back.strings.GetAt(0));
        EXPECT_EQ(stubString(L""), *back.strings.GetAt(1));
        EXPECT_EQ(stubString(L"third"), *back.strings.GetAt(2));
        ASSERT_EQ(2u, back.numbers.GetCount());
        EXPECT_EQ(7u, back.numbers.GetAt(0));
        EXPECT_EQ(0xFFFFFFFFu, back.numbers.GetAt(1));
        EXPECT_EQ(2u, back.dlls.GetCount());
        unsigned int number = 0;
        EXPECT_TRUE(back.dlls.Lookup(L"a.dll", number) && number == 1);
        EXPECT_TRUE(back.dlls.Lookup(L"b.dll", number) && number == 2);
    }
}

TEST(loadSaveDataType, LinesInAnotherOrderStillSetEveryVariable)
{
    BYTE a = 0;
    DWORD b = 0;
    int c = 0;
    stubString d;
    loadSaveDataTypeSet set;
    addItem(set, loadSaveBool, L"a", &a);
    addItem(set, loadSaveDword, L"b", &b);
    addItem(set, loadSaveInt, L"c", &c);
    addItem(set, loadSaveStubString, L"d", &d);
    EXPECT_TRUE(readText(set, "LoadSaveSetItemCount:dw:0x00000004\r\n"
                              "d:sstring:dee\r\n"
                              "c:i:-9\r\n"
                              "b:dw:0x0000abcd\r\n"
                              "a:b:true\r\n"));
    EXPECT_EQ(1, a);
    EXPECT_EQ(0xABCDu, b);
    EXPECT_EQ(-9, c);
    EXPECT_EQ(stubString(L"dee"), d);
}

TEST(loadSaveDataType, ADllMapOfThreeEntriesWritesThreePairsAndReadsBack)
{
    dllMapType map(10);
    map.SetAt(L"a", 10);
    map.SetAt(L"b", 11);
    map.SetAt(L"r", 12);
    loadSaveDataTypeSet set;
    addItem(set, loadSaveDllMap, L"dllHookStatus", &map);
    // Walk order of the keys a, b, r: r and a share bucket 12 (r, the later, first), b is in 13.
    EXPECT_EQ("LoadSaveSetItemCount:dw:0x00000001\r\n"
              "dllHookStatus:dw:0x00000003\r\n"
              "dllHookStatus-0:sstring:r\r\n"
              "dllHookStatus-0:dw:0x0000000c\r\n"
              "dllHookStatus-1:sstring:a\r\n"
              "dllHookStatus-1:dw:0x0000000a\r\n"
              "dllHookStatus-2:sstring:b\r\n"
              "dllHookStatus-2:dw:0x0000000b\r\n",
              written(set));

    dllMapType back(10);
    loadSaveDataTypeSet readSet;
    addItem(readSet, loadSaveDllMap, L"dllHookStatus", &back);
    EXPECT_TRUE(readText(readSet, written(set)));
    EXPECT_EQ(3u, back.GetCount());
    unsigned int number = 0;
    EXPECT_TRUE(back.Lookup(L"a", number) && number == 10);
    EXPECT_TRUE(back.Lookup(L"b", number) && number == 11);
    EXPECT_TRUE(back.Lookup(L"r", number) && number == 12);
}

TEST(loadSaveDataType, OnlyTheLowByteOfACharacterIsWritten)
{
    stubString text(L"A\x0141z"); // L with stroke, outside the 8-bit range
    wchar_t buffer[260] = L"\x263Ax";
    loadSaveDataTypeSet set;
    addItem(set, loadSaveStubString, L"text", &text);
    addItem(set, loadSaveWCharBuffer, L"buffer", buffer);
    std::string lines = written(set);
    EXPECT_EQ("LoadSaveSetItemCount:dw:0x00000002\r\ntext:sstring:AAz\r\nbuffer:sstring::x\r\n", lines);

    stubString back;
    wchar_t backBuffer[260] = {};
    loadSaveDataTypeSet readSet;
    addItem(readSet, loadSaveStubString, L"text", &back);
    addItem(readSet, loadSaveWCharBuffer, L"buffer", backBuffer);
    EXPECT_TRUE(readText(readSet, lines));
    EXPECT_NE(text, back);
    EXPECT_EQ(stubString(L"AAz"), back);
    EXPECT_STREQ(L":x", backBuffer); // the value is everything after the second colon
}

// Characters whose low byte would break the 8-bit text: a low byte of 0 ends the text value
// (as the reader ends a value at a NUL byte), so the string form holds the same text as the
// buffer; a low byte of LF or CR would split the line, so the character is written as "?".
// Either way every other item survives, through both forms.
TEST(loadSaveDataType, CharactersThatWouldBreakTheTextDoNotCostTheOtherItems)
{
    const struct {
        const wchar_t* text;
        const char* line;       // the text's value as written
        const wchar_t* readBack; // what both forms read back
        const char* why;
    } rows[] = {
        {L"A\x0100" L"B", "A", L"A", "U+0100: low byte 0"},
        {L"\x3000" L"tail", "", L"", "U+3000 first: the value is empty"},
        {L"x\x4E00", "x", L"x", "U+4E00 last"},
        {L"A\x010A" L"B", "A?B", L"A?B", "U+010A: low byte LF"},
        {L"A\x300D" L"B", "A?B", L"A?B", "U+300D: low byte CR"},
        {L"A\xFF0A" L"B", "A?B", L"A?B", "U+FF0A: low byte LF"},
        {L"line 1\r\nline 2", "line 1??line 2", L"line 1??line 2", "a real line break"},
    };
    for (const auto& row : rows) {
        stubString text(row.text);
        wchar_t path[260] = {};
        wcscpy(path, row.text);
        DWORD after = 0x1234;
        CVector<stubString*> list;
        list.Add(new stubString(row.text));
        loadSaveDataTypeSet set;
        addItem(set, loadSaveStubString, L"text", &text);
        addItem(set, loadSaveWCharBuffer, L"path", path);
        addItem(set, loadSaveStringList, L"list", &list);
        addItem(set, loadSaveDword, L"after", &after);

        const std::string line(row.line);
        const std::string expected = "LoadSaveSetItemCount:dw:0x00000004\r\n"
                                     "text:sstring:" + line + "\r\n"
                                     "path:sstring:" + line + "\r\n"
                                     "list:dw:0x00000001\r\n"
                                     "list-0:sstring:" + line + "\r\n"
                                     "after:dw:0x00001234\r\n";
        EXPECT_EQ(expected, written(set)) << row.why;
        stubString wide;
        writeItemsToText(set, wide);
        EXPECT_EQ(std::wstring(expected.begin(), expected.end()), wide.str()) << row.why;

        for (int form = 0; form < 2; ++form) {
            stubString backText(L"old");
            wchar_t backPath[260] = L"old";
            CVector<stubString*> backList;
            DWORD backAfter = 0;
            loadSaveDataTypeSet readSet;
            addItem(readSet, loadSaveStubString, L"text", &backText);
            addItem(readSet, loadSaveWCharBuffer, L"path", backPath);
            addItem(readSet, loadSaveStringList, L"list", &backList);
            addItem(readSet, loadSaveDword, L"after", &backAfter);
            EXPECT_TRUE(form == 0 ? readText(readSet, expected) : readItemsFromText(readSet, wide)) << row.why;
            EXPECT_EQ(stubString(row.readBack), backText) << row.why << " form " << form;
            EXPECT_STREQ(row.readBack, backPath) << row.why << " form " << form;
            ASSERT_EQ(1u, backList.GetCount()) << row.why << " form " << form;
            EXPECT_EQ(stubString(row.readBack), *backList.GetAt(0)) << row.why << " form " << form;
            EXPECT_EQ(0x1234u, backAfter) << row.why << " form " << form;
            emptyList(backList);
        }
        emptyList(list);
    }
}

// A text whose reading stops at a line that names no item (a line split by a stray line
// break, a damaged or foreign text) leaves the later items at their old values: the read
// reports that.
TEST(loadSaveDataType, AReadThatStopsEarlyReportsFailure)
{
    DWORD first = 0;
    stubString text(L"keep");
    DWORD last = 7;
    loadSaveDataTypeSet set;
    addItem(set, loadSaveDword, L"first", &first);
    addItem(set, loadSaveStubString, L"text", &text);
    addItem(set, loadSaveDword, L"last", &last);
    EXPECT_FALSE(readText(set, "LoadSaveSetItemCount:dw:0x00000003\r\n"
                               "first:dw:0x00000001\r\n"
                               "text:sstring:C:\\one\n"
                               "two\r\n"
                               "last:dw:0x00000009\r\n"));
    EXPECT_EQ(1u, first);
    EXPECT_EQ(stubString(L"C:\\one"), text);
    EXPECT_EQ(7u, last); // never reached

    stubString wide(L"LoadSaveSetItemCount:dw:0x00000003\r\nfirst:dw:0x2\r\nstranger:dw:0x1\r\n");
    EXPECT_FALSE(readItemsFromText(set, wide));
    EXPECT_EQ(2u, first);
}

TEST(loadSaveDataType, ItemNamesAreNarrowedByTheirLowByte)
{
    DWORD value = 0;
    loadSaveDataTypeSet set;
    ASSERT_TRUE(addItem(set, loadSaveDword, L"n\x0141me", &value, 1, 2));
    loadSaveDataType* item = set.GetAt(0);
    ASSERT_NE(nullptr, item);
    EXPECT_STREQ("nAme", item->name);
    EXPECT_EQ(6u, item->typeCode);
    EXPECT_EQ(&value, item->address);
    EXPECT_EQ(1u, item->value1);
    EXPECT_EQ(2u, item->value2);
}

TEST(loadSaveDataType, FindItemPrefersTheHintThenTheFirstEqualName)
{
    DWORD x = 0;
    loadSaveDataTypeSet set;
    addItem(set, loadSaveDword, L"a", &x);
    addItem(set, loadSaveDword, L"b", &x);
    addItem(set, loadSaveDword, L"a", &x);
    EXPECT_EQ(set.GetAt(2), findItem(set, "a", 2));
    EXPECT_EQ(set.GetAt(0), findItem(set, "a", 1));
    EXPECT_EQ(set.GetAt(0), findItem(set, "a", 99));
    EXPECT_EQ(set.GetAt(1), findItem(set, "b", 0));
    EXPECT_EQ(nullptr, findItem(set, "A", 0)); // case-sensitive
    EXPECT_EQ(nullptr, findItem(set, nullptr, 0));
}

TEST(loadSaveDataType, AWideBufferKeepsAtMost259Characters)
{
    wchar_t buffer[261];
    wmemset(buffer, L'x', 261); // the character after the buffer must stay
    loadSaveDataTypeSet set;
    addItem(set, loadSaveWCharBuffer, L"path", buffer);
    EXPECT_TRUE(readText(set, "LoadSaveSetItemCount:dw:0x00000001\r\npath:sstring:" + std::string(300, 'p') + "\r\n"));
    EXPECT_EQ(std::wstring(259, L'p'), std::wstring(buffer));
    EXPECT_EQ(L'x', buffer[260]);
}

TEST(loadSaveDataType, ItemFilesGoThroughTheMemoryBuffer)
{
    vxtest::ScratchFolder scratch{L"vxfs"};
    std::wstring file = scratch.file(L"items.txt");
    variables original;
    original.fill();
    {
        loadSaveDataTypeSet set;
        original.describe(set);
        memoryBuffer buffer;
        writeItems(set, buffer);
        ASSERT_TRUE(buffer.saveToFile(file.c_str()));
    }
    memoryBuffer loaded;
    ASSERT_TRUE(loaded.loadFromFile(file.c_str()));
    variables back;
    loadSaveDataTypeSet set;
    back.describe(set);
    EXPECT_TRUE(readItems(set, loaded));
    EXPECT_EQ(0xFFFFFFFFu, back.dword);
    EXPECT_EQ(stubString(L"some text"), back.text);
    EXPECT_EQ(3u, back.strings.GetCount());
}

// Texts anyone may have written: nothing crashes, nothing is read past the text, and the
// variables end as the reading rules say.
TEST(loadSaveDataType, TheReaderSurvivesMalformedText)
{
    const struct {
        const char* what;
        std::string text;
        bool result;
        DWORD dword;       // starts as 7
        const wchar_t* s;  // starts as "keep"
        unsigned int list; // elements read (starts with one)
    } rows[] = {
        {"an empty text", "", false, 7, L"keep", 1},
        {"only a line break", "\r\n", true, 7, L"keep", 1},
        {"a count line without a line end", "LoadSaveSetItemCount:dw:0x00000001", false, 7, L"keep", 1},
        {"a count larger than the lines", "LoadSaveSetItemCount:dw:0x00000009\r\nd:dw:0x5\r\n", false, 5, L"keep", 1},
        {"a huge count line", "LoadSaveSetItemCount:dw:0xffffffff\r\nd:dw:0x5\r\ns:sstring:t\r\n", false, 5, L"t", 1},
        {"an unterminated last line", "LoadSaveSetItemCount:dw:0x2\r\nd:dw:0x5\r\ns:sstring:tail", true, 5, L"tail", 1},
        {"a line without colons", "LoadSaveSetItemCount:dw:0x2\r\nd\r\ns:sstring:t\r\n", true, 0, L"t", 1},
        {"a line without a value", "LoadSaveSetItemCount:dw:0x2\r\nd:dw\r\ns:sstring\r\n", true, 0, L"", 1},
        {"an empty value", "LoadSaveSetItemCount:dw:0x2\r\nd:dw:\r\ns:sstring:\r\n", true, 0, L"", 1},
        {"an unknown type word", "LoadSaveSetItemCount:dw:0x1\r\nd:zz:0x5\r\n", true, 0, L"keep", 1},
        {"a line naming no item stops the reading, and says so",
         "LoadSaveSetItemCount:dw:0x2\r\nnobody:dw:0x1\r\nd:dw:0x5\r\n", false, 7, L"keep", 1},
        {"a misnamed count line", "Count:dw:0x1\r\nd:dw:0x5\r\n", true, 7, L"keep", 1},
        {"a huge list count", "LoadSaveSetItemCount:dw:0x1\r\nlist:dw:0xffffffff\r\nlist-0:dw:0x1\r\n", false, 7,
         L"keep", 1},
        {"a list element under another name",
         "LoadSaveSetItemCount:dw:0x1\r\nlist:dw:0x2\r\nlist-0:dw:0x1\r\nx:dw:0x2\r\n", true, 7, L"keep", 1},
        {"NUL bytes inside a line", std::string("LoadSaveSetItemCount:dw:0x1\r\ns:sstring:a") + '\0' + "b\r\n", true, 7,
         L"a", 1},
        {"a bare LF line end and a stray CR", "LoadSaveSetItemCount:dw:0x2\nd:dw:0x5\r\r\ns:sstring:x\r\n", true, 5,
         L"x", 1},
        {"decimal text in a hexadecimal line", "LoadSaveSetItemCount:dw:0x1\r\nd:dw:zz\r\n", true, 0, L"keep", 1},
    };
    for (const auto& row : rows) {
        DWORD d = 7;
        stubString s(L"keep");
        CStubVector<unsigned int> list;
        list.Add(1);
        loadSaveDataTypeSet set;
        addItem(set, loadSaveDword, L"d", &d);
        addItem(set, loadSaveStubString, L"s", &s);
        addItem(set, loadSaveUIntList, L"list", &list);
        EXPECT_EQ(row.result, readText(set, row.text)) << row.what;
        EXPECT_EQ(row.dword, d) << row.what;
        EXPECT_EQ(stubString(row.s), s) << row.what;
        EXPECT_EQ(row.list, list.GetCount()) << row.what;
    }
    loadSaveDataTypeSet set;
    EXPECT_FALSE(readItemsFromText(set, nullptr));
    EXPECT_FALSE(readItems(set, nullptr, 0));
}

// Mutations of a text of every kind, through both forms: no crash, no hang, and no list or
// map grows beyond the number of lines the text has (no allocation beyond the input's size).
TEST(loadSaveDataType, MutatedTextsAreReadSafely)
{
    variables original;
    original.fill();
    loadSaveDataTypeSet writeSet;
    original.describe(writeSet);
    const std::string valid = written(writeSet);
    const char interesting[] = {':', '\n', '\r', '\0', '0', '9', 'x', 'f', '-', 'F', '\x80', '\xff'};
    unsigned int seed = 2024;
    auto next = [&seed](unsigned int below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string text = valid;
        const unsigned int edits = 1 + next(6);
        for (unsigned int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = next(static_cast<unsigned int>(text.size()));
            switch (next(5)) {
            case 0: text[at] = interesting[next(sizeof interesting)]; break;
            case 1: text[at] = static_cast<char>(next(256)); break;
            case 2: text.erase(at, 1 + next(8)); break;
            case 3: text.insert(at, 1, interesting[next(sizeof interesting)]); break;
            default: text.resize(at); break;
            }
        }
        const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
        for (int form = 0; form < 2; ++form) {
            variables back;
            loadSaveDataTypeSet readSet;
            back.describe(readSet);
            if (form == 0) {
                readText(readSet, text);
            } else {
                std::wstring wide(text.begin(), text.end());
                for (wchar_t& ch : wide)
                    ch = static_cast<wchar_t>(static_cast<unsigned char>(ch));
                readItemsFromText(readSet, wide.c_str());
            }
            EXPECT_LE(back.strings.GetCount(), lines) << round;
            EXPECT_LE(back.numbers.GetCount(), lines) << round;
            EXPECT_LE(back.dlls.GetCount(), lines) << round;
            EXPECT_LT(wcslen(back.buffer), 260u) << round;
        }
    }
}

TEST(loadSaveDataType, SingleLinesAreWrittenAsTheirItemWouldBe)
{
    bool flag = true;
    int number = -7;
    DWORD word = 0x1234;
    int enumeration = 8;
    stubString text = L"main";
    memoryBuffer buffer;
    buffer.appendText("first\r\n");
    EXPECT_TRUE(writeItemLine(buffer, loadSaveBool, L"flag", &flag));
    EXPECT_TRUE(writeItemLine(buffer, loadSaveInt, L"number", &number));
    EXPECT_TRUE(writeItemLine(buffer, loadSaveDword, L"word", &word));
    EXPECT_TRUE(writeItemLine(buffer, loadSaveEnum, L"enumeration", &enumeration));
    EXPECT_TRUE(writeItemLine(buffer, loadSaveStubString, L"text", &text));
    EXPECT_TRUE(writeItemLine(buffer, loadSaveDword, L"nothing", nullptr)); // a null address writes nothing
    const std::string expected = "first\r\n"
                                 "flag:b:true\r\n"
                                 "number:i:-7\r\n"
                                 "word:dw:0x00001234\r\n"
                                 "enumeration:en:8\r\n"
                                 "text:sstring:main\r\n";
    EXPECT_EQ(expected, textOf(buffer));

    stubString appended = L"start:";
    EXPECT_TRUE(appendItemText(appended, buffer));
    EXPECT_EQ(L"start:" + std::wstring(expected.begin(), expected.end()), std::wstring(appended.c_str()));
}
