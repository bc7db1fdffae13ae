/*
 * Checks the file back-end of the settings from the single bytes it writes up to a settings file
 * applied to a registry key. Most tests fill a store through its write calls, let flush or the
 * destructor write the file, and compare the bytes, or load a file and read the values back.
 * Hand-built files made of a count and records show what a load keeps when the input is damaged.
 * The destructor writes to whatever file name is still set, so writers sit in inner scopes that
 * close before the file is read, and some tests set the name to null to prevent a late write. The
 * last tests send the same values through the registry back-end and compare both results, and fill
 * a very small volume.
 */
#include "storage/readWriteSettingsToFile.h"

#include "containers/CVector.h"
#include "containers/hashMap.h"
#include "platform/framework/CString.h"
#include "platform/support/stubString.h"
#include "support/RegistrySandbox.h"
#include "support/ScratchFolder.h"
#include "support/SettingsFileBytes.h"
#include "support/TinyVolume.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using vxtest::readFileBytes;
using vxtest::ScratchFolder;
using vxtest::settingsRecord;
using vxtest::textBytes;
using vxtest::writeFileBytes;

namespace {

// Spells out a 32-bit number lowest byte first, independent of the code under test: 260 is 0x0104
// and gives 04 01 00 00. Counts, types and byte counts in the hand-built files use it.
std::string le32(DWORD value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// A missing entry and an entry without data both give an empty string, so tests where the
// difference matters check the pointer first.
std::string entryBytes(const readWriteSettingsToFile::valueEntry* entry)
{
    return entry ? std::string(reinterpret_cast<const char*>(entry->bytes()), entry->byteCount()) : std::string();
}

// Copies the names out in the order the store iterates them, so comparing the result checks the
// order as well as the content.
std::vector<std::wstring> storedNames(const readWriteSettingsToFile& store)
{
    std::vector<std::wstring> names;
    for (const auto& item : store.getValues())
        names.push_back(std::wstring(item.first));
    return names;
}

// Gives each test its own scratch folder, since the framework builds a new fixture object for
// every test.
class readWriteSettingsToFileTest : public ::testing::Test {
protected:
    // Runs fill on a new store and returns the bytes of the file it leaves. fill is a plain
    // function pointer, so the lambdas passed in cannot capture and report their own failures
    // through EXPECT.
    std::string writeAndRead(void (*fill)(readWriteSettingsToFile&))
    {
        std::wstring file = scratch.file(L"settings.bin");
        {
            readWriteSettingsToFile writer;
            writer.setFileName(file.c_str());
            fill(writer);
        } // the destructor writes the file
        return readFileBytes(file);
    }

    ScratchFolder scratch{L"vxfs"};
};

} // namespace

// The count is written even when it is 0. A file without it would fail to load, whereas a count of
// 0 loads as an empty store.
TEST_F(readWriteSettingsToFileTest, EmptyStoreWritesExactlyFourZeroBytes)
{
    EXPECT_EQ(std::string(4, '\0'), writeAndRead([](readWriteSettingsToFile&) {}));
}

TEST_F(readWriteSettingsToFileTest, OneIntWritesTheTwentyFourBytesOfTheFormat)
{
    // Six 32-bit fields: 1 record, 4 bytes of name, the name "a" with its NUL, type 4, 4 bytes of
    // data, and the value 5. That makes 6 * 4 = 24 bytes.
    const unsigned char expected[] = {0x01, 0, 0, 0, 0x04, 0, 0, 0, 0x61, 0, 0, 0,
                                      0x04, 0, 0, 0, 0x04, 0, 0, 0, 0x05, 0, 0, 0};
    std::string bytes = writeAndRead([](readWriteSettingsToFile& writer) {
        int five = 5;
        EXPECT_TRUE(writer.writeInt(nullptr, L"a", five));
    });
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(expected), sizeof expected), bytes);
}

// The names are written as b, a, B and expected as B (0x42), a (0x61), b (0x62), so neither the
// order of writing nor a comparison that ignores case would pass.
TEST_F(readWriteSettingsToFileTest, RecordsAreInCodeUnitOrderCaseSensitivePrefixFirst)
{
    std::string bytes = writeAndRead([](readWriteSettingsToFile& writer) {
        int one = 1;
        writer.writeInt(nullptr, L"b", one);
        writer.writeInt(nullptr, L"a", one);
        writer.writeInt(nullptr, L"B", one);
    });
    std::string value = le32(1);
    EXPECT_EQ(le32(3) + settingsRecord(L"B", 4, value) + settingsRecord(L"a", 4, value) +
                  settingsRecord(L"b", 4, value),
              bytes);

    readWriteSettingsToFile store;
    int one = 1;
    // Unsigned 16-bit order: U+FF21 after z; a shorter name before a longer one it begins.
    for (const wchar_t* name : {L"\xFF21", L"ab", L"z", L"a", L"_"})
        store.writeInt(nullptr, name, one);
    // The underscore is 0x5F, just below the small letters, and "ab" follows "a", which it begins
    // with.
    EXPECT_EQ((std::vector<std::wstring>{L"_", L"a", L"ab", L"z", L"\xFF21"}), storedNames(store));
}

// The store's order against the plain rule (code unit by code unit as unsigned 16-bit numbers,
// a prefix first), for names that differ at every position of the comparison's four-unit steps
// and in code units on both sides of 0x8000.
TEST(readWriteSettingsToFileNameOrder, IsUnsignedCodeUnitOrderForEveryPlaceOfTheFirstDifference)
{
    // The rule in its plainest form, one code unit at a time. If one name begins the other, the
    // shorter is less; equal names give false both ways, as an ordered container requires.
    auto reference = [](const std::wstring& a, const std::wstring& b) {
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            if (a[i] != b[i])
                return static_cast<unsigned short>(a[i]) < static_cast<unsigned short>(b[i]);
        return a.size() < b.size();
    };
    // 0x7FFF and 0x8000 are neighbours that a signed 16-bit comparison would swap. The NUL is
    // among the units so that a comparison that stops at a NUL instead of using the length is
    // caught.
    const wchar_t units[] = {L'\0', L'a', L'b', L'A', L'\x7FFF', L'\x8000', L'\xFFFF'};
    // A fixed seed, so a failing round number leads back to the same pair of names when the same
    // build runs again.
    std::mt19937 random(20270103);
    // Lengths from 0 to 13 cover no full step of four units up to three full steps and one unit
    // left over.
    std::uniform_int_distribution<size_t> length(0, 13), unit(0, sizeof units / sizeof units[0] - 1);
    readWriteSettingsToFile::nameLess less;
    for (int round = 0; round < 20000; ++round) {
        std::wstring a;
        for (size_t n = length(random); n > 0; --n)
            a += units[unit(random)];
        // b: a copy of a, changed or cut at one place, or longer.
        std::wstring b = a;
        // With a name of 5 units and at = 3, every third round cuts b to its first 3 units and the
        // others replace unit 3, perhaps with the same one, which gives equal names. With at = 9 b
        // grows by one unit.
        const size_t at = length(random);
        if (at < b.size() && round % 3 == 0)
            b.resize(at);
        else if (at < b.size())
            b[at] = units[unit(random)];
        else
            b += units[unit(random)];
        ASSERT_EQ(reference(a, b), less(a, b)) << round;
        // Asking in both directions catches a comparison that calls each of two names less than
        // the other.
        ASSERT_EQ(reference(b, a), less(b, a)) << round;
    }
}

// The second write replaces the data under the same name, and the count in the file stays 1.
TEST_F(readWriteSettingsToFileTest, WritingANameAgainKeepsOneRecordWithTheLastValue)
{
    std::string bytes = writeAndRead([](readWriteSettingsToFile& writer) {
        int first = 1, second = 2;
        writer.writeInt(nullptr, L"a", first);
        writer.writeInt(nullptr, L"a", second);
    });
    EXPECT_EQ(le32(1) + settingsRecord(L"a", 4, le32(2)), bytes);
}

TEST_F(readWriteSettingsToFileTest, WCharBufferStoresTheWholeBufferAndOneNul)
{
    wchar_t path[260];
    // Covers the whole buffer before the copy, which overwrites just the text and its NUL; the
    // remaining '#' characters then show whether the tail was stored.
    for (wchar_t& ch : path)
        ch = L'#'; // what follows the text's NUL is stored too
    wcscpy(path, L"c:\\logs\\hook.txt");
    readWriteSettingsToFile store;
    ASSERT_TRUE(store.writeWCharBuffer(nullptr, L"phiLogFile", path, 260));
    const readWriteSettingsToFile::valueEntry* entry = store.findValue(L"phiLogFile");
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(1u, entry->type);
    // 260 characters of 2 bytes are 520, and the added NUL character makes 522.
    ASSERT_EQ(522u, entry->byteCount());
    EXPECT_EQ(0, memcmp(entry->bytes(), path, 520));
    // The two bytes ORed together are 0 only if both are 0, which makes them one whole NUL
    // character.
    EXPECT_EQ(0, entry->data[520] | entry->data[521]);

    wchar_t back[260];
    // Filled with x first, so the comparison below would run past the text if the read stored no
    // NUL.
    wmemset(back, L'x', 260);
    ASSERT_TRUE(store.readWCharBuffer(L"phiLogFile", back, 260));
    EXPECT_STREQ(L"c:\\logs\\hook.txt", back);
}

TEST_F(readWriteSettingsToFileTest, BufferReadsEndWithANulInsideTheBuffer)
{
    readWriteSettingsToFile store;
    store.writeStubString(nullptr, L"text", stubString(L"abcdefgh"));

    wchar_t wide[8];
    // The x filling exposes a missing NUL: the buffer would hold no end for the text comparison to
    // stop at.
    wmemset(wide, L'x', 8);
    ASSERT_TRUE(store.readWCharBuffer(L"text", wide, 8)); // 8 characters of text, no room for the NUL
    EXPECT_STREQ(L"abcdefg", wide);
    wchar_t longer[12];
    wmemset(longer, L'x', 12);
    ASSERT_TRUE(store.readWCharBuffer(L"text", longer, 12)); // the rest is filled with NULs
    EXPECT_STREQ(L"abcdefgh", longer);
    // The text and its NUL take 9 of the 12 characters; the last one is checked because it lies
    // furthest from the text.
    EXPECT_EQ(L'\0', longer[11]);
    EXPECT_TRUE(store.readWCharBuffer(L"text", wide, 0)); // copies nothing, still succeeds

    // Five characters leave room for four of the text and the NUL, so "abcdefgh" comes back as
    // "abcd".
    char narrow[5];
    memset(narrow, 'x', sizeof narrow);
    ASSERT_TRUE(store.readCharBuffer("text", narrow, sizeof narrow));
    EXPECT_STREQ("abcd", narrow);
    EXPECT_TRUE(store.readCharBuffer("text", narrow, 0));
    EXPECT_FALSE(store.readCharBuffer("missing", narrow, sizeof narrow));
    // Neither the read with size 0 nor the failed one touched the buffer, so the earlier text is
    // still there.
    EXPECT_STREQ("abcd", narrow);
}

// Every scalar write stores type 4 with the value's own width; the matching read gets it back.
TEST_F(readWriteSettingsToFileTest, ScalarsAreTypeFourWithTheirOwnWidth)
{
    readWriteSettingsToFile store;
    // The values are picked to show mistakes: negative numbers and ones with the top bit set
    // reveal a wrong sign extension, and a number whose bytes all differ reveals a wrong byte
    // order.
    const WORD word = 0xBEEF;
    const __int64 int64 = -2;
    const unsigned __int64 uint64 = 0x0123456789ABCDEFull;
    const DWORD dword = 0xFFFFFFFF;
    const double real = 2.5;
    const unsigned int uint = 7;
    const int integer = -7;
    const wchar_t wide = L'\x263A';
    const unsigned char uchar = 0xFE;
    const char flag = 1;
    const time_t when = 1700000000;
    ULARGE_INTEGER binary;
    binary.QuadPart = 0x1122334455667788ull;
    ASSERT_TRUE(store.writeWord(nullptr, L"word", word));
    ASSERT_TRUE(store.writeInt64(nullptr, L"int64", int64));
    ASSERT_TRUE(store.writeUInt64(nullptr, L"uint64", uint64));
    ASSERT_TRUE(store.writeDword(nullptr, L"dword", dword));
    ASSERT_TRUE(store.writeDouble(nullptr, L"double", real));
    ASSERT_TRUE(store.writeUInt(nullptr, L"uint", uint));
    ASSERT_TRUE(store.writeInt(nullptr, L"int", integer));
    ASSERT_TRUE(store.writeWChar(nullptr, L"wchar", wide));
    ASSERT_TRUE(store.writeUChar(nullptr, L"uchar", uchar));
    ASSERT_TRUE(store.writeChar(nullptr, L"char", flag));
    ASSERT_TRUE(store.writeTimeT(nullptr, L"time", when));
    ASSERT_TRUE(store.writeBinary64(nullptr, L"binary", binary));

    // Each row points at the variable that was written, so the stored bytes are compared with the
    // number as it lies in memory, over its own width.
    const struct {
        const wchar_t* name;
        DWORD bytes;
        const void* value;
    } rows[] = {
        {L"word", 2, &word},   {L"int64", 8, &int64}, {L"uint64", 8, &uint64}, {L"dword", 4, &dword},
        {L"double", 8, &real}, {L"uint", 4, &uint},   {L"int", 4, &integer},   {L"wchar", 2, &wide},
        {L"uchar", 1, &uchar}, {L"char", 1, &flag},   {L"time", 8, &when},     {L"binary", 8, &binary},
    };
    for (const auto& row : rows) {
        const readWriteSettingsToFile::valueEntry* entry = store.findValue(row.name);
        // Checked before the bytes are compared, because a missing entry would appear as an empty
        // string and say less about the cause.
        ASSERT_NE(nullptr, entry) << row.name;
        EXPECT_EQ(4u, entry->type) << row.name;
        EXPECT_EQ(std::string(static_cast<const char*>(row.value), row.bytes), entryBytes(entry)) << row.name;
    }

    // Every target starts at 0, which none of the written values is. A read that returned true
    // without storing anything would fail the comparison after it.
    WORD wordBack = 0;
    __int64 int64Back = 0;
    unsigned __int64 uint64Back = 0;
    DWORD dwordBack = 0;
    double realBack = 0;
    unsigned int uintBack = 0;
    int intBack = 0;
    wchar_t wideBack = 0;
    unsigned char ucharBack = 0;
    char flagBack = 0;
    time_t whenBack = 0;
    ULARGE_INTEGER binaryBack = {};
    EXPECT_TRUE(store.readWord(L"word", wordBack) && wordBack == word);
    EXPECT_TRUE(store.readInt64(L"int64", int64Back) && int64Back == int64);
    EXPECT_TRUE(store.readUInt64(L"uint64", uint64Back) && uint64Back == uint64);
    EXPECT_TRUE(store.readDword(L"dword", dwordBack) && dwordBack == dword);
    EXPECT_TRUE(store.readDouble(L"double", realBack) && realBack == real);
    EXPECT_TRUE(store.readUInt(L"uint", uintBack) && uintBack == uint);
    EXPECT_TRUE(store.readInt(L"int", intBack) && intBack == integer);
    EXPECT_TRUE(store.readWChar(L"wchar", wideBack) && wideBack == wide);
    EXPECT_TRUE(store.readUChar(L"uchar", ucharBack) && ucharBack == uchar);
    EXPECT_TRUE(store.readChar(L"char", flagBack) && flagBack == flag);
    EXPECT_TRUE(store.readTimeT(L"time", whenBack) && whenBack == when);
    EXPECT_TRUE(store.readBinary64(L"binary", binaryBack) && binaryBack.QuadPart == binary.QuadPart);
}

// A read needs the right type and exactly the target's width; otherwise the target is unchanged.
TEST_F(readWriteSettingsToFileTest, ReadsOfTheWrongTypeOrWidthFailAndLeaveTheTarget)
{
    readWriteSettingsToFile store;
    WORD word = 5;
    DWORD dword = 5;
    store.writeWord(nullptr, L"word", word);
    store.writeDword(nullptr, L"dword", dword);
    store.writeStubString(nullptr, L"string", stubString(L"1"));

    // One target goes through three failing reads, for width, type and a missing name, and has to
    // hold its 77 after all of them.
    int target = 77;
    EXPECT_FALSE(store.readInt(L"word", target));   // 2 bytes, not 4
    EXPECT_FALSE(store.readInt(L"string", target)); // type 1
    EXPECT_FALSE(store.readInt(L"missing", target));
    EXPECT_EQ(77, target);
    unsigned __int64 wide = 77;
    // The reverse of the case above: 4 stored bytes are too few for an 8-byte target and are not
    // widened to fit.
    EXPECT_FALSE(store.readUInt64(L"dword", wide));
    EXPECT_EQ(77u, wide);
    char flag = 'x';
    EXPECT_FALSE(store.readChar(L"word", flag));
    EXPECT_EQ('x', flag);
    stubString text(L"kept");
    EXPECT_FALSE(store.readStubString(L"dword", text)); // strings need type 1
    EXPECT_EQ(stubString(L"kept"), text);
    // The buffer would have room for the 4 stored bytes, so it is the type that refuses the read.
    wchar_t buffer[4] = L"abc";
    EXPECT_FALSE(store.readWCharBuffer(L"dword", buffer, 4));
    EXPECT_STREQ(L"abc", buffer);
}

TEST_F(readWriteSettingsToFileTest, StringsAreTypeOneWithTheirTextAndOneNul)
{
    readWriteSettingsToFile store;
    ASSERT_TRUE(store.writeStubString(nullptr, L"stub", stubString(L"ab")));
    ASSERT_TRUE(store.writeCString(nullptr, L"cstring", CString(L"xyz")));
    ASSERT_TRUE(store.writeStubStringA(nullptr, "narrowName", stubString(L"n")));
    // The byte 0xE9 in the name and in the text becomes the character U+00E9, whatever code page
    // is in use, and the narrow read below turns it back into the same byte.
    ASSERT_TRUE(store.writeStringA(nullptr, "narrow\xE9", "t\xE9"));
    ASSERT_TRUE(store.writeStringA(nullptr, "nullText", nullptr));
    ASSERT_TRUE(store.writeStubString(nullptr, L"empty", stubString()));

    const struct {
        const wchar_t* name;
        std::string bytes;
    } rows[] = {
        {L"stub", textBytes(L"ab")},      {L"cstring", textBytes(L"xyz")},
        {L"narrowName", textBytes(L"n")}, {L"narrow\x00E9", textBytes(L"t\x00E9")}, // widened byte by byte
        {L"nullText", std::string()}, // no bytes, as the registry back-end stores it
        {L"empty", textBytes(L"")},
    };
    for (const auto& row : rows) {
        const readWriteSettingsToFile::valueEntry* entry = store.findValue(row.name);
        // For "nullText" the expected bytes are empty, which entryBytes also returns for a missing
        // entry; this check tells the two apart.
        ASSERT_NE(nullptr, entry) << row.name;
        EXPECT_EQ(1u, entry->type) << row.name;
        EXPECT_EQ(row.bytes, entryBytes(entry)) << row.name;
    }

    stubString stub;
    EXPECT_TRUE(store.readStubString(L"stub", stub));
    EXPECT_EQ(stubString(L"ab"), stub);
    // The narrow-name read finds a value written under a wide name, and the next read does the
    // reverse: both kinds of call share one set of names.
    EXPECT_TRUE(store.readStubStringA("cstring", stub));
    EXPECT_EQ(stubString(L"xyz"), stub);
    CString cstring;
    EXPECT_TRUE(store.readCString(L"narrowName", cstring));
    EXPECT_EQ(CString(L"n"), cstring);
    // A value without any bytes is still a text, so the read succeeds and replaces the earlier
    // "xyz" with an empty string.
    EXPECT_TRUE(store.readStubString(L"nullText", stub));
    EXPECT_TRUE(stub.IsEmpty());
    char narrow[8];
    EXPECT_TRUE(store.readCharBuffer("narrow\xE9", narrow, sizeof narrow));
    EXPECT_STREQ("t\xE9", narrow);
}

TEST_F(readWriteSettingsToFileTest, StringReadsStopAtTheDataEvenWithoutANul)
{
    readWriteSettingsToFile store;
    // Written as a list of characters because a string literal would add the NUL whose absence is
    // being tested.
    const wchar_t text[] = {L'a', L'b', L'c'};
    // 6 bytes are the three whole characters. The next value takes 5 bytes of the same text, two
    // characters and half of the third, and reads as "ab".
    ASSERT_NE(nullptr, store.setValue(L"unterminated", 1, 6, text));
    ASSERT_NE(nullptr, store.setValue(L"odd", 1, 5, text)); // the half character is not text
    // Here the data goes on after the first NUL. The entry keeps all 8 bytes, yet a read as text
    // ends at the NUL and gives "x".
    const wchar_t inner[] = {L'x', 0, L'y', 0};
    ASSERT_NE(nullptr, store.setValue(L"inner", 1, sizeof inner, inner));
    stubString value;
    EXPECT_TRUE(store.readStubString(L"unterminated", value));
    EXPECT_EQ(stubString(L"abc"), value);
    EXPECT_TRUE(store.readStubString(L"odd", value));
    EXPECT_EQ(stubString(L"ab"), value);
    EXPECT_TRUE(store.readStubString(L"inner", value));
    EXPECT_EQ(stubString(L"x"), value);
    char narrow[8];
    EXPECT_TRUE(store.readCharBuffer("unterminated", narrow, sizeof narrow));
    EXPECT_STREQ("abc", narrow);
    wchar_t buffer[8];
    EXPECT_TRUE(store.readWCharBuffer(L"odd", buffer, 8));
    EXPECT_STREQ(L"ab", buffer);
}

TEST_F(readWriteSettingsToFileTest, SetValueCopiesAndDeleteValueRemoves)
{
    readWriteSettingsToFile store;
    BYTE data[3] = {1, 2, 3};
    readWriteSettingsToFile::valueEntry* entry = store.setValue(L"v", 3, 3, data);
    ASSERT_NE(nullptr, entry);
    // Changes the caller's array after the call; the stored bytes have to stay 1, 2, 3.
    data[0] = 9;
    EXPECT_EQ(std::string("\x01\x02\x03", 3), entryBytes(store.findValue(L"v")));
    EXPECT_EQ(L"v", store.getValues().begin()->first);
    // The pointer that setValue returns is the entry inside the store's own container, not a copy
    // of it.
    EXPECT_EQ(entry, &store.getValues().begin()->second);
    // Writing an existing name reuses its entry, so the pointer obtained earlier stays valid and
    // now shows the new type and size.
    EXPECT_EQ(entry, store.setValue(L"v", 4, 0, nullptr)); // emptied and refilled
    EXPECT_EQ(0u, store.findValue(L"v")->byteCount());
    EXPECT_EQ(4u, store.findValue(L"v")->type);
    // Without a name there is nothing to store under, and the null result reports that.
    EXPECT_EQ(nullptr, store.setValue(nullptr, 4, 0, nullptr));
    EXPECT_TRUE(store.deleteValue(L"v"));
    EXPECT_EQ(nullptr, store.findValue(L"v"));
    EXPECT_TRUE(store.deleteValue(L"v")); // true in any case
}

// A store without a file name lives in memory only: flush has nothing to do and counts that as
// success, and the destructor leaves no file either.
TEST_F(readWriteSettingsToFileTest, FlushWithoutAFileNameWritesNothingAndSucceeds)
{
    readWriteSettingsToFile store;
    int one = 1;
    store.writeInt(nullptr, L"a", one);
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(nullptr, store.getFileName());
    readWriteSettings::valueNameMap names(10);
    EXPECT_FALSE(store.enumValueNames(L"", names)); // not supported
    EXPECT_EQ(0u, names.GetCount());
}

TEST_F(readWriteSettingsToFileTest, AFileThatCannotBeCreatedFailsAndLeavesNoFile)
{
    // The parent folder does not exist, so the file cannot be created there, and flush is expected
    // not to create the folder.
    std::wstring path = scratch.file(L"no such folder\\settings.bin");
    readWriteSettingsToFile store;
    store.setFileName(path.c_str());
    EXPECT_FALSE(store.flush());
    EXPECT_FALSE(vxtest::fileExists(path));
    // Clears the name so that the destructor does not try to write to the same impossible path
    // again.
    store.setFileName(nullptr);
}

// ---- composite values ----

TEST_F(readWriteSettingsToFileTest, StringVectorUsesCountAndIndexedNames)
{
    readWriteSettingsToFile store;
    std::vector<CString> values{CString(L"one"), CString(L""), CString(L"three")};
    EXPECT_TRUE(store.writeStringVector(nullptr, L"list", values));
    // The length is a value of its own, "list_NumItems", and the items are "list_0", "list_1" and
    // so on. Because of the stored count, a read can tell a missing item from the end of the list.
    EXPECT_EQ(le32(3), entryBytes(store.findValue(L"list_NumItems")));
    EXPECT_EQ(textBytes(L"three"), entryBytes(store.findValue(L"list_2")));

    store.deleteValue(L"list_0"); // an item that cannot be read is skipped, an empty one kept
    // The old item has to disappear: this read replaces the vector, while the array read tested
    // further down appends.
    std::vector<CString> back{CString(L"old")};
    EXPECT_TRUE(store.readStringVector(L"list", back));
    EXPECT_EQ((std::vector<CString>{CString(L""), CString(L"three")}), back);
    // A list that was never written reads as an empty one with a true result, and what the vector
    // held before is dropped.
    EXPECT_TRUE(store.readStringVector(L"missing", back));
    EXPECT_TRUE(back.empty());
}

// The count comes from the file: no more than getMaxArrayItems items are read.
TEST_F(readWriteSettingsToFileTest, StringVectorReadsNoMoreItemsThanTheMaximumListLength)
{
    readWriteSettingsToFile store;
    // The count and all 2000 items are really there, so it is the limit alone that ends the read.
    // The test needs getMaxArrayItems to stay below 2000.
    store.writeDword(nullptr, L"many_NumItems", 2000);
    for (int i = 0; i < 2000; ++i)
        store.writeStubString(nullptr, (L"many_" + std::to_wstring(i)).c_str(), stubString(L"x"));
    std::vector<CString> read;
    EXPECT_TRUE(store.readStringVector(L"many", read));
    EXPECT_EQ(readWriteSettings::getMaxArrayItems(), read.size());

    // A count of 0xFFFFFFFF with a single item behind it: the item is found, the missing ones are
    // skipped, and the limit keeps the loop short.
    store.writeDword(nullptr, L"huge_NumItems", 0xFFFFFFFF);
    store.writeStubString(nullptr, L"huge_0", stubString(L"only"));
    std::vector<CString> huge;
    EXPECT_TRUE(store.readStringVector(L"huge", huge));
    ASSERT_EQ(1u, huge.size());
    EXPECT_STREQ(L"only", huge[0]);
}

TEST_F(readWriteSettingsToFileTest, UIntArrayReadsUpToTheFirstGapAndAppends)
{
    readWriteSettingsToFile store;
    CStubVector<unsigned int> values;
    values.Add(10);
    values.Add(11);
    values.Add(12);
    EXPECT_TRUE(store.writeUIntArray(nullptr, values, L"nums"));
    // Items are named "[nums]I0", "[nums]I1" and so on, with no stored count, so a read can find
    // the end only by the first name that is missing.
    EXPECT_EQ(le32(12), entryBytes(store.findValue(L"[nums]I2")));
    // The gap hides item 2, although it is still stored: the read returns 10 and never reaches 12.
    store.deleteValue(L"[nums]I1");
    CStubVector<unsigned int> back;
    // Already in the array before the read and expected to stay in front, since the read appends.
    // A caller that wants only the stored numbers has to pass an empty array.
    back.Add(99);
    EXPECT_TRUE(store.readUIntArray(back, L"nums"));
    ASSERT_EQ(2u, back.GetCount());
    EXPECT_EQ(99u, back.GetAt(0));
    EXPECT_EQ(10u, back.GetAt(1));
    // The deletion does not stop at the gap as the read does, or item 2 would stay behind and come
    // back to life once item 1 is written again.
    EXPECT_TRUE(store.deleteIValues(L"nums", 1000));
    EXPECT_EQ(nullptr, store.findValue(L"[nums]I2"));
}

TEST_F(readWriteSettingsToFileTest, StringListsAreKeptUnderTheFilesOwnNames)
{
    readWriteSettingsToFile store;
    CVector<stubString*> list;
    // Stack strings that the list points to; writing copies their text, and nothing here deletes
    // them.
    stubString a(L"first"), c(L"third");
    list.Add(&a);
    list.Add(nullptr); // skipped, and so the read stops at the gap it leaves
    list.Add(&c);
    EXPECT_TRUE(store.writeStringArray(nullptr, list, L"paths"));
    EXPECT_EQ(textBytes(L"first"), entryBytes(store.findValue(L"[paths]I0")));
    EXPECT_EQ(nullptr, store.findValue(L"[paths]I1"));
    // The skipped null does not close up the numbering: the third item keeps its index 2.
    EXPECT_EQ(textBytes(L"third"), entryBytes(store.findValue(L"[paths]I2")));
    EXPECT_EQ(nullptr, store.findValue(L"[paths]SS0"));

    CVector<stubString*> back;
    EXPECT_TRUE(store.readStringArray(back, L"paths"));
    ASSERT_EQ(1u, back.GetCount());
    EXPECT_EQ(stubString(L"first"), *back.GetAt(0));
    // The strings that readStringArray adds are made for the caller, who has to delete them.
    delete back.GetAt(0);

    // The registry's string-list names are what deleteStringArrayValues removes.
    store.writeStubString(nullptr, L"[paths]SS0", stubString(L"x"));
    store.writeStubString(nullptr, L"[paths]S0", stubString(L"x"));
    EXPECT_TRUE(store.deleteStringArrayValues(L"paths", 1000));
    EXPECT_EQ(nullptr, store.findValue(L"[paths]SS0"));
    EXPECT_NE(nullptr, store.findValue(L"[paths]I0"));
    EXPECT_TRUE(store.deleteSValues(L"paths", 1000));
    EXPECT_EQ(nullptr, store.findValue(L"[paths]S0"));
    store.writeStubString(nullptr, L"[paths]S0", stubString(L"x"));
    store.writeStubString(nullptr, L"[paths]SS0", stubString(L"x"));
    EXPECT_TRUE(store.deleteMapValues(L"paths", 1000));
    EXPECT_TRUE(store.getValues().empty());
}

TEST_F(readWriteSettingsToFileTest, DllMapRoundTripAndRewriteLeavesNoOldEntries)
{
    readWriteSettingsToFile store;
    readWriteSettings::dllMap map(10);
    map.SetAt(L"a.dll", 1);
    map.SetAt(L"b.dll", 2);
    map.SetAt(L"r.dll", 3);
    EXPECT_TRUE(store.writeDllMap(nullptr, map));
    // Each entry takes two values, the name under "[dll]S" and the number under "[dll]I" with the
    // same index, so 3 entries make 6.
    EXPECT_EQ(6u, store.getValues().size());

    readWriteSettings::dllMap shorter(10);
    shorter.SetAt(L"z.dll", 26);
    EXPECT_TRUE(store.writeDllMap(nullptr, shorter));
    // The shorter map needs 2 values. If the other 4 had stayed, a later read would have found the
    // old entries behind the new one.
    EXPECT_EQ(2u, store.getValues().size());
    EXPECT_EQ(textBytes(L"z.dll"), entryBytes(store.findValue(L"[dll]S0")));
    EXPECT_EQ(le32(26), entryBytes(store.findValue(L"[dll]I0")));

    EXPECT_TRUE(store.writeDllMap(nullptr, map));
    readWriteSettings::dllMap back(10);
    // An entry that was never stored, to show that the read empties the map before it fills it.
    back.SetAt(L"stale.dll", 9);
    EXPECT_TRUE(store.readDllMap(back));
    EXPECT_EQ(3u, back.GetCount());
    unsigned int number = 0;
    EXPECT_TRUE(back.Lookup(L"a.dll", number) && number == 1);
    EXPECT_TRUE(back.Lookup(L"b.dll", number) && number == 2);
    EXPECT_TRUE(back.Lookup(L"r.dll", number) && number == 3);
    EXPECT_FALSE(back.Lookup(L"stale.dll", number));
}

// ---- reading a settings file ----

TEST_F(readWriteSettingsToFileTest, LoadReadsBackWhatFlushWroteAndEmptiesTheStoreFirst)
{
    std::wstring file = scratch.file(L"round.bin");
    wchar_t buffer[260] = L"c:\\path";
    {
        readWriteSettingsToFile writer;
        writer.setFileName(file.c_str());
        int five = 5;
        char flag = 1;
        writer.writeInt(nullptr, L"five", five);
        writer.writeChar(nullptr, L"flag", flag);
        writer.writeStubString(nullptr, L"text", stubString(L"hello"));
        writer.writeWCharBuffer(nullptr, L"buffer", buffer, 260);
        EXPECT_TRUE(writer.flush());
    }
    readWriteSettingsToFile reader;
    int old = 1;
    // This value is not in the file, so its absence from the names below shows that a load
    // replaces the content and does not merge into it.
    reader.writeInt(nullptr, L"old", old);
    ASSERT_TRUE(reader.loadFromFile(file.c_str()));
    EXPECT_EQ((std::vector<std::wstring>{L"buffer", L"five", L"flag", L"text"}), storedNames(reader));
    int five = 0;
    EXPECT_TRUE(reader.readInt(L"five", five));
    EXPECT_EQ(5, five);
    stubString text;
    EXPECT_TRUE(reader.readStubString(L"text", text));
    EXPECT_EQ(stubString(L"hello"), text);
    EXPECT_EQ(522u, reader.findValue(L"buffer")->byteCount());

    // Written again, the same bytes.
    std::wstring copy = scratch.file(L"copy.bin");
    // A load followed by a flush has to reproduce the file byte for byte, which covers types,
    // lengths and order in one comparison.
    reader.setFileName(copy.c_str());
    EXPECT_TRUE(reader.flush());
    // The store is emptied by the failed load below; with a file name still set, its destructor
    // would write that empty store over the copy.
    reader.setFileName(nullptr);
    EXPECT_EQ(readFileBytes(file), readFileBytes(copy));

    // Emptying comes before the outcome is known: a file that cannot be opened gives false and
    // still leaves no old values behind.
    EXPECT_FALSE(reader.loadFromFile(scratch.file(L"missing.bin").c_str()));
    EXPECT_TRUE(reader.getValues().empty());
}

// The bytes of a file in memory load as the file does, within the given length; the store
// keeps no pointer into them.
TEST_F(readWriteSettingsToFileTest, LoadFromMemoryTakesTheRecordsOfTheBytesGiven)
{
    const std::string bytes = le32(3) + settingsRecord(L"a", 4, le32(1)) + settingsRecord(L"b", 1, textBytes(L"text")) +
                              settingsRecord(L"c", 4, le32(3));
    std::unique_ptr<BYTE[]> block(new BYTE[bytes.size()]); // exactly the bytes: no reading past them
    memcpy(block.get(), bytes.data(), bytes.size());
    readWriteSettingsToFile fromMemory;
    ASSERT_TRUE(fromMemory.loadFromMemory(block.get(), bytes.size()));
    const std::wstring path = scratch.file(L"memory.bin");
    // The same bytes as a real file, so that both ways of loading can be compared value by value.
    ASSERT_TRUE(writeFileBytes(path, bytes));
    readWriteSettingsToFile fromFile;
    ASSERT_TRUE(fromFile.loadFromFile(path.c_str()));
    EXPECT_EQ(storedNames(fromFile), storedNames(fromMemory));
    for (const wchar_t* name : {L"a", L"b", L"c"})
        EXPECT_EQ(entryBytes(fromFile.findValue(name)), entryBytes(fromMemory.findValue(name)));
    // Overwrites the source after the load. Data that still pointed into the block would now read
    // as 0xEE.
    memset(block.get(), 0xEE, bytes.size());
    EXPECT_EQ(textBytes(L"text"), entryBytes(fromMemory.findValue(L"b")));

    // The last record cut off by the length: the records before it.
    ASSERT_TRUE(fromMemory.loadFromMemory(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size() - 1));
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b"}), storedNames(fromMemory));
    // No count: false, and the store emptied.
    EXPECT_FALSE(fromMemory.loadFromMemory(reinterpret_cast<const BYTE*>(bytes.data()), 3));
    EXPECT_TRUE(fromMemory.getValues().empty());
    EXPECT_FALSE(fromMemory.loadFromMemory(nullptr, 0));
}

namespace {

// An independent copy of one stored value. The comparison covers name, type and data, so a vector
// of these describes a whole store.
struct storedValue {
    std::wstring name;
    DWORD type;
    std::string data;
    bool operator==(const storedValue& other) const
    {
        return name == other.name && type == other.type && data == other.data;
    }
};

// Lists the values in the store's order, not the file's, so the expected lists below have to be in
// name order.
std::vector<storedValue> contentOf(const readWriteSettingsToFile& store)
{
    std::vector<storedValue> values;
    for (const auto& item : store.getValues())
        values.push_back({std::wstring(item.first), item.second.type, entryBytes(&item.second)});
    return values;
}

// The test framework calls this to show a value in a failure message; it prints the size of the
// data because the bytes may be unprintable.
void PrintTo(const storedValue& value, std::ostream* out)
{
    *out << "{" << std::string(value.name.begin(), value.name.end()) << ", " << value.type << ", " << value.data.size()
         << " bytes}";
}

// The three names ascend, so the order in the file is also the order in which the store lists
// them. The types differ: a number, a text and a single raw byte.
const storedValue kFirst{L"alpha", 4, std::string("\x05\x00\x00\x00", 4)};
const storedValue kSecond{L"beta", 1, textBytes(L"text")};
const storedValue kThird{L"gamma", 3, std::string("\x01", 1)};

std::string recordOf(const storedValue& value)
{
    return settingsRecord(value.name, value.type, value.data);
}

} // namespace

// Damaged or hand-made files: every complete record before the damage is kept, nothing after;
// the result is false only when the file holds no count.
TEST_F(readWriteSettingsToFileTest, LoadSurvivesDamagedFilesAndKeepsTheRecordsBeforeTheDamage)
{
    // Cutting positions in the second record follow from its layout: 4 bytes of name byte count,
    // then "beta" with its NUL, 10 bytes. So 7 bytes end inside the name, and 4 + 10 end just
    // before the type.
    const std::string first = recordOf(kFirst), second = recordOf(kSecond), third = recordOf(kThird);
    const std::string valid = le32(3) + first + second + third;
    // Each row gives the file's bytes, the expected result and the values that must remain. Byte
    // strings with NULs inside are built with an explicit length, since a plain literal would end
    // at the first one.
    const struct {
        const char* what;
        std::string bytes;
        bool result;
        std::vector<storedValue> kept;
    } rows[] = {
        {"a valid file", valid, true, {kFirst, kSecond, kThird}},
        {"an empty file", std::string(), false, {}},
        {"a file of 3 bytes", std::string("\x01\x00\x00", 3), false, {}},
        {"a count of 0", le32(0), true, {}},
        {"a count of 0 and trailing bytes", le32(0) + first, true, {}},
        {"a count larger than the records present", le32(7) + first + second, true, {kFirst, kSecond}},
        {"a huge count and nothing else", le32(0xFFFFFFFF), true, {}},
        {"fewer records counted than present", le32(1) + first + second, true, {kFirst}},
        {"a record cut inside its name byte count", le32(2) + first + second.substr(0, 2), true, {kFirst}},
        {"a name byte count running past the end", le32(2) + first + le32(0xFFFFFFF0) + "a\0", true, {kFirst}},
        {"a name cut short", le32(2) + first + second.substr(0, 7), true, {kFirst}},
        {"a record without its type", le32(2) + first + second.substr(0, 4 + 10), true, {kFirst}},
        {"a data byte count running past the end",
         le32(2) + first + le32(4) + std::string("b\0\0\0", 4) + le32(1) + le32(0xFFFFFFFF) + "xy",
         true,
         {kFirst}},
        {"data cut short", le32(2) + first + second.substr(0, second.size() - 1), true, {kFirst}},
        {"an odd name byte count",
         le32(2) + first + le32(3) + std::string("b\0\0", 3) + le32(4) + le32(0),
         true,
         {kFirst}},
        {"a name byte count of 0", le32(2) + first + le32(0) + le32(4) + le32(0), true, {kFirst}},
        {"a name without its NUL",
         le32(2) + first + le32(2) + std::string("b\0", 2) + le32(4) + le32(0),
         true,
         {kFirst}},
        // The record is complete: it is stored under its name up to the first NUL, and the
        // records after it are read as well.
        {"a name with a NUL inside",
         le32(3) + first + le32(8) + std::string("b\0\0\0c\0\0\0", 8) + le32(4) + le32(0) + third,
         true,
         {kFirst, {L"b", 4, ""}, kThird}},
        {"a name of only NULs is the empty name",
         le32(2) + le32(4) + std::string(4, '\0') + le32(1) + le32(0) + first,
         true,
         {{L"", 1, ""}, kFirst}},
        {"a NUL inside a name that has no NUL at its end is still damage",
         le32(3) + first + le32(4) + std::string("b\0c\0", 4) + le32(4) + le32(0) + third,
         true,
         {kFirst}},
        {"an odd data byte count is data like any other",
         le32(1) + settingsRecord(L"odd", 1, std::string("a\0b", 3)),
         true,
         {{L"odd", 1, std::string("a\0b", 3)}}},
        {"a later record replaces an earlier one of the same name",
         le32(2) + first + settingsRecord(L"alpha", 4, le32(9)),
         true,
         {{L"alpha", 4, le32(9)}}},
    };
    int index = 0;
    for (const auto& row : rows) {
        // Each row gets a file of its own, numbered by the index, so no row can read what another
        // left.
        std::wstring file = scratch.file((L"damaged" + std::to_wstring(index++) + L".bin").c_str());
        ASSERT_TRUE(writeFileBytes(file, row.bytes));
        readWriteSettingsToFile reader;
        // Stored before each load and expected in no row's list: a load drops the old values even
        // when it returns false.
        int stale = 1;
        reader.writeInt(nullptr, L"stale", stale);
        EXPECT_EQ(row.result, reader.loadFromFile(file.c_str())) << row.what;
        EXPECT_EQ(row.kept, contentOf(reader)) << row.what;
    }
}

// Many randomly damaged copies of a valid file: no crash, every stored name is whole, and the
// records that lie wholly before the first damaged byte are kept.
TEST_F(readWriteSettingsToFileTest, LoadSurvivesRandomlyDamagedCopies)
{
    std::vector<storedValue> values;
    std::vector<size_t> recordEnds;
    std::string valid = le32(12);
    // The names run value0, valuex1, valuexx2, valuexxx3, value4 and so on. As "value4" sorts
    // before "valuex1", the records are not in the store's order. Numbers and texts alternate.
    for (int i = 0; i < 12; ++i) {
        std::wstring name = L"value" + std::wstring(static_cast<size_t>(i % 4), L'x') + std::to_wstring(i);
        storedValue value{name, i % 2 ? 1u : 4u, i % 2 ? textBytes(L"text " + std::to_wstring(i)) : le32(i)};
        valid += recordOf(value);
        values.push_back(value);
        // The offset just behind record i, which is also where record i + 1 begins.
        recordEnds.push_back(valid.size());
    }
    std::mt19937 random(20261218);
    std::wstring file = scratch.file(L"random.bin");
    for (int round = 0; round < 400; ++round) {
        std::string bytes = valid;
        // The first offset that may differ from the valid file. Records that end at or before it
        // are untouched, so the check at the end of the round requires them.
        size_t firstDamage = bytes.size();
        switch (random() % 5) {
        case 0: { // a few random bytes
            for (int n = 1 + random() % 4; n > 0; --n) {
                size_t at = random() % bytes.size();
                bytes[at] = static_cast<char>(random());
                // Several bytes may be hit in any order, and the lowest offset decides which
                // records still count as whole.
                firstDamage = std::min(firstDamage, at);
            }
            break;
        }
        case 1: { // a 32-bit field set to a large or odd number
            // The last possible position is size - 4, so the four replaced bytes lie inside the
            // file. The position need not fall on a field: it may straddle two of them.
            size_t at = random() % (bytes.size() - 3);
            const DWORD choices[] = {0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 1, 3, 0, static_cast<DWORD>(random())};
            bytes.replace(at, 4, le32(choices[random() % 7]));
            firstDamage = at;
            break;
        }
        case 2: // cut short
            firstDamage = random() % bytes.size();
            bytes.resize(firstDamage);
            break;
        case 3: { // a character of a name made NUL (inside a record that stays complete)
            const size_t i = random() % values.size();
            // Record i begins where the one before it ends, or behind the 4-byte count for the
            // first; its name follows its own 4-byte name length.
            const size_t nameStart = (i == 0 ? 4 : recordEnds[i - 1]) + 4;
            // Two bytes per character. The size leaves out the name's own NUL, so a real character
            // is always the one replaced.
            const size_t at = nameStart + 2 * (random() % values[i].name.size());
            bytes[at] = '\0';
            bytes[at + 1] = '\0';
            // The record is still read, under a shorter name: the later ones must be kept too.
            const std::wstring shorter = values[i].name.substr(0, (at - nameStart) / 2);
            ASSERT_TRUE(writeFileBytes(file, bytes));
            readWriteSettingsToFile reader;
            EXPECT_TRUE(reader.loadFromFile(file.c_str()));
            EXPECT_NE(nullptr, reader.findValue(shorter.c_str())) << "round " << round;
            for (size_t other = 0; other < values.size(); ++other) {
                if (other == i)
                    continue;
                EXPECT_NE(nullptr, reader.findValue(values[other].name.c_str())) << "round " << round;
            }
            // Goes on with the next round. This case has made its own, stricter checks: the record
            // after the changed one must be there too, not just those before it.
            continue;
        }
        default: { // bytes removed from the middle
            size_t at = random() % bytes.size();
            // Removes 1 to 8 bytes, or fewer at the end of the file. Everything behind the gap
            // moves forward, so the later lengths are read from the wrong places.
            bytes.erase(at, 1 + random() % 8);
            firstDamage = at;
            break;
        }
        }
        ASSERT_TRUE(writeFileBytes(file, bytes));
        readWriteSettingsToFile reader;
        bool result = reader.loadFromFile(file.c_str());
        // Damage to the records never makes the load fail; only a file cut to fewer than 4 bytes
        // has no count to read.
        EXPECT_EQ(bytes.size() >= 4, result) << "round " << round;
        for (const auto& item : reader.getValues()) {
            ASSERT_EQ(std::wstring_view::npos, item.first.find(L'\0')) << "round " << round; // no NUL inside
            // A value larger than the whole file would mean that a damaged length had been
            // believed.
            ASSERT_TRUE(item.second.byteCount() <= bytes.size()) << "round " << round;
        }
        // With a damaged count even whole records may rightly be left out, for example when it
        // became 0, so nothing more can be required.
        if (firstDamage < 4)
            continue; // the count itself was hit
        // The ends grow from record to record, so the loop can stop at the first one that the
        // damage reaches.
        for (size_t i = 0; i < values.size() && recordEnds[i] <= firstDamage; ++i)
            EXPECT_NE(nullptr, reader.findValue(values[i].name.c_str())) << "round " << round << ", record " << i;
    }
}

// ---- applying to a key ----

namespace {

// Adds a scratch folder to the registry fixture, because these tests carry values from a file into
// a key.
class readWriteSettingsToFileApplyTest : public vxtest::RegistrySandbox {
protected:
    ScratchFolder scratch{L"vxfs"};
};

} // namespace

TEST_F(readWriteSettingsToFileApplyTest, ApplyToKeyWritesEveryRecordWithItsTypeAndBytes)
{
    std::wstring file = scratch.file(L"apply.bin");
    // The explicit length keeps the byte after the NUL; the string is 3 bytes long, an odd number
    // on purpose.
    const std::string odd("a\0b", 3);
    {
        readWriteSettingsToFile writer;
        writer.setFileName(file.c_str());
        int five = 5;
        WORD word = 0x1234;
        char flag = 1;
        writer.writeInt(nullptr, L"five", five);
        writer.writeWord(nullptr, L"word", word);
        writer.writeChar(nullptr, L"flag", flag);
        writer.writeStubString(nullptr, L"text", stubString(L"hello"));
        writer.setValue(L"binary", REG_BINARY, 3, odd.data());
        // A text without any bytes has to arrive in the key as a present value of size 0, not be
        // left out.
        writer.setValue(L"nothing", REG_SZ, 0, nullptr);
    }
    readWriteSettingsToFile reader;
    ASSERT_TRUE(reader.loadFromFile(file.c_str()));

    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_USERS, L".DEFAULT\\Software\\Tarnwell\\Velotracex64", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    EXPECT_TRUE(reader.applyToKey(key));
    // applyToKey does not take over the key, so the caller closes it. The values are then read
    // back through a separate query.
    RegCloseKey(key);

    // The registry keeps the type and the byte count as given: the 2-byte word and the 1-byte flag
    // stay that short under REG_DWORD and are not filled up to 4. The word 0x1234 lies there as 34
    // 12.
    const struct {
        const wchar_t* name;
        DWORD type;
        std::string bytes;
    } rows[] = {
        {L"five", REG_DWORD, vxtest::dwordBytes(5)},
        {L"word", REG_DWORD, std::string("\x34\x12", 2)},
        {L"flag", REG_DWORD, std::string("\x01", 1)},
        {L"text", REG_SZ, vxtest::wideBytes(L"hello", 6)},
        {L"binary", REG_BINARY, odd},
        {L"nothing", REG_SZ, std::string()},
    };
    for (const auto& row : rows) {
        vxtest::RawValue value =
            vxtest::queryRawValue(HKEY_USERS, L".DEFAULT\\Software\\Tarnwell\\Velotracex64", row.name);
        // Tells a missing value from one of size 0, which the "nothing" row expects.
        ASSERT_TRUE(value.present) << std::string(row.name, row.name + wcslen(row.name));
        EXPECT_EQ(row.type, value.type);
        EXPECT_EQ(row.bytes, value.bytes);
    }
}

// A settings file is outside input: a text record without its NUL is stored as exactly its
// bytes. The registry looks at the character after such a text (and, for a single byte, the one
// before it); applied from the record's own block it would read outside the block and store
// what it found there.
TEST_F(readWriteSettingsToFileApplyTest, TextsWithoutTheirNulAreStoredAsTheirBytesAlone)
{
    const std::string longText = std::string(40, 'x');
    const struct {
        const wchar_t* name;
        DWORD type;
        std::string bytes;
    } rows[] = {
        {L"twoCharacters", REG_SZ, std::string("a\0b\0", 4)},
        {L"oddByteCount", REG_SZ, std::string("a\0b", 3)},
        {L"oneByte", REG_SZ, std::string("a", 1)},
        {L"oneNulByte", REG_SZ, std::string("\0", 1)},
        {L"longText", REG_SZ, longText}, // on the heap, not inside the entry
        {L"expandable", REG_EXPAND_SZ, std::string("%\0T\0", 4)},
        {L"multiple", REG_MULTI_SZ, std::string("a\0\0\0b\0", 6)},
        {L"withItsNul", REG_SZ, std::string("a\0b\0\0\0", 6)}, // as the file back-end writes texts
        {L"empty", REG_SZ, std::string()},
    };
    // The count comes from the table, so a new row needs no other change.
    std::string file = le32(static_cast<DWORD>(sizeof rows / sizeof rows[0]));
    for (const auto& row : rows)
        file += settingsRecord(row.name, row.type, row.bytes);
    const std::wstring path = scratch.file(L"unterminated.bin");
    ASSERT_TRUE(writeFileBytes(path, file));
    readWriteSettingsToFile reader;
    ASSERT_TRUE(reader.loadFromFile(path.c_str()));
    // Every record has to survive the load first; otherwise a missing value further down would
    // look like a failure of applyToKey.
    ASSERT_EQ(sizeof rows / sizeof rows[0], reader.getValues().size());

    const wchar_t keyPath[] = L".DEFAULT\\Software\\Tarnwell\\Velotracex64";
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_USERS, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    EXPECT_TRUE(reader.applyToKey(key));
    RegCloseKey(key);
    for (const auto& row : rows) {
        const vxtest::RawValue value = vxtest::queryRawValue(HKEY_USERS, keyPath, row.name);
        const std::string what(row.name, row.name + wcslen(row.name));
        ASSERT_TRUE(value.present) << what;
        EXPECT_EQ(row.type, value.type) << what;
        // Compares the exact bytes, so a NUL added for the registry's sake, or a neighbouring byte
        // picked up on the way, would show as a longer value.
        EXPECT_EQ(row.bytes, value.bytes) << what;
    }
}

TEST_F(readWriteSettingsToFileApplyTest, ApplyToKeyReportsAFailedWrite)
{
    readWriteSettingsToFile store;
    int one = 1;
    store.writeInt(nullptr, L"a", one);
    // With one record to write, the null key makes the registry call fail, and that failure
    // reaches the result.
    EXPECT_FALSE(store.applyToKey(nullptr));
    HKEY key = nullptr;
    // KEY_READ does not include the right to set values, so the key is valid but the write is
    // refused.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Tarnwell\\Velotracex64", 0, nullptr, 0,
                                             KEY_READ, nullptr, &key, nullptr));
    EXPECT_FALSE(store.applyToKey(key)); // opened for reading only
    RegCloseKey(key);
    readWriteSettingsToFile empty;
    EXPECT_TRUE(empty.applyToKey(nullptr)); // no record, no call
}

// ---- the same values through the registry back-end and through a settings file ----

#include "storage/readWriteSettingsToRegistry.h"

namespace {

struct rawValue {
    DWORD type;
    std::string bytes;
};

// Reads all values of a key into a map ordered by name, so two keys can be compared whatever order
// the registry lists them in.
std::map<std::wstring, rawValue> allValues(HKEY key)
{
    std::map<std::wstring, rawValue> values;
    for (DWORD index = 0;; ++index) {
        wchar_t name[512];
        DWORD nameChars = 512, type = 0, bytes = 0;
        // The first call asks for the size alone. It fails once the index is past the last value,
        // which ends the loop; any other error ends it as well, so callers check the number of
        // values.
        if (RegEnumValueW(key, index, name, &nameChars, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS)
            break;
        std::string data(bytes, '\0');
        // The first call replaced the capacity with the length of the name without its NUL, which
        // is too small for the second call to store the same name.
        nameChars = 512;
        if (RegEnumValueW(key, index, name, &nameChars, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &bytes) !=
            ERROR_SUCCESS)
            break;
        data.resize(bytes);
        values[name] = {type, data};
    }
    return values;
}

// Every write a settings object makes, once.
void writeEveryKind(readWriteSettings& writer)
{
    // The parameter is the common base class, so both back-ends receive exactly the same calls and
    // any difference in the result comes from the back-end.
    wchar_t buffer[260];
    // The '#' characters behind the text make the comparison cover the unused part of the buffer
    // as well.
    wmemset(buffer, L'#', 260);
    wcscpy(buffer, L"c:\\logs\\hook.txt");
    ULARGE_INTEGER binary;
    binary.QuadPart = 0x1122334455667788ull;
    const WORD word = 0xBEEF;
    const __int64 int64 = -2;
    const unsigned __int64 uint64 = 0x0123456789ABCDEFull;
    const DWORD dword = 0xFFFFFFFF;
    const double real = 2.5;
    const unsigned int uint = 7;
    const int integer = -7;
    const wchar_t wide = L'\x263A';
    const unsigned char uchar = 0xFE;
    const char flag = 1;
    const time_t when = 1700000000;
    EXPECT_TRUE(writer.writeStubString(nullptr, L"stubString", stubString(L"stub")));
    EXPECT_TRUE(writer.writeStubStringA(nullptr, "stubStringA", stubString(L"narrow name")));
    EXPECT_TRUE(writer.writeStringA(nullptr, "stringA", "narrow text"));
    EXPECT_TRUE(writer.writeStringA(nullptr, "stringANull", nullptr));
    EXPECT_TRUE(writer.writeCString(nullptr, L"cstring", CString(L"cstr")));
    EXPECT_TRUE(writer.writeStubString(nullptr, L"emptyString", stubString()));
    EXPECT_TRUE(writer.writeBinary64(nullptr, L"binary64", binary));
    EXPECT_TRUE(writer.writeInt64(nullptr, L"int64", int64));
    EXPECT_TRUE(writer.writeUInt64(nullptr, L"uint64", uint64));
    EXPECT_TRUE(writer.writeDword(nullptr, L"dword", dword));
    EXPECT_TRUE(writer.writeDouble(nullptr, L"double", real));
    EXPECT_TRUE(writer.writeWord(nullptr, L"word", word));
    EXPECT_TRUE(writer.writeUInt(nullptr, L"uint", uint));
    EXPECT_TRUE(writer.writeInt(nullptr, L"int", integer));
    EXPECT_TRUE(writer.writeWChar(nullptr, L"wchar", wide));
    EXPECT_TRUE(writer.writeUChar(nullptr, L"uchar", uchar));
    EXPECT_TRUE(writer.writeChar(nullptr, L"char", flag));
    EXPECT_TRUE(writer.writeWCharBuffer(nullptr, L"wcharBuffer", buffer, 260));
    EXPECT_TRUE(writer.writeTimeT(nullptr, L"timeT", when));
    std::vector<CString> vector{CString(L"v0"), CString(L"v1")};
    EXPECT_TRUE(writer.writeStringVector(nullptr, L"vector", vector));
    CStubVector<unsigned int> numbers;
    numbers.Add(3);
    numbers.Add(4);
    EXPECT_TRUE(writer.writeUIntArray(nullptr, numbers, L"numbers"));
    readWriteSettings::dllMap dlls(10);
    dlls.SetAt(L"a.dll", 1);
    dlls.SetAt(L"b.dll", 2);
    EXPECT_TRUE(writer.writeDllMap(nullptr, dlls));
}

} // namespace

// The registry update service applies a settings file to a key: what arrives there is what the
// registry back-end stores, byte for byte, except where the two back-ends are defined to differ
// (pinned below).
TEST_F(readWriteSettingsToFileApplyTest, AnAppliedFileReproducesTheRegistryBackEndsValues)
{
    // The registry back-end writes into the first key. The second receives the same values by way
    // of a settings file.
    HKEY direct = nullptr, applied = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Tarnwell\\Velotracex64", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &direct, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_USERS, L".DEFAULT\\Software\\Tarnwell\\Velotracex64", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &applied, nullptr));
    {
        readWriteSettingsToRegistry registry;
        registry.setKey(direct);
        writeEveryKind(registry);
    }
    std::wstring file = scratch.file(L"service.bin");
    {
        readWriteSettingsToFile writer;
        writer.setFileName(file.c_str());
        // The file is written when this scope ends, so the load has to come after the closing
        // brace.
        writeEveryKind(writer);
    }
    readWriteSettingsToFile service;
    ASSERT_TRUE(service.loadFromFile(file.c_str()));
    EXPECT_TRUE(service.applyToKey(applied));

    // Both keys are read in full before they are closed.
    std::map<std::wstring, rawValue> expected = allValues(direct), got = allValues(applied);
    RegCloseKey(direct);
    RegCloseKey(applied);

    // Numbers that the registry back-end stores as REG_BINARY are type 4 in a settings file;
    // the wide buffer gets one more NUL character there.
    const std::map<std::wstring, DWORD> fileTypes = {
        {L"binary64", REG_DWORD}, {L"double", REG_DWORD}, {L"wchar", REG_DWORD},
        {L"uchar", REG_DWORD},    {L"char", REG_DWORD},
    };
    ASSERT_EQ(expected.size(), got.size());
    // 19 single values, 3 for the vector (its count and two items), 2 numbers and 4 for the two
    // map entries make 28. The fixed number also catches both sides falling short in the same way.
    EXPECT_EQ(28u, expected.size());
    for (const auto& value : expected) {
        std::string name(value.first.begin(), value.first.end());
        auto found = got.find(value.first);
        ASSERT_NE(got.end(), found) << name;
        auto fileType = fileTypes.find(value.first);
        // For the five listed names the types must differ in the stated way; all others have to
        // agree. The bytes are compared below in either case, so a differing type does not excuse
        // different data.
        if (fileType != fileTypes.end()) {
            EXPECT_EQ(REG_BINARY, value.second.type) << name;
            EXPECT_EQ(fileType->second, found->second.type) << name;
        } else {
            EXPECT_EQ(value.second.type, found->second.type) << name;
        }
        // 260 characters are 520 bytes in the registry; the file back-end's extra NUL character
        // makes 522, which is why two zero bytes are added to the expected side.
        if (value.first == L"wcharBuffer")
            EXPECT_EQ(value.second.bytes + std::string(2, '\0'), found->second.bytes) << name;
        else
            EXPECT_EQ(value.second.bytes, found->second.bytes) << name;
    }
}

// The full-disk test fills the tiny volume, which the settings archive's full-disk test fills too.
class readWriteSettingsToFileTinyVolume : public readWriteSettingsToFileTest {};

// A settings file that runs out of room part-way is reported as not written and leaves the
// previous file byte for byte (before the safe save it was deleted, which lost the last good
// one); where there was none, none is left, and nothing is left beside it. scripts/test.sh
// mounts the tiny volume (64 KiB) when it runs as root; elsewhere the test is skipped.
TEST_F(readWriteSettingsToFileTinyVolume, AFileThatCannotBeWrittenWholeKeepsThePreviousFile)
{
    const std::wstring volume = vxtest::tinyVolumeFolder();
    if (volume.empty())
        GTEST_SKIP() << "no tiny volume mounted at build/full-volume";

    // The process id keeps test processes that share the volume apart, and lets the search for
    // leftovers below match this test's files only.
    const std::wstring name = L"settings-" + std::to_wstring(GetCurrentProcessId()) + L".bin";
    const std::wstring path = volume + L"\\" + name;
    readWriteSettingsToFile store;
    // 200 * 1024 characters of 2 bytes are 400 KiB, far more than the 64 KiB of the volume.
    store.writeStubString(nullptr, L"big", stubString(std::wstring(200 * 1024, L'x').c_str()));
    store.setFileName(path.c_str());
    EXPECT_FALSE(store.flush());
    EXPECT_FALSE(vxtest::fileExists(path));

    // A file that fits is written as usual.
    readWriteSettingsToFile small;
    int five = 5;
    small.writeInt(nullptr, L"a", five);
    small.setFileName(path.c_str());
    EXPECT_TRUE(small.flush());
    const std::string previous = vxtest::readFileBytes(path);
    // One int under a one-letter name is the 24-byte file checked near the top, small enough to
    // fit.
    EXPECT_EQ(24u, previous.size());
    // Clears the name so that this store's destructor does not write the file again, after it has
    // been compared and deleted.
    small.setFileName(nullptr);

    // One that does not fit then keeps it.
    EXPECT_FALSE(store.flush());
    EXPECT_EQ(previous, vxtest::readFileBytes(path));
    // The list must hold the settings file alone: a partly written file left under another name
    // with this prefix would appear in it.
    EXPECT_EQ(std::vector<std::wstring>{name},
              vxtest::namesStartingWith(volume, L"settings-" + std::to_wstring(GetCurrentProcessId())));
    // As above: the destructor would otherwise try the oversized write once more.
    store.setFileName(nullptr);
    readWriteSettingsToFile loaded;
    // Beyond equal bytes, the file that was kept still loads and gives back its value.
    ASSERT_TRUE(loaded.loadFromFile(path.c_str()));
    int read = 0;
    EXPECT_TRUE(loaded.readInt(L"a", read));
    EXPECT_EQ(5, read);
    // The volume outlives the test, so the file is removed by hand. Both stores have lost their
    // file names by now and cannot bring it back.
    DeleteFileW(path.c_str());
}
