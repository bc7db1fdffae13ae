#include "report/reportEncoding.h"

#include "reportArchiveBytes.h"
#include "support/AllocationFailure.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

using reporttest::bytesOf;
using reporttest::storedBytes;

namespace {

struct markRow {
    DWORD encoding;
    std::string mark;
};

const markRow kMarks[] = {
    {0, ""},
    {1, bytesOf({0x00, 0x00, 0xFE, 0xFF})},
    {2, bytesOf({0xFF, 0xFE, 0x00, 0x00})},
    {3, bytesOf({0xFE, 0xFF})},
    {4, bytesOf({0xFF, 0xFE})},
    {5, bytesOf({0xEF, 0xBB, 0xBF})},
};

// Two pages, the second one inaccessible: bytes placed at the end of the first page cannot be
// read past without a crash.
class guardedBytes {
public:
    guardedBytes()
    {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        page_ = info.dwPageSize;
        base_ = static_cast<BYTE*>(VirtualAlloc(nullptr, 2 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        if (base_ != nullptr)
            VirtualProtect(base_ + page_, page_, PAGE_NOACCESS, &old);
    }
    ~guardedBytes()
    {
        if (base_ != nullptr)
            VirtualFree(base_, 0, MEM_RELEASE);
    }
    guardedBytes(const guardedBytes&) = delete;
    guardedBytes& operator=(const guardedBytes&) = delete;

    bool ready() const { return base_ != nullptr; }
    // The bytes, ending right before the inaccessible page.
    const BYTE* place(const std::string& bytes)
    {
        BYTE* start = base_ + page_ - bytes.size();
        std::memcpy(start, bytes.data(), bytes.size());
        return start;
    }

private:
    DWORD page_ = 0;
    BYTE* base_ = nullptr;
};

} // namespace

TEST(reportEncoding, EachEncodingHasItsByteOrderMark)
{
    for (const markRow& row : kMarks) {
        BYTE buffer[kMaxByteOrderMarkLength];
        std::memset(buffer, 0xCC, sizeof buffer);
        DWORD length = 99;
        EXPECT_TRUE(getByteOrderMark(row.encoding, buffer, &length)) << row.encoding;
        ASSERT_EQ(length, row.mark.size()) << row.encoding;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), length), row.mark) << row.encoding;
        EXPECT_EQ(storedBytes([&](CArchive& ar) { writeByteOrderMark(ar, row.encoding); }), row.mark) << row.encoding;
    }
}

TEST(reportEncoding, UnknownEncodingsAndNullArgumentsOfTheMarkGetter)
{
    for (DWORD unknown : {6u, 7u, 0x80000000u, 0xFFFFFFFFu}) {
        BYTE buffer[kMaxByteOrderMarkLength] = {0xCC, 0xCC, 0xCC, 0xCC};
        DWORD length = 99;
        EXPECT_FALSE(getByteOrderMark(unknown, buffer, &length)) << unknown;
        EXPECT_EQ(length, 0u) << unknown;
        EXPECT_EQ(buffer[0], 0xCC) << unknown;
        EXPECT_FALSE(getByteOrderMark(unknown, buffer, nullptr)) << unknown;
        EXPECT_FALSE(getByteOrderMark(unknown, nullptr, nullptr)) << unknown;
        EXPECT_EQ(storedBytes([&](CArchive& ar) { writeByteOrderMark(ar, unknown); }), "") << unknown;
    }
    // A known encoding with a null buffer or length: TRUE and nothing touched.
    for (const markRow& row : kMarks) {
        BYTE buffer[kMaxByteOrderMarkLength] = {0xCC, 0xCC, 0xCC, 0xCC};
        DWORD length = 99;
        EXPECT_TRUE(getByteOrderMark(row.encoding, nullptr, &length)) << row.encoding;
        EXPECT_EQ(length, 99u) << row.encoding;
        EXPECT_TRUE(getByteOrderMark(row.encoding, buffer, nullptr)) << row.encoding;
        EXPECT_EQ(buffer[0], 0xCC) << row.encoding;
    }
}

TEST(reportEncoding, DetectionLooksOnlyAtTheBytesWithinTheLength)
{
    struct row {
        const char* what;
        std::string bytes; // exactly `length` bytes: nothing follows them
        DWORD encoding;
        size_t textOffset;
    };
    const row rows[] = {
        {"UTF-32 big-endian", bytesOf({0x00, 0x00, 0xFE, 0xFF, 0x00}), 1, 4},
        {"UTF-32 big-endian mark alone", bytesOf({0x00, 0x00, 0xFE, 0xFF}), 1, 4},
        {"UTF-8", bytesOf({0xEF, 0xBB, 0xBF, 'a'}), 5, 3},
        {"UTF-8 mark alone", bytesOf({0xEF, 0xBB, 0xBF}), 5, 3},
        {"UTF-16 big-endian", bytesOf({0xFE, 0xFF, 0x00, 'a'}), 3, 2},
        {"UTF-16 big-endian mark alone", bytesOf({0xFE, 0xFF}), 3, 2},
        {"UTF-16 little-endian", bytesOf({0xFF, 0xFE, 'a', 0x00}), 4, 2},
        {"UTF-16 little-endian, one byte after the mark", bytesOf({0xFF, 0xFE, 'a'}), 4, 2},
        {"UTF-32 little-endian", bytesOf({0xFF, 0xFE, 0x00, 0x00, 'a'}), 2, 4},
        {"UTF-32 little-endian mark alone", bytesOf({0xFF, 0xFE, 0x00, 0x00}), 2, 4},
        // FF FE 00 and a non-zero byte: neither UTF-16 (its third byte is 0) nor UTF-32.
        {"FF FE 00 01", bytesOf({0xFF, 0xFE, 0x00, 0x01}), 0, 0},
        // Marks that do not fit count as absent.
        {"FF FE and nothing after it", bytesOf({0xFF, 0xFE}), 0, 0},
        {"FF FE 00 and nothing after it", bytesOf({0xFF, 0xFE, 0x00}), 0, 0},
        {"00 00 FE", bytesOf({0x00, 0x00, 0xFE}), 0, 0},
        {"EF BB", bytesOf({0xEF, 0xBB}), 0, 0},
        {"FE", bytesOf({0xFE}), 0, 0},
        {"FF", bytesOf({0xFF}), 0, 0},
        {"empty", "", 0, 0},
        // No mark.
        {"plain text", "<html>", 0, 0},
        {"00 00 FF FE", bytesOf({0x00, 0x00, 0xFF, 0xFE}), 0, 0},
        {"EF BB BE", bytesOf({0xEF, 0xBB, 0xBE}), 0, 0},
    };
    guardedBytes memory;
    ASSERT_TRUE(memory.ready());
    for (const row& r : rows) {
        const BYTE* data = memory.place(r.bytes);
        const BYTE* start = nullptr;
        EXPECT_EQ(detectEncoding(data, static_cast<DWORD>(r.bytes.size()), &start), r.encoding) << r.what;
        EXPECT_EQ(start, data + r.textOffset) << r.what;
        // Without a place for the text's start the answer is the same.
        EXPECT_EQ(detectEncoding(data, static_cast<DWORD>(r.bytes.size()), nullptr), r.encoding) << r.what;
    }
    // A length shorter than the bytes hides the rest of a mark.
    const BYTE utf8[] = {0xEF, 0xBB, 0xBF, 'a'};
    const BYTE* start = nullptr;
    EXPECT_EQ(detectEncoding(utf8, 2, &start), 0u);
    EXPECT_EQ(start, utf8);
}

TEST(reportEncoding, DetectionWithNullDataOrANullStart)
{
    const BYTE* start = reinterpret_cast<const BYTE*>("x");
    EXPECT_EQ(detectEncoding(nullptr, 4, &start), 0u);
    EXPECT_EQ(start, nullptr);
    EXPECT_EQ(detectEncoding(nullptr, 0, nullptr), 0u);
    const BYTE utf16[] = {0xFF, 0xFE, 'a', 0x00};
    EXPECT_EQ(detectEncoding(utf16, sizeof utf16, nullptr), 4u);
}

// Random first bytes, mostly made of the marks' bytes: never a read past the length, and the
// answer is always a mark that the bytes begin with.
TEST(reportEncoding, DetectionOfRandomBytesNeverReadsPastThem)
{
    const BYTE markBytes[] = {0x00, 0x00, 0xFE, 0xFF, 0xEF, 0xBB, 0xBF, 0x01, 'a'};
    std::mt19937 random(4711);
    guardedBytes memory;
    ASSERT_TRUE(memory.ready());
    for (int round = 0; round < 20000; ++round) {
        std::string bytes(random() % 7, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(random() % 4 == 0 ? random() & 0xFF : markBytes[random() % sizeof markBytes]);
        const BYTE* data = memory.place(bytes);
        const BYTE* start = nullptr;
        const DWORD encoding = detectEncoding(data, static_cast<DWORD>(bytes.size()), &start);
        ASSERT_LE(encoding, 5u);
        const std::string& mark = kMarks[encoding].mark;
        ASSERT_EQ(start, data + mark.size()) << round;
        EXPECT_EQ(bytes.compare(0, mark.size(), mark), 0) << round;
    }
}

// The same text in every encoding, against the bytes each must give: "A", e acute (0xE9),
// L with stroke (0x141), a character outside the basic plane (U+1F600, the pair D83D DE00)
// and a space.
TEST(reportEncoding, TextBytesOfEachEncoding)
{
    const wchar_t* const text = L"A\u00E9\u0141\xD83D\xDE00 ";
    struct row {
        DWORD encoding;
        std::string bytes;
    };
    const row rows[] = {
        // Narrow and UTF-8: the low byte of each code unit, one byte per unit.
        {0, bytesOf({0x41, 0xE9, 0x41, 0x3D, 0x00, 0x20})},
        {5, bytesOf({0x41, 0xE9, 0x41, 0x3D, 0x00, 0x20})},
        {4, bytesOf({0x41, 0x00, 0xE9, 0x00, 0x41, 0x01, 0x3D, 0xD8, 0x00, 0xDE, 0x20, 0x00})},
        {3, bytesOf({0x00, 0x41, 0x00, 0xE9, 0x01, 0x41, 0xD8, 0x3D, 0xDE, 0x00, 0x00, 0x20})},
        {2, bytesOf({0x41, 0x00, 0x00, 0x00, 0xE9, 0x00, 0x00, 0x00, 0x41, 0x01, 0x00, 0x00,
                     0x00, 0xF6, 0x01, 0x00, 0x20, 0x00, 0x00, 0x00})},
        {1, bytesOf({0x00, 0x00, 0x00, 0x41, 0x00, 0x00, 0x00, 0xE9, 0x00, 0x00, 0x01, 0x41,
                     0x00, 0x01, 0xF6, 0x00, 0x00, 0x00, 0x00, 0x20})},
        {6, ""},
        {0xFFFFFFFF, ""},
    };
    for (const row& r : rows) {
        EXPECT_EQ(storedBytes([&](CArchive& ar) { writeText(ar, r.encoding, text); }), r.bytes) << r.encoding;
        EXPECT_EQ(storedBytes([&](CArchive& ar) { writeText(ar, r.encoding, nullptr); }), "") << r.encoding;
        EXPECT_EQ(storedBytes([&](CArchive& ar) { writeText(ar, r.encoding, L""); }), "") << r.encoding;
    }
}

// Surrogates without their partner are written as their own values in UTF-32.
TEST(reportEncoding, LoneSurrogatesInUtf32)
{
    const wchar_t* const text = L"\xDE00\xD83D";
    EXPECT_EQ(storedBytes([&](CArchive& ar) { writeText(ar, 2, text); }),
              bytesOf({0x00, 0xDE, 0x00, 0x00, 0x3D, 0xD8, 0x00, 0x00}));
    EXPECT_EQ(storedBytes([&](CArchive& ar) { writeText(ar, 1, text); }),
              bytesOf({0x00, 0x00, 0xDE, 0x00, 0x00, 0x00, 0xD8, 0x3D}));
}

// A text longer than any buffer of the writer arrives whole and in order.
TEST(reportEncoding, ALongTextIsWrittenWhole)
{
    std::wstring text;
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        const wchar_t unit = static_cast<wchar_t>(0x20 + i % 0x3000);
        text += unit;
        expected += static_cast<char>(unit >> 8);
        expected += static_cast<char>(unit & 0xFF);
    }
    EXPECT_EQ(storedBytes([&](CArchive& ar) { writeText(ar, 3, text.c_str()); }), expected);
}

TEST(reportEncoding, AMarkAndATextAreDetectedBack)
{
    for (DWORD encoding = 1; encoding <= 5; ++encoding) {
        const std::string bytes = storedBytes([&](CArchive& ar) {
            writeByteOrderMark(ar, encoding);
            writeText(ar, encoding, L"a");
        });
        const BYTE* start = nullptr;
        EXPECT_EQ(detectEncoding(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()), &start),
                  encoding);
        EXPECT_EQ(start, reinterpret_cast<const BYTE*>(bytes.data()) + kMarks[encoding].mark.size()) << encoding;
    }
}

TEST(reportEncoding, WritingIntoALoadingArchiveRaisesReadOnly)
{
    EXPECT_EQ(reporttest::archiveExceptionCause("abc", CArchive::load, [](CArchive& ar) { writeText(ar, 4, L"x"); }),
              CArchiveException::readOnly);
    EXPECT_EQ(reporttest::archiveExceptionCause("abc", CArchive::load,
                                                [](CArchive& ar) { writeByteOrderMark(ar, 5); }),
              CArchiveException::readOnly);
    // Nothing to write, nothing raised.
    EXPECT_EQ(reporttest::archiveExceptionCause("abc", CArchive::load, [](CArchive& ar) { writeText(ar, 4, L""); }),
              CArchiveException::none);
}

TEST(reportEncoding, TheRemainingTextIsEveryByteLeftAsOneCharacter)
{
    std::string bytes;
    for (int value = 0; value < 256; ++value)
        bytes += static_cast<char>(value);
    bytes += bytes; // longer than one read
    bytes += std::string(5000, 'z');
    struct row {
        const char* what;
        std::string file;
        size_t readFirst; // bytes taken with >> before
    };
    const row rows[] = {
        {"every byte value", bytes, 0},
        {"after the first bytes", bytes, 3},
        {"everything read before", "abc", 3},
        {"an empty file", "", 0},
    };
    for (const row& r : rows) {
        CString text(L"left over");
        EXPECT_EQ(reporttest::archiveExceptionCause(r.file, CArchive::load,
                                                    [&](CArchive& ar) {
                                                        for (size_t i = 0; i < r.readFirst; ++i) {
                                                            BYTE skipped;
                                                            ar >> skipped;
                                                        }
                                                        readRemainingText(ar, text);
                                                    }),
                  CArchiveException::none)
            << r.what;
        const std::string rest = r.file.substr(r.readFirst);
        ASSERT_EQ(static_cast<size_t>(text.GetLength()), rest.size()) << r.what;
        for (size_t i = 0; i < rest.size(); ++i)
            ASSERT_EQ(text.GetAt(static_cast<int>(i)), static_cast<wchar_t>(static_cast<BYTE>(rest[i]))) << r.what << i;
    }
}

TEST(reportEncoding, ReadingTheRestOfAStoringArchiveRaisesWriteOnly)
{
    CString text;
    EXPECT_EQ(reporttest::archiveExceptionCause("", CArchive::store, [&](CArchive& ar) { readRemainingText(ar, text); }),
              CArchiveException::writeOnly);
}

// Out of memory while the text grows: no exception, and the text is a beginning of the bytes.
TEST(reportEncoding, OutOfMemoryWhileReadingKeepsABeginningOfTheText)
{
    const std::string bytes(3000, 'q');
    vxtest::untilNoAllocationFails([&](unsigned int n) {
        vxtest::FailingAllocation failing(n);
        CString text;
        bool fired = false;
        EXPECT_EQ(reporttest::archiveExceptionCause(bytes, CArchive::load,
                                                    [&](CArchive& ar) {
                                                        failing.run([&] {
                                                            readRemainingText(ar, text);
                                                            return true;
                                                        });
                                                        fired = failing.fired();
                                                    }),
                  CArchiveException::none);
        EXPECT_FALSE(failing.escaped()) << n;
        EXPECT_LE(static_cast<size_t>(text.GetLength()), bytes.size()) << n;
        EXPECT_EQ(std::wstring(text.GetString(), static_cast<size_t>(text.GetLength())),
                  std::wstring(static_cast<size_t>(text.GetLength()), L'q'))
            << n;
        if (!fired) {
            EXPECT_EQ(static_cast<size_t>(text.GetLength()), bytes.size()) << n;
        }
        return fired;
    });
}
