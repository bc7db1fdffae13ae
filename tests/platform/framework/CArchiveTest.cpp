#include <gtest/gtest.h>

#include <string>

#include "platform/framework/CArchive.h"
#include "platform/framework/CFile.h"
#include "support/ArchiveScratchFile.h"

using vxtest::ArchiveScratchFile;

namespace {

std::string bytesOf(std::initializer_list<int> values)
{
    std::string result;
    for (int value : values) {
        result += static_cast<char>(value);
    }
    return result;
}

std::string utf16Bytes(const std::wstring& text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

// A text of the given length whose characters differ from each other (and are never 0).
std::wstring sampleText(size_t length)
{
    std::wstring text;
    for (size_t i = 0; i < length; ++i) {
        text += static_cast<wchar_t>(L'A' + (i % 26) + 0x100 * (i % 3));
    }
    return text;
}

// Stores one CString through a CFile and CArchive and returns the file's bytes.
std::string storedBytesOf(const ArchiveScratchFile& scratch, const CString& text)
{
    CFile file;
    EXPECT_TRUE(file.Open(scratch.path(), CFile::modeCreate | CFile::modeWrite));
    CArchive ar(&file, CArchive::store, 4096);
    ar << text;
    ar.Close();
    file.Close();
    return scratch.bytes();
}

// Loads one CString from the file.
CString loadString(const ArchiveScratchFile& scratch)
{
    CFile file;
    EXPECT_TRUE(file.Open(scratch.path(), CFile::modeRead | CFile::shareDenyNone));
    CArchive ar(&file, CArchive::load, 4096);
    CString text;
    ar >> text;
    return text;
}

// Runs the body on a loading archive over the bytes; the cause of the archive exception it raises,
// or -1 when none.
template <class Body> int causeWhenLoading(const ArchiveScratchFile& scratch, const std::string& content, Body body)
{
    EXPECT_TRUE(scratch.setBytes(content));
    CFile file;
    EXPECT_TRUE(file.Open(scratch.path(), CFile::modeRead | CFile::shareDenyNone));
    CArchive ar(&file, CArchive::load, 16);
    try {
        body(ar);
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return -1;
}

template <class Body> int causeWhenStoring(const ArchiveScratchFile& scratch, Body body)
{
    CFile file;
    EXPECT_TRUE(file.Open(scratch.path(), CFile::modeCreate | CFile::modeWrite));
    CArchive ar(&file, CArchive::store, 16);
    try {
        body(ar);
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return -1;
}

} // namespace

TEST(CArchiveCString, UnicodeFormHasMarkerLengthPrefixAndUnits)
{
    struct Case {
        size_t length;
        std::string prefix;
    } const cases[] = {
        {0, bytesOf({0xFF, 0xFE, 0xFF, 0x00})},                                         // empty: one length byte
        {1, bytesOf({0xFF, 0xFE, 0xFF, 0x01})},                                         // shortest text
        {254, bytesOf({0xFF, 0xFE, 0xFF, 0xFE})},                                       // longest BYTE length
        {255, bytesOf({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00})},                           // first WORD length
        {65534, bytesOf({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})}, // 0xFFFE: DWORD
        {65535, bytesOf({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})}, // 0xFFFF: DWORD
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        ArchiveScratchFile scratch;
        const std::wstring text = sampleText(c.length);
        EXPECT_EQ(c.prefix + utf16Bytes(text), storedBytesOf(scratch, CString(text.c_str())));
        EXPECT_EQ(text, loadString(scratch).str());
    }
}

TEST(CArchiveCString, NarrowFormIsReadAndWidened)
{
    struct Case {
        std::string bytes;
        std::wstring expected;
    } const cases[] = {
        {bytesOf({0x00}), L""},                                                         // empty narrow string
        {bytesOf({0x05}) + "hello", L"hello"},                                          // BYTE length
        {bytesOf({0xFF, 0x2C, 0x01}) + std::string(300, 'x'), std::wstring(300, L'x')}, // WORD length
        {bytesOf({0xFF, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00}) + "abc", L"abc"},          // DWORD length
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.size());
        ArchiveScratchFile scratch;
        ASSERT_TRUE(scratch.setBytes(c.bytes));
        EXPECT_EQ(c.expected, loadString(scratch).str());
    }
}

TEST(CArchiveCString, UnicodeStringWithMarkerAndWordLengthIsRead)
{
    // A Unicode length prefix that uses a WORD although it would fit a BYTE is still read.
    ArchiveScratchFile scratch;
    ASSERT_TRUE(scratch.setBytes(bytesOf({0xFF, 0xFE, 0xFF, 0xFF, 0x02, 0x00}) + utf16Bytes(L"ok")));
    EXPECT_EQ(std::wstring(L"ok"), loadString(scratch).str());
}

TEST(CArchiveCString, SeveralStringsAndNumbersRoundTripAcrossBufferBoundaries)
{
    ArchiveScratchFile scratch;
    const std::wstring texts[] = {L"", L"first", sampleText(300), L"x", sampleText(70000)};
    {
        CFile file;
        ASSERT_TRUE(file.Open(scratch.path(), CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&file, CArchive::store, 16); // small buffer: elements straddle it
        for (const std::wstring& text : texts) {
            ar << CString(text.c_str()) << static_cast<DWORD>(text.size());
        }
        ar << L"literal";
        ar.Close();
    }
    CFile file;
    ASSERT_TRUE(file.Open(scratch.path(), CFile::modeRead | CFile::shareDenyNone));
    CArchive ar(&file, CArchive::load, 16);
    for (const std::wstring& text : texts) {
        CString read;
        DWORD length = 0;
        ar >> read >> length;
        EXPECT_EQ(text, read.str());
        EXPECT_EQ(text.size(), length);
    }
    CString literal;
    ar >> literal;
    EXPECT_EQ(std::wstring(L"literal"), literal.str());
}

TEST(CArchiveElements, NumbersAreStoredLittleEndianWithTheirOwnWidth)
{
    ArchiveScratchFile scratch;
    {
        CFile file;
        ASSERT_TRUE(file.Open(scratch.path(), CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&file, CArchive::store);
        ar << static_cast<BYTE>(0x12) << static_cast<WORD>(0x3456) << static_cast<DWORD>(0x789ABCDE) << true
           << static_cast<ULONGLONG>(0x0102030405060708ULL) << -2 << static_cast<unsigned int>(7)
           << static_cast<wchar_t>(L'Z');
        // no Close: the destructor flushes
    }
    const std::string expected =
        bytesOf({0x12, 0x56, 0x34, 0xDE, 0xBC, 0x9A, 0x78, 0x01, 0x08, 0x07, 0x06, 0x05, 0x04,
                 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0x07, 0x00, 0x00, 0x00, 0x5A, 0x00});
    ASSERT_EQ(expected, scratch.bytes());

    CFile file;
    ASSERT_TRUE(file.Open(scratch.path(), CFile::modeRead | CFile::shareDenyNone));
    CArchive ar(&file, CArchive::load);
    BYTE b = 0;
    WORD w = 0;
    DWORD d = 0;
    bool flag = false;
    ULONGLONG q = 0;
    int i = 0;
    unsigned int u = 0;
    wchar_t c = 0;
    ar >> b >> w >> d >> flag >> q >> i >> u >> c;
    EXPECT_EQ(0x12, b);
    EXPECT_EQ(0x3456, w);
    EXPECT_EQ(0x789ABCDEu, d);
    EXPECT_TRUE(flag);
    EXPECT_EQ(0x0102030405060708ULL, q);
    EXPECT_EQ(-2, i);
    EXPECT_EQ(7u, u);
    EXPECT_EQ(L'Z', c);
}

TEST(CArchiveElements, CountFormGrowsAtTheWordAndDwordLimits)
{
    struct Case {
        DWORD_PTR count;
        std::string bytes;
    } const cases[] = {
        {0, bytesOf({0x00, 0x00})},
        {0xFFFE, bytesOf({0xFE, 0xFF})},                         // largest WORD count
        {0xFFFF, bytesOf({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})}, // WORD marker, DWORD
        {0x100000000ULL, bytesOf({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
                                  0x00})}, // DWORD marker, QWORD
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        ArchiveScratchFile scratch;
        {
            CFile file;
            ASSERT_TRUE(file.Open(scratch.path(), CFile::modeCreate | CFile::modeWrite));
            CArchive ar(&file, CArchive::store);
            ar.WriteCount(c.count);
            ar.Close();
        }
        EXPECT_EQ(c.bytes, scratch.bytes());
        CFile file;
        ASSERT_TRUE(file.Open(scratch.path(), CFile::modeRead));
        CArchive ar(&file, CArchive::load);
        EXPECT_EQ(c.count, ar.ReadCount());
    }
}

TEST(CArchiveErrors, ReadingPastTheEndRaisesEndOfFile)
{
    ArchiveScratchFile scratch;
    EXPECT_EQ(CArchiveException::endOfFile, causeWhenLoading(scratch, "",
                                                             [](CArchive& ar) {
                                                                 BYTE b;
                                                                 ar >> b;
                                                             }))
        << "empty file";
    EXPECT_EQ(CArchiveException::endOfFile, causeWhenLoading(scratch, bytesOf({1, 2, 3}),
                                                             [](CArchive& ar) {
                                                                 DWORD d;
                                                                 ar >> d;
                                                             }))
        << "DWORD from three bytes";
    EXPECT_EQ(CArchiveException::endOfFile, causeWhenLoading(scratch, bytesOf({7, 0, 0, 0}),
                                                             [](CArchive& ar) {
                                                                 DWORD d;
                                                                 ar >> d >> d;
                                                             }))
        << "second DWORD";
    EXPECT_EQ(CArchiveException::endOfFile,
              causeWhenLoading(scratch, bytesOf({0xFF, 0xFE, 0xFF, 0x0A}) + utf16Bytes(L"abcd"),
                               [](CArchive& ar) {
                                   CString s;
                                   ar >> s;
                               }))
        << "string shorter than its length";
    EXPECT_EQ(CArchiveException::endOfFile,
              causeWhenLoading(scratch, bytesOf({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x7F}) + "ab",
                               [](CArchive& ar) {
                                   CString s;
                                   ar >> s;
                               }))
        << "damaged length of two thousand million characters";
    EXPECT_EQ(CArchiveException::endOfFile, causeWhenLoading(scratch, bytesOf({0xFF, 0xFE}),
                                                             [](CArchive& ar) {
                                                                 CString s;
                                                                 ar >> s;
                                                             }))
        << "string prefix cut off";
}

TEST(CArchiveErrors, RawReadAtTheEndReturnsFewerBytes)
{
    ArchiveScratchFile scratch;
    ASSERT_TRUE(scratch.setBytes("abc"));
    CFile file;
    ASSERT_TRUE(file.Open(scratch.path(), CFile::modeRead));
    CArchive ar(&file, CArchive::load);
    char buffer[8] = {};
    EXPECT_EQ(3u, ar.Read(buffer, sizeof buffer));
    EXPECT_EQ(std::string("abc"), std::string(buffer, 3));
    EXPECT_EQ(0u, ar.Read(buffer, sizeof buffer));
}

TEST(CArchiveErrors, LoadingFromAStoringArchiveRaisesWriteOnly)
{
    ArchiveScratchFile scratch;
    EXPECT_EQ(CArchiveException::writeOnly, causeWhenStoring(scratch, [](CArchive& ar) {
                  DWORD d;
                  ar >> d;
              }));
    EXPECT_EQ(CArchiveException::writeOnly, causeWhenStoring(scratch, [](CArchive& ar) {
                  CString s;
                  ar >> s;
              }));
    EXPECT_EQ(CArchiveException::writeOnly, causeWhenStoring(scratch, [](CArchive& ar) {
                  char buffer[4];
                  ar.Read(buffer, sizeof buffer);
              }));
}

TEST(CArchiveErrors, StoringIntoALoadingArchiveRaisesReadOnly)
{
    ArchiveScratchFile scratch;
    EXPECT_EQ(CArchiveException::readOnly,
              causeWhenLoading(scratch, "data", [](CArchive& ar) { ar << static_cast<DWORD>(1); }));
    EXPECT_EQ(CArchiveException::readOnly,
              causeWhenLoading(scratch, "data", [](CArchive& ar) { ar << CString(L"x"); }));
    EXPECT_EQ(CArchiveException::readOnly, causeWhenLoading(scratch, "data", [](CArchive& ar) { ar.Write("x", 1); }));
    EXPECT_EQ("data", scratch.bytes());
}

TEST(CArchiveErrors, UseAfterCloseRaisesGeneric)
{
    ArchiveScratchFile scratch;
    EXPECT_EQ(CArchiveException::generic, causeWhenStoring(scratch, [](CArchive& ar) {
                  ar.Close();
                  ar << static_cast<BYTE>(1);
              }));
}

TEST(CArchiveErrors, ExceptionCarriesTheFilePath)
{
    ArchiveScratchFile scratch;
    ASSERT_TRUE(scratch.setBytes(""));
    CFile file;
    ASSERT_TRUE(file.Open(scratch.path(), CFile::modeRead));
    CArchive ar(&file, CArchive::load);
    try {
        BYTE b;
        ar >> b;
        FAIL() << "no exception";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(std::wstring(scratch.path()), e.m_strFileName.str());
    }
}

TEST(CArchiveFlush, LoadingFlushGivesTheReadAheadBackToTheFile)
{
    ArchiveScratchFile scratch;
    ASSERT_TRUE(scratch.setBytes("abcdefgh"));
    CFile file;
    ASSERT_TRUE(file.Open(scratch.path(), CFile::modeRead));
    CArchive ar(&file, CArchive::load);
    char c = 0;
    ar >> c;
    EXPECT_FALSE(ar.IsBufferEmpty());
    ar.Flush();
    EXPECT_EQ(1u, file.GetPosition());
}

TEST(CFileOpen, MissingFileDoesNotOpenAndCreateTruncates)
{
    ArchiveScratchFile scratch;
    CFile file;
    EXPECT_FALSE(file.Open(scratch.path(), CFile::modeRead | CFile::shareDenyNone));
    EXPECT_FALSE(file.IsOpen());

    ASSERT_TRUE(scratch.setBytes("old content"));
    ASSERT_TRUE(file.Open(scratch.path(), CFile::modeCreate | CFile::modeWrite));
    EXPECT_EQ(0u, file.GetLength());
    EXPECT_TRUE(file.Write("new", 3));
    file.Close();
    EXPECT_EQ("new", scratch.bytes());

    ASSERT_TRUE(file.Open(scratch.path(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite));
    EXPECT_EQ(3u, file.GetLength());
    EXPECT_EQ(3u, file.SeekToEnd());
    EXPECT_TRUE(file.Write("er", 2));
    file.SeekToBegin();
    char buffer[8] = {};
    EXPECT_EQ(5u, file.Read(buffer, sizeof buffer));
    EXPECT_EQ(std::string("newer"), std::string(buffer, 5));
    EXPECT_EQ(std::wstring(scratch.path()), file.GetFilePath().str());
}

TEST(CFileOpen, ShareModesDecideWhoElseMayOpen)
{
    ArchiveScratchFile scratch;
    ASSERT_TRUE(scratch.setBytes("x"));
    {
        CFile reader;
        ASSERT_TRUE(reader.Open(scratch.path(), CFile::modeRead | CFile::shareDenyNone));
        CFile second;
        EXPECT_TRUE(second.Open(scratch.path(), CFile::modeRead | CFile::shareDenyNone));
    }
    CFile exclusive;
    ASSERT_TRUE(exclusive.Open(scratch.path(), CFile::modeCreate | CFile::modeWrite));
    CFile other;
    EXPECT_FALSE(other.Open(scratch.path(), CFile::modeRead | CFile::shareDenyNone));
}
