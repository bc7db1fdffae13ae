#include "regFile/regFileWriter.h"

#include <gtest/gtest.h>

namespace {

std::string wide(const std::wstring& text, bool withNul = true)
{
    std::string bytes;
    for (wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    if (withNul)
        bytes.append(2, '\0');
    return bytes;
}

std::string counting(size_t count)
{
    std::string bytes;
    for (size_t i = 0; i < count; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

regFileValue value(const std::wstring& name, DWORD type, const std::string& bytes)
{
    regFileValue v;
    v.name = name;
    v.type = type;
    v.bytes = bytes;
    return v;
}

struct lineCase {
    const char* what;
    regFileValue value;
    std::wstring lines;
};

TEST(regFileWriter, eachValueTakesTheFormThatGivesBackItsTypeAndBytes)
{
    const lineCase cases[] = {
        {"text with its NUL", value(L"name", REG_SZ, wide(L"text")), L"\"name\"=\"text\"\r\n"},
        {"unnamed value", value(L"", REG_SZ, wide(L"x")), L"@=\"x\"\r\n"},
        {"a value named @ is quoted", value(L"@", REG_SZ, wide(L"x")), L"\"@\"=\"x\"\r\n"},
        {"quotes and backslashes escaped in name and text", value(L"a\"b\\c", REG_SZ, wide(L"C:\\x \"y\"")),
         L"\"a\\\"b\\\\c\"=\"C:\\\\x \\\"y\\\"\"\r\n"},
        {"non-ASCII text as it is", value(L"\u00e9", REG_SZ, wide(L"\u4e2d\u00fc")),
         L"\"\u00e9\"=\"\u4e2d\u00fc\"\r\n"},
        {"tab kept in the text", value(L"t", REG_SZ, wide(L"a\tb")), L"\"t\"=\"a\tb\"\r\n"},
        {"empty text", value(L"e", REG_SZ, wide(L"")), L"\"e\"=\"\"\r\n"},
        {"REG_SZ without its NUL", value(L"s", REG_SZ, wide(L"ab", false)), L"\"s\"=hex(1):61,00,62,00\r\n"},
        {"REG_SZ of no bytes", value(L"s", REG_SZ, ""), L"\"s\"=hex(1):\r\n"},
        {"REG_SZ with two NULs", value(L"s", REG_SZ, wide(std::wstring(L"a\0", 2))),
         L"\"s\"=hex(1):61,00,00,00,00,00\r\n"},
        {"REG_SZ of an odd byte count", value(L"s", REG_SZ, std::string("a\0\0", 3)), L"\"s\"=hex(1):61,00,00\r\n"},
        {"REG_SZ with a line break", value(L"s", REG_SZ, wide(L"a\r\nb")),
         L"\"s\"=hex(1):61,00,0d,00,0a,00,62,00,00,00\r\n"},
        {"four-byte DWORD", value(L"d", REG_DWORD, std::string("\x2a\x00\x00\x80", 4)), L"\"d\"=dword:8000002a\r\n"},
        {"one-byte DWORD", value(L"d", REG_DWORD, "\x01"), L"\"d\"=hex(4):01\r\n"},
        {"two-byte DWORD", value(L"d", REG_DWORD, std::string("\x01\x00", 2)), L"\"d\"=hex(4):01,00\r\n"},
        {"eight-byte DWORD", value(L"d", REG_DWORD, counting(8)), L"\"d\"=hex(4):00,01,02,03,04,05,06,07\r\n"},
        {"QWORD", value(L"q", REG_QWORD, counting(8)), L"\"q\"=hex(b):00,01,02,03,04,05,06,07\r\n"},
        {"binary", value(L"b", REG_BINARY, "\xff\x10"), L"\"b\"=hex:ff,10\r\n"},
        {"empty binary", value(L"b", REG_BINARY, ""), L"\"b\"=hex:\r\n"},
        {"expandable text", value(L"x", REG_EXPAND_SZ, wide(L"%A%")), L"\"x\"=hex(2):25,00,41,00,25,00,00,00\r\n"},
        {"multi text", value(L"m", REG_MULTI_SZ, wide(std::wstring(L"a\0b\0", 4))),
         L"\"m\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"},
        {"REG_NONE", value(L"n", REG_NONE, "\x01"), L"\"n\"=hex(0):01\r\n"},
        {"a type beyond the named ones", value(L"n", 0x12345, "\x01"), L"\"n\"=hex(12345):01\r\n"},
    };
    for (const lineCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::wstring text = L"before";
        ASSERT_TRUE(regFileWriter::appendValue(c.value, text));
        EXPECT_EQ(L"before" + c.lines, text);
    }
}

TEST(regFileWriter, deletionsAreWrittenWithAMinus)
{
    regFileKey key;
    key.path = L"HKEY_CURRENT_USER\\Software\\A";
    key.remove = true;
    regFileKey other;
    other.path = L"HKEY_CURRENT_USER\\Software\\B";
    regFileValue gone = value(L"gone", REG_SZ, "");
    gone.remove = true;
    other.values.push_back(gone);
    std::wstring text, error;
    ASSERT_TRUE(regFileWriter::format({key, other}, text, error));
    EXPECT_EQ(L"Windows Registry Editor Version 5.00\r\n\r\n[-HKEY_CURRENT_USER\\Software\\A]\r\n\r\n"
              L"[HKEY_CURRENT_USER\\Software\\B]\r\n\"gone\"=-\r\n\r\n",
              text);
}

// Wrapped as Windows' tools wrap: at least one byte on the first line, then "xx," while the
// line stays within 79 characters, a backslash, and two spaces on the next line.
TEST(regFileWriter, longHexLinesAreWrappedWithABackslash)
{
    std::wstring text;
    ASSERT_TRUE(regFileWriter::appendValue(value(L"bin100", REG_BINARY, counting(100)), text));
    EXPECT_EQ(L"\"bin100\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\r\n"
              L"  16,17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,2d,2e,\\\r\n"
              L"  2f,30,31,32,33,34,35,36,37,38,39,3a,3b,3c,3d,3e,3f,40,41,42,43,44,45,46,47,\\\r\n"
              L"  48,49,4a,4b,4c,4d,4e,4f,50,51,52,53,54,55,56,57,58,59,5a,5b,5c,5d,5e,5f,60,\\\r\n"
              L"  61,62,63\r\n",
              text);

    struct widthCase {
        size_t nameLength;
        size_t bytes;
        size_t firstLineBytes; // bytes on the first line
    };
    const widthCase widths[] = {
        {6, 22, 22}, // "xx" ends at column 78: fits
        {6, 23, 22}, // the 23rd would pass 79 with its comma
        {7, 22, 21}, // one more name character moves the last byte
        {70, 3, 1},  // prefix 77 long: "01," would pass 79
        {72, 3, 1},  // prefix beyond the width: still one byte on the first line
        {90, 1, 1},
    };
    for (const widthCase& w : widths) {
        SCOPED_TRACE(testing::Message() << "name length " << w.nameLength << ", " << w.bytes << " bytes");
        std::wstring line;
        ASSERT_TRUE(
            regFileWriter::appendValue(value(std::wstring(w.nameLength, L'n'), REG_BINARY, counting(w.bytes)), line));
        const std::wstring first = line.substr(0, line.find(L"\r\n"));
        const size_t prefix = w.nameLength + 2 + 5;
        const bool wrapped = w.firstLineBytes < w.bytes;
        EXPECT_EQ(prefix + 3 * w.firstLineBytes - (wrapped ? 0 : 1) + (wrapped ? 1 : 0), first.size());
        if (wrapped) {
            EXPECT_EQ(L'\\', first.back());
        }
    }
}

TEST(regFileWriter, namesWithLineBreaksAreRefusedAndTheTextKept)
{
    regFileKey key;
    key.path = L"HKEY_CURRENT_USER\\Software\\A";
    key.values.push_back(value(L"a\nb", REG_SZ, wide(L"x")));
    std::wstring text = L"kept", error;
    EXPECT_FALSE(regFileWriter::format({key}, text, error));
    EXPECT_EQ(L"kept", text);
    EXPECT_NE(std::wstring::npos, error.find(L"line break"));

    key.values.clear();
    key.path += L"\r\nB";
    error.clear();
    EXPECT_FALSE(regFileWriter::format({key}, text, error));
    EXPECT_EQ(L"kept", text);
    EXPECT_FALSE(error.empty());
}

TEST(regFileWriter, encodeGivesTheByteOrderMarkAndUtf16LittleEndian)
{
    EXPECT_EQ(std::string("\xff\xfe"
                          "A\0\xe9\0\x2d\x4e",
                          8),
              regFileWriter::encode(L"A\u00e9\u4e2d"));
    EXPECT_EQ(std::string("\xff\xfe"), regFileWriter::encode(L""));
}

} // namespace
