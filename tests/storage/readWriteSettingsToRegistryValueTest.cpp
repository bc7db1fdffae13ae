// Scalar, string and buffer values of the registry back-end, checked against the raw
// registry.
#include "storage/registryBackEndFixture.h"

#include "platform/framework/CString.h"
#include "platform/support/stubString.h"

#include <algorithm>
#include <cstring>
#include <functional>

using vxtest::dwordBytes;
using vxtest::RegistryBackEnd;
using vxtest::wideBytes;

namespace {

template <typename T> std::string bytesOf(const T& value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

ULARGE_INTEGER large(ULONGLONG value)
{
    ULARGE_INTEGER result;
    result.QuadPart = value;
    return result;
}

} // namespace

TEST_F(RegistryBackEnd, EveryWriteStoresItsRegistryTypeAndByteCount)
{
    // Five characters are written. The one after them is not NUL on purpose: the registry adds
    // the NUL that follows a text whose byte count left it out (as Windows does), so a NUL that
    // happened to lie there would make the stored value two bytes longer.
    const wchar_t partlyUsed[6] = {L'a', L'b', L'\0', L'x', L'y', L'z'};
    struct Case {
        const char* what;
        std::function<bool(readWriteSettingsToRegistry&)> write;
        DWORD type;
        std::string bytes;
    };
    const Case cases[] = {
        // 16-bit number: REG_DWORD with its own two bytes
        {"writeWord", [](auto& s) { return s.writeWord(nullptr, L"v", WORD(0x1234)); }, REG_DWORD,
         bytesOf(WORD(0x1234))},
        {"writeDword", [](auto& s) { return s.writeDword(nullptr, L"v", DWORD(0x11223344)); }, REG_DWORD,
         dwordBytes(0x11223344)},
        {"writeUInt", [](auto& s) { return s.writeUInt(nullptr, L"v", 7u); }, REG_DWORD, dwordBytes(7)},
        {"writeInt", [](auto& s) { return s.writeInt(nullptr, L"v", -2); }, REG_DWORD, dwordBytes(0xFFFFFFFE)},
        // 64-bit numbers: REG_DWORD with eight bytes, never REG_QWORD
        {"writeInt64", [](auto& s) { return s.writeInt64(nullptr, L"v", static_cast<__int64>(-2)); }, REG_DWORD,
         bytesOf(static_cast<__int64>(-2))},
        {"writeUInt64", [](auto& s) { return s.writeUInt64(nullptr, L"v", 0x0102030405060708ull); }, REG_DWORD,
         bytesOf(0x0102030405060708ull)},
        {"writeTimeT", [](auto& s) { return s.writeTimeT(nullptr, L"v", time_t(1700000000)); }, REG_DWORD,
         bytesOf(time_t(1700000000))},
        {"writeDouble", [](auto& s) { return s.writeDouble(nullptr, L"v", 1.5); }, REG_BINARY, bytesOf(1.5)},
        {"writeBinary64", [](auto& s) { return s.writeBinary64(nullptr, L"v", large(0x8877665544332211ull)); },
         REG_BINARY, bytesOf(0x8877665544332211ull)},
        {"writeWChar", [](auto& s) { return s.writeWChar(nullptr, L"v", L'A'); }, REG_BINARY, bytesOf(L'A')},
        {"writeUChar", [](auto& s) { return s.writeUChar(nullptr, L"v", static_cast<unsigned char>(0xAB)); },
         REG_BINARY, std::string(1, '\xAB')},
        {"writeChar", [](auto& s) { return s.writeChar(nullptr, L"v", char(1)); }, REG_BINARY, std::string(1, '\1')},
        // texts: REG_SZ with (length+1)*2 bytes
        {"writeStubString", [](auto& s) { return s.writeStubString(nullptr, L"v", stubString(L"abc")); }, REG_SZ,
         wideBytes(L"abc", 4)},
        {"writeStubStringA", [](auto& s) { return s.writeStubStringA(nullptr, "v", stubString(L"abc")); }, REG_SZ,
         wideBytes(L"abc", 4)},
        {"writeCString", [](auto& s) { return s.writeCString(nullptr, L"v", CString(L"abc")); }, REG_SZ,
         wideBytes(L"abc", 4)},
        // narrow text of strlen+1 bytes, kept by the registry as UTF-16
        {"writeStringA", [](auto& s) { return s.writeStringA(nullptr, "v", "abc"); }, REG_SZ, wideBytes(L"abc", 4)},
        // the whole buffer, including what follows the text's NUL
        {"writeWCharBuffer", [&](auto& s) { return s.writeWCharBuffer(nullptr, L"v", partlyUsed, 5); }, REG_SZ,
         std::string(reinterpret_cast<const char*>(partlyUsed), 5 * sizeof(wchar_t))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegDeleteValueW(key, L"v");
        ASSERT_TRUE(c.write(settings));
        vxtest::RawValue stored = raw(L"v");
        ASSERT_TRUE(stored.present);
        EXPECT_EQ(c.type, stored.type);
        EXPECT_EQ(c.bytes, stored.bytes);
    }
}

TEST_F(RegistryBackEnd, EveryValueReadsBackWhatWasWritten)
{
    EXPECT_TRUE(settings.writeWord(nullptr, L"word", WORD(0xBEEF)));
    EXPECT_TRUE(settings.writeDword(nullptr, L"dword", DWORD(0xDEADBEEF)));
    EXPECT_TRUE(settings.writeUInt(nullptr, L"uint", 4000000000u));
    EXPECT_TRUE(settings.writeInt(nullptr, L"int", -123456));
    EXPECT_TRUE(settings.writeInt64(nullptr, L"int64", static_cast<__int64>(-1234567890123ll)));
    EXPECT_TRUE(settings.writeUInt64(nullptr, L"uint64", 0xFEDCBA9876543210ull));
    EXPECT_TRUE(settings.writeTimeT(nullptr, L"time", time_t(4102444800ll)));
    EXPECT_TRUE(settings.writeDouble(nullptr, L"double", -0.125));
    EXPECT_TRUE(settings.writeBinary64(nullptr, L"binary", large(0x0011223344556677ull)));
    EXPECT_TRUE(settings.writeWChar(nullptr, L"wchar", L'\x20AC'));
    EXPECT_TRUE(settings.writeUChar(nullptr, L"uchar", static_cast<unsigned char>(200)));
    EXPECT_TRUE(settings.writeChar(nullptr, L"flag", char(1))); // a bool flag
    EXPECT_TRUE(settings.writeStubString(nullptr, L"stub", stubString(L"stub text")));
    EXPECT_TRUE(settings.writeStubStringA(nullptr, "stubA", stubString(L"narrow named")));
    EXPECT_TRUE(settings.writeCString(nullptr, L"cstring", CString(L"cstring text")));
    EXPECT_TRUE(settings.writeStringA(nullptr, "narrow", "narrow text"));
    wchar_t path[260] = L"C:\\logs\\hook.txt";
    EXPECT_TRUE(settings.writeWCharBuffer(nullptr, L"path", path, 260));

    WORD word = 0;
    DWORD dword = 0;
    unsigned int uint = 0;
    int integer = 0;
    __int64 int64 = 0;
    unsigned __int64 uint64 = 0;
    time_t time = 0;
    double real = 0;
    ULARGE_INTEGER binary = large(0);
    wchar_t wchar = 0;
    unsigned char uchar = 0;
    char flag = 0;
    stubString stub, stubA, narrowAsStub;
    CString cstring;
    char narrow[32] = {};
    wchar_t pathRead[260] = {};
    EXPECT_TRUE(settings.readWord(L"word", word));
    EXPECT_TRUE(settings.readDword(L"dword", dword));
    EXPECT_TRUE(settings.readUInt(L"uint", uint));
    EXPECT_TRUE(settings.readInt(L"int", integer));
    EXPECT_TRUE(settings.readInt64(L"int64", int64));
    EXPECT_TRUE(settings.readUInt64(L"uint64", uint64));
    EXPECT_TRUE(settings.readTimeT(L"time", time));
    EXPECT_TRUE(settings.readDouble(L"double", real));
    EXPECT_TRUE(settings.readBinary64(L"binary", binary));
    EXPECT_TRUE(settings.readWChar(L"wchar", wchar));
    EXPECT_TRUE(settings.readUChar(L"uchar", uchar));
    EXPECT_TRUE(settings.readChar(L"flag", flag));
    EXPECT_TRUE(settings.readStubString(L"stub", stub));
    EXPECT_TRUE(settings.readStubStringA("stubA", stubA));
    EXPECT_TRUE(settings.readCString(L"cstring", cstring));
    EXPECT_TRUE(settings.readCharBuffer("narrow", narrow, sizeof narrow));
    EXPECT_TRUE(settings.readStubStringA("narrow", narrowAsStub));
    EXPECT_TRUE(settings.readWCharBuffer(L"path", pathRead, 260));

    EXPECT_EQ(0xBEEF, word);
    EXPECT_EQ(0xDEADBEEFu, dword);
    EXPECT_EQ(4000000000u, uint);
    EXPECT_EQ(-123456, integer);
    EXPECT_EQ(-1234567890123ll, int64);
    EXPECT_EQ(0xFEDCBA9876543210ull, uint64);
    EXPECT_EQ(time_t(4102444800ll), time);
    EXPECT_EQ(-0.125, real);
    EXPECT_EQ(0x0011223344556677ull, binary.QuadPart);
    EXPECT_EQ(L'\x20AC', wchar);
    EXPECT_EQ(200, uchar);
    EXPECT_EQ(1, flag);
    EXPECT_STREQ(L"stub text", stub);
    EXPECT_STREQ(L"narrow named", stubA);
    EXPECT_STREQ(L"cstring text", cstring);
    EXPECT_STREQ("narrow text", narrow);
    EXPECT_STREQ(L"narrow text", narrowAsStub);
    EXPECT_STREQ(L"C:\\logs\\hook.txt", pathRead);
}

TEST_F(RegistryBackEnd, NamesMatchWithoutRegardToCase)
{
    ASSERT_TRUE(settings.writeInt(nullptr, L"hookFlag", 3));
    int value = 0;
    EXPECT_TRUE(settings.readInt(L"HOOKFLAG", value));
    EXPECT_EQ(3, value);
}

// The stored type is not examined: the text's character and NUL fill the int's four bytes.
TEST_F(RegistryBackEnd, TextOneReadAsIntGives49)
{
    putRawText(L"number", L"1");
    int value = 0;
    EXPECT_TRUE(settings.readInt(L"number", value));
    EXPECT_EQ(49, value);
}

// Shorter data fills only the first bytes of the target; the others stay as they were.
TEST_F(RegistryBackEnd, ShorterDataFillsOnlyTheTargetsFirstBytes)
{
    putRawDword(L"small", 0x11223344);
    unsigned __int64 wide = 0xAAAAAAAABBBBBBBBull;
    EXPECT_TRUE(settings.readUInt64(L"small", wide));
    EXPECT_EQ(0xAAAAAAAA11223344ull, wide);

    putRaw(L"oneByte", REG_BINARY, std::string(1, '\x7F'));
    int integer = -1;
    EXPECT_TRUE(settings.readInt(L"oneByte", integer));
    EXPECT_EQ(static_cast<int>(0xFFFFFF7F), integer);
}

// A failed read leaves its target unchanged: a missing value, data longer than the target,
// and a reader/writer without a key. Buffer reads and composite reads have their own tests.
TEST_F(RegistryBackEnd, FailedReadsLeaveTheirTargetsUnchanged)
{
    readWriteSettingsToRegistry keyless;
    struct Case {
        const char* what;
        DWORD width; // bytes of the target; 0 for texts, which are read at any length
        // Reads into a target holding a sentinel; true when the read failed and the sentinel
        // is still there.
        std::function<bool(readWriteSettingsToRegistry&, const wchar_t* name)> failsAndKeeps;
    };
    const Case cases[] = {
        {"readWord", 2,
         [](auto& s, auto n) {
             WORD v = 0x5A5A;
             return !s.readWord(n, v) && v == 0x5A5A;
         }},
        {"readDword", 4,
         [](auto& s, auto n) {
             DWORD v = 77;
             return !s.readDword(n, v) && v == 77;
         }},
        {"readUInt", 4,
         [](auto& s, auto n) {
             unsigned int v = 77;
             return !s.readUInt(n, v) && v == 77;
         }},
        {"readInt", 4,
         [](auto& s, auto n) {
             int v = -77;
             return !s.readInt(n, v) && v == -77;
         }},
        {"readInt64", 8,
         [](auto& s, auto n) {
             __int64 v = -77;
             return !s.readInt64(n, v) && v == -77;
         }},
        {"readUInt64", 8,
         [](auto& s, auto n) {
             unsigned __int64 v = 77;
             return !s.readUInt64(n, v) && v == 77;
         }},
        {"readTimeT", 8,
         [](auto& s, auto n) {
             time_t v = 77;
             return !s.readTimeT(n, v) && v == 77;
         }},
        {"readDouble", 8,
         [](auto& s, auto n) {
             double v = 7.5;
             return !s.readDouble(n, v) && v == 7.5;
         }},
        {"readBinary64", 8,
         [](auto& s, auto n) {
             ULARGE_INTEGER v = large(77);
             return !s.readBinary64(n, v) && v.QuadPart == 77;
         }},
        {"readWChar", 2,
         [](auto& s, auto n) {
             wchar_t v = L'q';
             return !s.readWChar(n, v) && v == L'q';
         }},
        {"readUChar", 1,
         [](auto& s, auto n) {
             unsigned char v = 9;
             return !s.readUChar(n, v) && v == 9;
         }},
        {"readChar", 1,
         [](auto& s, auto n) {
             char v = 'q';
             return !s.readChar(n, v) && v == 'q';
         }},
        {"readStubString", 0,
         [](auto& s, auto n) {
             stubString v(L"default");
             return !s.readStubString(n, v) && v == L"default";
         }},
        {"readStubStringA", 0,
         [](auto& s, auto n) {
             stubString v(L"default");
             std::string narrowName;
             for (const wchar_t* c = n; *c; ++c)
                 narrowName += static_cast<char>(*c);
             return !s.readStubStringA(narrowName.c_str(), v) && v == L"default";
         }},
        {"readCString", 0,
         [](auto& s, auto n) {
             CString v(L"default");
             return !s.readCString(n, v) && v == L"default";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        putRaw(L"present", REG_BINARY, std::string(c.width ? c.width : 4, '\x55'));
        EXPECT_TRUE(c.failsAndKeeps(settings, L"missing")) << "missing value";
        EXPECT_TRUE(c.failsAndKeeps(keyless, L"present")) << "no key";
        if (c.width) {
            putRaw(L"longer", REG_BINARY, std::string(c.width + 1, '\x55'));
            EXPECT_TRUE(c.failsAndKeeps(settings, L"longer")) << "data one byte longer than the target";
        }
    }
}

TEST_F(RegistryBackEnd, WritesWithoutAKeyFail)
{
    readWriteSettingsToRegistry keyless;
    wchar_t buffer[4] = L"abc";
    EXPECT_FALSE(keyless.writeInt(nullptr, L"v", 1));
    EXPECT_FALSE(keyless.writeInt64(nullptr, L"v", static_cast<__int64>(1)));
    EXPECT_FALSE(keyless.writeChar(nullptr, L"v", char(1)));
    EXPECT_FALSE(keyless.writeDouble(nullptr, L"v", 1.0));
    EXPECT_FALSE(keyless.writeStubString(nullptr, L"v", stubString(L"x")));
    EXPECT_FALSE(keyless.writeStubStringA(nullptr, "v", stubString(L"x")));
    EXPECT_FALSE(keyless.writeStringA(nullptr, "v", "x"));
    EXPECT_FALSE(keyless.writeCString(nullptr, L"v", CString(L"x")));
    EXPECT_FALSE(keyless.writeWCharBuffer(nullptr, L"v", buffer, 4));
    EXPECT_TRUE(keyless.flush());
    EXPECT_EQ(0u, valueCount());
}

TEST_F(RegistryBackEnd, StringsLongerThanTheFirstBufferAreReadWhole)
{
    for (size_t length : {259u, 260u, 261u, 300u, 5000u}) {
        SCOPED_TRACE(length);
        std::wstring text(length, L'x');
        text[length - 1] = L'!';
        ASSERT_TRUE(settings.writeStubString(nullptr, L"long", stubString(text.c_str())));
        stubString read;
        CString readC;
        EXPECT_TRUE(settings.readStubString(L"long", read));
        EXPECT_TRUE(settings.readCString(L"long", readC));
        EXPECT_EQ(text, std::wstring(read.c_str()));
        EXPECT_EQ(text, std::wstring(static_cast<const wchar_t*>(readC)));
        std::string narrowText(length, 'y');
        ASSERT_TRUE(settings.writeStringA(nullptr, "longA", narrowText.c_str()));
        stubString readA;
        EXPECT_TRUE(settings.readStubStringA("longA", readA));
        EXPECT_EQ(std::wstring(length, L'y'), std::wstring(readA.c_str()));
    }
}

// String reads take the text up to the first NUL, or the whole data when it has none.
TEST_F(RegistryBackEnd, StringReadsStopAtTheFirstNul)
{
    putRaw(L"twoTexts", REG_SZ, wideBytes(L"first", 6) + wideBytes(L"second", 7));
    putRaw(L"unterminated", REG_BINARY, wideBytes(L"abc", 3));
    stubString read;
    EXPECT_TRUE(settings.readStubString(L"twoTexts", read));
    EXPECT_STREQ(L"first", read);
    EXPECT_TRUE(settings.readStubString(L"unterminated", read));
    EXPECT_STREQ(L"abc", read);
}

TEST_F(RegistryBackEnd, WriteStringAWithoutTextStoresNoData)
{
    ASSERT_TRUE(settings.writeStringA(nullptr, "empty", nullptr));
    vxtest::RawValue stored = raw(L"empty");
    ASSERT_TRUE(stored.present);
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), stored.type);
    EXPECT_EQ(0u, stored.bytes.size());
}

TEST_F(RegistryBackEnd, BufferReadReturnsTheTextAndEndsItWithANul)
{
    wchar_t path[260] = L"C:\\hook.log";
    ASSERT_TRUE(settings.writeWCharBuffer(nullptr, L"path", path, 260));
    EXPECT_EQ(520u, raw(L"path").bytes.size());

    wchar_t small[8];
    std::fill(std::begin(small), std::end(small), L'#');
    putRawText(L"short", L"abc");
    EXPECT_TRUE(settings.readWCharBuffer(L"short", small, 8));
    EXPECT_STREQ(L"abc", small);

    // A stored value that fills the whole buffer without a NUL is ended in the last character.
    putRaw(L"full", REG_BINARY, wideBytes(L"abcdefgh", 8));
    std::fill(std::begin(small), std::end(small), L'#');
    EXPECT_TRUE(settings.readWCharBuffer(L"full", small, 8));
    EXPECT_EQ(std::wstring(L"abcdefg"), std::wstring(small));
    // The same as REG_SZ: whether the registry hands it over or not, the buffer holds a NUL.
    putRaw(L"fullText", REG_SZ, wideBytes(L"abcdefgh", 8));
    std::fill(std::begin(small), std::end(small), L'#');
    settings.readWCharBuffer(L"fullText", small, 8);
    EXPECT_NE(std::end(small), std::find(std::begin(small), std::end(small), L'\0'));

    // Data without a NUL that does not fill the buffer is ended right after it.
    putRaw(L"part", REG_BINARY, wideBytes(L"xyz", 3));
    std::fill(std::begin(small), std::end(small), L'#');
    EXPECT_TRUE(settings.readWCharBuffer(L"part", small, 8));
    EXPECT_EQ(std::wstring(L"xyz"), std::wstring(small));

    char narrow[4];
    std::fill(std::begin(narrow), std::end(narrow), '#');
    putRaw(L"fullNarrow", REG_BINARY, "abcd");
    EXPECT_TRUE(settings.readCharBuffer("fullNarrow", narrow, 4));
    EXPECT_STREQ("abc", narrow);
}

// Buffer reads are the exception to the unchanged-target rule: a failed query with a key
// puts a NUL in the first character; without a key the buffer stays as it was.
TEST_F(RegistryBackEnd, FailedBufferReadsEmptyTheBufferOnlyWhenAKeyIsSet)
{
    putRawText(L"tooLong", std::wstring(20, L'z'));
    wchar_t wide[8] = L"default";
    char narrow[8] = "default";
    EXPECT_FALSE(settings.readWCharBuffer(L"missing", wide, 8));
    EXPECT_EQ(L'\0', wide[0]);
    EXPECT_EQ(L'e', wide[1]);
    EXPECT_FALSE(settings.readCharBuffer("missing", narrow, 8));
    EXPECT_EQ('\0', narrow[0]);

    wchar_t wide2[8] = L"default";
    EXPECT_FALSE(settings.readWCharBuffer(L"tooLong", wide2, 8));
    EXPECT_EQ(L'\0', wide2[0]);

    readWriteSettingsToRegistry keyless;
    wchar_t wide3[8] = L"default";
    char narrow3[8] = "default";
    EXPECT_FALSE(keyless.readWCharBuffer(L"tooLong", wide3, 8));
    EXPECT_FALSE(keyless.readCharBuffer("tooLong", narrow3, 8));
    EXPECT_STREQ(L"default", wide3);
    EXPECT_STREQ("default", narrow3);

    // A buffer of no characters is never written to.
    wchar_t guard[2] = {L'g', L'g'};
    EXPECT_FALSE(settings.readWCharBuffer(L"missing", guard, 0));
    EXPECT_EQ(L'g', guard[0]);
}

TEST_F(RegistryBackEnd, DestroyingTheReaderWriterLeavesTheKeyOpen)
{
    {
        readWriteSettingsToRegistry scoped;
        scoped.setKey(key);
        ASSERT_TRUE(scoped.writeInt(nullptr, L"first", 1));
    }
    EXPECT_TRUE(settings.writeInt(nullptr, L"second", 2));
    EXPECT_EQ(dwordBytes(2), raw(L"second").bytes);
}

// A whole 260-character buffer that reached the key through the settings file keeps the
// file's final NUL (522 bytes); it still reads back into a 260-character buffer. Surplus
// data that is not NUL still does not fit.
TEST_F(RegistryBackEnd, BufferReadAcceptsASurplusOfNulsOnly)
{
    putRaw(L"fromFile", REG_SZ, wideBytes(L"C:\\log.txt", 261));
    wchar_t path[260];
    std::fill(std::begin(path), std::end(path), L'#');
    EXPECT_TRUE(settings.readWCharBuffer(L"fromFile", path, 260));
    EXPECT_STREQ(L"C:\\log.txt", path);

    putRaw(L"fullFromFile", REG_SZ, wideBytes(std::wstring(260, L'p'), 261));
    EXPECT_TRUE(settings.readWCharBuffer(L"fullFromFile", path, 260));
    EXPECT_EQ(std::wstring(259, L'p'), std::wstring(path));

    putRaw(L"longer", REG_SZ, wideBytes(std::wstring(261, L'q'), 262));
    path[0] = L'#';
    EXPECT_FALSE(settings.readWCharBuffer(L"longer", path, 260));
    EXPECT_EQ(L'\0', path[0]);
}
