/*
 * Feeds the .reg reader whole files as bytes and checks the keys and values it returns, or the
 * error text when it refuses. Most inputs are a common head plus a few lines, turned into file
 * bytes by the writer's own encoder. The tables cover accepted forms, a last line without its end,
 * and damaged files, which must leave the caller's keys untouched. The last tests hold the
 * reader's memory use against the size of its input, first with many short lines and then with
 * randomly damaged files.
 */
#include "regFile/regFileReader.h"

#include "regFile/regFileWriter.h"
#include "support/LargestAllocation.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Goes through the writer's encoder, which puts a two-byte byte order mark before the UTF-16 text;
// the damage table cuts that mark off with substr(2).
std::string fileBytes(const std::wstring& text)
{
    return regFileWriter::encode(text);
}

const std::wstring kHead = L"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\A]\r\n";

// Gives the bytes a text value holds in the registry, low byte first: U+4E2D becomes 2D 4E. It
// adds no terminating NUL, so callers pass one as part of the text.
std::string wide(const std::wstring& text)
{
    std::string bytes;
    for (wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

struct formCase {
    const char* what;
    std::wstring line; // one value line (or more) below [HKEY_CURRENT_USER\Software\A]
    std::wstring name;
    // For a deletion, `type` and `bytes` are not compared.
    bool remove;
    DWORD type;
    std::string bytes;
};

TEST(regFileReader, readsEveryFormWindowsToolsWriteAndWhatWineWrites)
{
    // Expected texts and bytes that contain zeros are built with an explicit length, because a
    // bare literal would end at its first NUL. L"abc\0" with length 4 keeps the NUL and gives
    // eight bytes, 61 00 62 00 63 00 00 00. A dword is stored low byte first, so 8000002a is
    // expected as 2a 00 00 80.
    const formCase cases[] = {
        {"text", L"\"n\"=\"abc\"", L"n", false, REG_SZ, wide(std::wstring(L"abc\0", 4))},
        {"unnamed value", L"@=\"x\"", L"", false, REG_SZ, wide(std::wstring(L"x\0", 2))},
        {"escapes", L"\"a\\\"b\\\\\"=\"C:\\\\x \\\"y\\\"\"", L"a\"b\\", false, REG_SZ,
         wide(std::wstring(L"C:\\x \"y\"\0", 9))},
        {"Wine's line break escapes", L"\"a\\nb\"=\"1\\r\\n2\"", L"a\nb", false, REG_SZ,
         wide(std::wstring(L"1\r\n2\0", 5))},
        {"empty text", L"\"e\"=\"\"", L"e", false, REG_SZ, std::string(2, '\0')},
        {"non-ASCII", L"\"\u00e9\"=\"\u4e2d\"", L"\u00e9", false, REG_SZ, wide(std::wstring(L"\u4e2d\0", 2))},
        {"dword", L"\"d\"=dword:8000002a", L"d", false, REG_DWORD, std::string("\x2a\0\0\x80", 4)},
        {"short dword, upper case", L"\"d\"=DWORD:A", L"d", false, REG_DWORD, std::string("\x0a\0\0\0", 4)},
        {"hex", L"\"b\"=hex:00,ff,1", L"b", false, REG_BINARY, std::string("\0\xff\x01", 3)},
        {"empty hex", L"\"b\"=hex:", L"b", false, REG_BINARY, ""},
        {"hex(4) of two bytes", L"\"d\"=hex(4):01,02", L"d", false, REG_DWORD, "\x01\x02"},
        {"hex(b)", L"\"q\"=hex(b):01,02,03,04,05,06,07,08", L"q", false, REG_QWORD, "\x01\x02\x03\x04\x05\x06\x07\x08"},
        {"hex(0)", L"\"z\"=hex(0):", L"z", false, REG_NONE, ""},
        {"hex(12345)", L"\"t\"=hex(12345):7f", L"t", false, 0x12345, "\x7f"},
        {"continued", L"\"b\"=hex:01,02,\\\r\n  03,\\\r\n\t04", L"b", false, REG_BINARY, "\x01\x02\x03\x04"},
        {"blanks around", L"  \"b\" = hex: 01 , 02  ", L"b", false, REG_BINARY, "\x01\x02"},
        {"deletion", L"\"gone\"=-", L"gone", true, REG_NONE, ""},
        {"LF line ends", L"\"n\"=\"x\"\n", L"n", false, REG_SZ, wide(std::wstring(L"x\0", 2))},
    };
    for (const formCase& c : cases) {
        SCOPED_TRACE(c.what);
        regFileKeys keys;
        std::wstring error;
        ASSERT_TRUE(regFileReader::parse(fileBytes(kHead + c.line + L"\r\n"), keys, error)) << error;
        ASSERT_EQ(1u, keys.size());
        EXPECT_EQ(L"HKEY_CURRENT_USER\\Software\\A", keys[0].path);
        ASSERT_EQ(1u, keys[0].values.size());
        const regFileValue& value = keys[0].values[0];
        EXPECT_EQ(c.name, value.name);
        EXPECT_EQ(c.remove, value.remove);
        if (!c.remove) {
            EXPECT_EQ(c.type, value.type);
            EXPECT_EQ(c.bytes, value.bytes);
        }
        EXPECT_EQ(4u, value.line);
    }
}

TEST(regFileReader, readsKeysDeletionsCommentsAndBlankLinesInOrder)
{
    const std::wstring text = L"Windows Registry Editor Version 5.00\r\n"
                              L"; a comment\r\n"
                              L"\r\n"
                              L"[-HKEY_CURRENT_USER\\Software\\A\\Old]\r\n"
                              L"[HKEY_CURRENT_USER\\Software\\A]   \r\n"
                              L"  ; another\r\n"
                              L"\"x\"=dword:1\r\n"
                              L"[HKCU\\Software\\A\\B]\r\n"
                              L"\r\n";
    regFileKeys keys;
    std::wstring error;
    ASSERT_TRUE(regFileReader::parse(fileBytes(text), keys, error)) << error;
    ASSERT_EQ(3u, keys.size());
    EXPECT_TRUE(keys[0].remove);
    EXPECT_EQ(L"HKEY_CURRENT_USER\\Software\\A\\Old", keys[0].path);
    EXPECT_EQ(4u, keys[0].line);
    EXPECT_FALSE(keys[1].remove);
    EXPECT_EQ(1u, keys[1].values.size());
    // The reader keeps the path as typed; the short root HKCU is not expanded here.
    EXPECT_EQ(L"HKCU\\Software\\A\\B", keys[2].path);
    EXPECT_TRUE(keys[2].values.empty());

    keys.clear();
    // A header with nothing below it is a valid file without keys, not an error.
    ASSERT_TRUE(regFileReader::parse(fileBytes(L"Windows Registry Editor Version 5.00\r\n"), keys, error));
    EXPECT_TRUE(keys.empty());
}

// A value of 1 MiB, wrapped over some 40,000 lines as Windows' tools wrap it, is read whole.
TEST(regFileReader, readsALongWrappedHexValueWhole)
{
    regFileKeys written(1);
    written[0].path = L"HKEY_CURRENT_USER\\Software\\A";
    regFileValue value;
    value.name = L"long";
    value.type = REG_BINARY;
    // The pattern is fixed and repeats only after 2048 bytes, far more than a wrapped line holds,
    // so a lost, doubled or swapped line shows up in the comparison. It starts 00, DD, BB: for i =
    // 1, 7919 >> 3 is 989, or 0x3DD, whose low byte is DD.
    for (size_t i = 0; i < (1u << 20); ++i)
        value.bytes += static_cast<char>((i * 7919) >> 3);
    written[0].values.push_back(value);
    std::wstring text, error;
    ASSERT_TRUE(regFileWriter::format(written, text, error));
    regFileKeys keys;
    ASSERT_TRUE(regFileReader::parse(fileBytes(text), keys, error)) << testing::PrintToString(error);
    ASSERT_EQ(1u, keys.size());
    ASSERT_EQ(1u, keys[0].values.size());
    EXPECT_EQ(REG_BINARY, keys[0].values[0].type);
    // Compared as a plain condition so that a failure does not print two strings of 1 MiB.
    EXPECT_TRUE(value.bytes == keys[0].values[0].bytes);
}

// A file typed without a final Enter: its last line is read as if it ended with one.
TEST(regFileReader, readsALastLineWithoutItsLineEnd)
{
    const struct {
        const char* what;
        std::wstring text;
        size_t keys;
        // Counts the values of the first key. In the row that ends in a key line, the one value
        // belongs to the key before it.
        size_t values;
        std::string lastBytes; // of the last value
    } cases[] = {
        {"a dword", kHead + L"\"d\"=dword:0000", 1, 1, std::string(4, '\0')},
        {"a text", kHead + L"\"n\"=\"x\"  ", 1, 1, wide(std::wstring(L"x\0", 2))},
        {"the last line of a continued hex value", kHead + L"\"b\"=hex:01,\\\r\n  02", 1, 1, "\x01\x02"},
        {"a key", kHead + L"\"n\"=-\r\n[HKEY_CURRENT_USER\\Software\\B]", 2, 1, ""},
        {"a comment", kHead + L"@=hex:7f\r\n; the end", 1, 1, "\x7f"},
        {"a CR without its LF", kHead + L"@=hex:7f\r", 1, 1, "\x7f"},
        {"the header", L"Windows Registry Editor Version 5.00", 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        regFileKeys keys;
        std::wstring error;
        ASSERT_TRUE(regFileReader::parse(fileBytes(c.text), keys, error)) << testing::PrintToString(error);
        ASSERT_EQ(c.keys, keys.size());
        // The row with the header alone yields no keys, so keys[0] must not be touched there.
        if (c.values > 0) {
            ASSERT_EQ(c.values, keys[0].values.size());
            if (!keys[0].values.back().remove) {
                EXPECT_EQ(c.lastBytes, keys[0].values.back().bytes);
            }
        }
        // The same text with a line end added must give the same keys and values. For the row
        // ending in a lone CR this makes CR CR LF, which must not change the result either.
        regFileKeys withLineEnd;
        ASSERT_TRUE(regFileReader::parse(fileBytes(c.text + L"\r\n"), withLineEnd, error));
        ASSERT_EQ(withLineEnd.size(), keys.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(withLineEnd[i].path, keys[i].path);
            ASSERT_EQ(withLineEnd[i].values.size(), keys[i].values.size());
            for (size_t v = 0; v < keys[i].values.size(); ++v)
                EXPECT_EQ(withLineEnd[i].values[v].bytes, keys[i].values[v].bytes);
        }
    }
}

struct damageCase {
    const char* what;
    std::string bytes;
    // A part of the message, not all of it: usually the line number and the start of the reason.
    const wchar_t* errorHolds;
};

TEST(regFileReader, damagedFilesAreRefusedWithTheirLineAndKeysLeftAsTheyWere)
{
    // The base for two kinds of damage: without its first two bytes it has no byte order mark, and
    // without its last byte it ends halfway through a two-byte character.
    const std::string good = fileBytes(kHead + L"\"b\"=hex:01,02,\\\r\n  03\r\n\"n\"=\"x\"\r\n\r\n");
    const damageCase cases[] = {
        {"empty file", "", L"header"},
        {"no byte order mark", good.substr(2), L"header"},
        {"UTF-8 text", "Windows Registry Editor Version 5.00\r\n", L"header"},
        {"another header", fileBytes(L"REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\A]\r\n"), L"line 1"},
        {"header only partly", fileBytes(L"Windows Registry Editor Version 5.0\r\n"), L"line 1"},
        {"cut inside a character", good.substr(0, good.size() - 1), L"character"},
        {"cut after the backslash of a continued hex value, without a line end",
         fileBytes(kHead + L"\"b\"=hex:01,02,\\"), L"line 4: the file ends inside"},
        {"cut after the backslash, blanks after it", fileBytes(kHead + L"\"b\"=hex:01,\\\r\n  02,\\  "),
         L"line 4: the file ends inside"},
        {"cut inside a continued hex value", fileBytes(kHead + L"\"b\"=hex:01,02,\\\r\n"),
         L"line 4: the file ends inside"},
        {"bad hex digit", fileBytes(kHead + L"\"b\"=hex:01,0g\r\n"), L"line 4: bad hex"},
        {"three hex digits", fileBytes(kHead + L"\"b\"=hex:012\r\n"), L"line 4: bad hex"},
        {"missing comma", fileBytes(kHead + L"\"b\"=hex:01 02\r\n"), L"line 4: bad hex"},
        {"trailing comma", fileBytes(kHead + L"\"b\"=hex:01,\r\n"), L"line 4: bad hex"},
        {"bad hex on a continuation", fileBytes(kHead + L"\"b\"=hex:01,\\\r\n  zz\r\n"), L"line 4: bad hex"},
        {"hex type without digits", fileBytes(kHead + L"\"b\"=hex():01\r\n"), L"line 4"},
        {"hex type too long", fileBytes(kHead + L"\"b\"=hex(123456789):01\r\n"), L"line 4"},
        {"dword too long", fileBytes(kHead + L"\"d\"=dword:123456789\r\n"), L"line 4: dword"},
        {"dword with text after it", fileBytes(kHead + L"\"d\"=dword:12x\r\n"), L"line 4"},
        {"unknown form", fileBytes(kHead + L"\"d\"=qword:1\r\n"), L"line 4: unknown data form"},
        {"closing quote missing", fileBytes(kHead + L"\"n\"=\"abc\r\n"), L"line 4: the closing quote"},
        {"name quote missing", fileBytes(kHead + L"\"n=\"abc\"\r\n"), L"line 4"},
        {"text after the closing quote", fileBytes(kHead + L"\"n\"=\"abc\" x\r\n"), L"line 4: unexpected"},
        {"unknown escape", fileBytes(kHead + L"\"n\"=\"C:\\x\"\r\n"), L"line 4: unknown escape"},
        {"no equals sign", fileBytes(kHead + L"\"n\" \"x\"\r\n"), L"line 4: '='"},
        {"a bare word", fileBytes(kHead + L"hello\r\n"), L"line 4"},
        {"value before the first key", fileBytes(L"Windows Registry Editor Version 5.00\r\n\"n\"=\"x\"\r\n"),
         L"line 2: a value before"},
        {"key line without its bracket", fileBytes(kHead + L"[HKEY_CURRENT_USER\\Software\\B\r\n"),
         L"line 4: a key line"},
        {"empty key line", fileBytes(kHead + L"[]\r\n"), L"line 4"},
        {"value below a deleted key",
         fileBytes(L"Windows Registry Editor Version 5.00\r\n[-HKEY_CURRENT_USER\\A]\r\n\"n\"=\"x\"\r\n"), L"line 3"},
    };
    for (const damageCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Holds an entry beforehand, so the checks below show that a refused file neither clears
        // the caller's keys nor adds the ones read before the error.
        regFileKeys keys(1);
        keys[0].path = L"kept";
        std::wstring error;
        EXPECT_FALSE(regFileReader::parse(c.bytes, keys, error));
        EXPECT_NE(std::wstring::npos, error.find(c.errorHolds)) << testing::PrintToString(error);
        ASSERT_EQ(1u, keys.size());
        EXPECT_EQ(L"kept", keys[0].path);
    }
}

// Counts what the reader keeps: every text and byte it holds comes from the input.
size_t heldSize(const regFileKeys& keys)
{
    size_t size = 0;
    for (const regFileKey& key : keys) {
        // Counts a character as the two bytes it took in the UTF-16 input. Value bytes count once:
        // a hex byte needs at least one digit, two bytes of input, and the NUL added to a text is
        // paid for by its quotes.
        size += key.path.size() * 2;
        for (const regFileValue& value : key.values)
            size += value.name.size() * 2 + value.bytes.size();
    }
    return size;
}

// A text form claims no counts: what the reader asks for grows with its input only (the text,
// and one entry per line, key or value).
size_t allocationBound(size_t bytes)
{
    // The factor leaves room for entry objects and for containers that grow in steps. The shortest
    // value line, "@=-" and its line end, is 8 bytes of input and so allows 256 bytes. The
    // constant part covers very small files.
    return 32 * bytes + 64 * 1024;
}

TEST(regFileReader, manyShortLinesAskForMemoryInProportionToTheInput)
{
    // Without a working watch the bounds below would say nothing, so the test fails instead of
    // passing unmeasured.
    ASSERT_TRUE(vxtest::LargestAllocation::available());
    const size_t count = 40000;
    std::wstring blankLines, keys, values;
    // Very short lines give the most entries for the least input, which is the hardest case for a
    // bound proportional to size.
    for (size_t i = 0; i < count; ++i) {
        blankLines += L"\n";
        keys += L"[HKCU\\a]\n";
        values += L"@=-\n";
    }
    // The last row is refused, since a run of 40,000 digits without a comma is no hex byte, but
    // its memory use is held to the same bound.
    const struct {
        const char* what;
        std::string bytes;
        bool valid;
    } cases[] = {
        {"blank lines", fileBytes(L"Windows Registry Editor Version 5.00\n" + blankLines), true},
        {"keys", fileBytes(L"Windows Registry Editor Version 5.00\n" + keys), true},
        {"values", fileBytes(kHead + values), true},
        {"one long hex value", fileBytes(kHead + L"\"b\"=hex:" + std::wstring(count, L'1') + L"\n"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        regFileKeys read;
        std::wstring error;
        // Declared after the input is built, so that the large strings made for the test do not
        // count against the reader.
        vxtest::LargestAllocation watch;
        EXPECT_EQ(c.valid, regFileReader::parse(c.bytes, read, error) != FALSE) << testing::PrintToString(error);
        EXPECT_LE(watch.largest(), allocationBound(c.bytes.size()));
    }
}

TEST(regFileReader, randomlyDamagedFilesAreReadOrRefusedAndHoldNoMoreThanTheirInput)
{
    ASSERT_TRUE(vxtest::LargestAllocation::available());
    // Mixes escapes, dwords, typed and wrapped hex, a value deletion, a key deletion and a second
    // key, so that random edits can land in many different parts of the parser.
    const std::wstring text = kHead +
                              L"@=\"unnamed \\\"q\\\" \\\\ \u00e9\"\r\n\"d\"=dword:0000002a\r\n\"d2\"=hex(4):01,02\r\n"
                              L"\"b\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\r\n"
                              L"  16,17,18,19,1a,1b,1c,1d,1e,1f\r\n\"m\"=hex(7):61,00,00,00,00,00\r\n\"gone\"=-\r\n\r\n"
                              L"[-HKEY_CURRENT_USER\\Software\\A\\Old]\r\n\r\n[HKEY_CURRENT_USER\\Software\\A\\Sub]"
                              L"\r\n\"q\"=hex(b):01,02\r\n\r\n";
    const std::string original = fileBytes(text);
    // Characters that mean something in the format; placed at random, they break the structure
    // more often than arbitrary bytes do.
    const char interesting[] = {'\\', '"', ',', '\r', '\n', '[', ']', '=', '-', ':', '(', ')', '@', ';', '\0', 'f'};
    // The seed is fixed, so each run makes the same damage and a round number in a failure message
    // is enough to repeat it.
    std::mt19937 random(15);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = original;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            // A byte position, not a character position: an edit can hit half a character, and
            // erasing an odd number of bytes shifts all the text after it by one byte.
            const size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0:
                bytes[at] = static_cast<char>(random());
                break;
            case 1:
                bytes[at] = interesting[random() % sizeof interesting];
                break;
            case 2:
                // Removes one to eight bytes; near the end, erase stops at the end of the string.
                bytes.erase(at, 1 + random() % 8);
                break;
            default:
                // Cuts the file off at this point; position 0 leaves nothing.
                bytes.resize(at);
                break;
            }
            // A further edit would take a remainder by a size of zero, so an emptied file goes to
            // the reader as it is.
            if (bytes.empty())
                break;
        }
        regFileKeys keys;
        std::wstring error;
        vxtest::LargestAllocation watch;
        // Either answer is acceptable, since some edits leave a valid file; what is checked is the
        // memory used and what each answer leaves behind.
        const BOOL read = regFileReader::parse(bytes, keys, error);
        EXPECT_LE(watch.largest(), allocationBound(bytes.size())) << "round " << round;
        if (read) {
            EXPECT_LE(heldSize(keys), bytes.size()) << "round " << round;
        } else {
            // A refusal must give a reason and leave the keys, empty before the call, still empty.
            EXPECT_FALSE(error.empty()) << "round " << round;
            EXPECT_TRUE(keys.empty());
        }
    }
}

} // namespace
