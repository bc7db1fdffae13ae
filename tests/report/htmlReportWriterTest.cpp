#include "report/htmlReportWriter.h"

#include "report/reportEncoding.h"

#include "reportArchiveBytes.h"

#include <gtest/gtest.h>

#include <string>

using reporttest::storedBytes;

namespace {

// The UTF-16 little-endian bytes of a text of ASCII characters.
std::string utf16LittleEndian(const std::string& text)
{
    std::string bytes;
    for (char c : text) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

} // namespace

TEST(htmlReportWriter, TwoTableRowsByteForByte)
{
    const std::string bytes = storedBytes([](CArchive& ar) {
        writeHtmlTableRow(ar, reportEncodingNarrow, L"main.cpp", L"1234", L"37.50%", 37.5, 0, L"\r\n");
        writeHtmlTableRow(ar, reportEncodingNarrow, L"helper.cpp", L"0", L"", 0.0, 1, L"\r\n");
    });
    EXPECT_EQ(bytes,
              "<TR id=\"row1\"><TD align=\"left\">main.cpp</TD><TD>1234</TD><TD width=\"100\"><dl><dd>"
              "<div style=\"width:37.50;\"><strong>&nbsp;</strong></div></dd></dl></TD><TD>37.50%</TD></TR>\r\n"
              "<TR id=\"row2\"><TD align=\"left\">helper.cpp</TD><TD>0</TD><TD></TD><TD></TD></TR>\r\n");
}

TEST(htmlReportWriter, RowIdAndBarWidthOfARow)
{
    struct row {
        BYTE alternate;
        double percent;
        const char* id;
        const char* width;
    };
    const row rows[] = {
        {0, 0.0, "row1", "0.00"},
        {1, 5.0, "row2", "5.00"},
        {2, 100.0, "row1", "100.00"},   // only bit 0 counts
        {3, 99.999, "row2", "100.00"},  // rounded to two places
        {0xFF, 12.25, "row2", "12.25"},
        {0xFE, -1.5, "row1", "-1.50"},
    };
    for (const row& r : rows) {
        const std::string bytes = storedBytes(
            [&](CArchive& ar) { writeHtmlTableRow(ar, reportEncodingNarrow, L"n", L"v", L"b", r.percent, r.alternate, L""); });
        EXPECT_EQ(bytes, std::string("<TR id=\"") + r.id +
                             "\"><TD align=\"left\">n</TD><TD>v</TD><TD width=\"100\"><dl><dd><div style=\"width:" +
                             r.width + ";\"><strong>&nbsp;</strong></div></dd></dl></TD><TD>b</TD></TR>")
            << r.width;
    }
}

// The row goes through the text writer: in UTF-16 it is the same text, two bytes a character.
TEST(htmlReportWriter, ARowInUtf16)
{
    const std::string narrow = storedBytes(
        [](CArchive& ar) { writeHtmlTableRow(ar, reportEncodingNarrow, L"f", L"2", L"50%", 50.0, 1, L"\n"); });
    const std::string wide = storedBytes(
        [](CArchive& ar) { writeHtmlTableRow(ar, reportEncodingUtf16LittleEndian, L"f", L"2", L"50%", 50.0, 1, L"\n"); });
    EXPECT_EQ(wide, utf16LittleEndian(narrow));
    EXPECT_NE(narrow.find("width:50.00;"), std::string::npos);
}

TEST(htmlReportWriter, ElementLines)
{
    struct row {
        DWORD indent;
        const wchar_t* tag;
        const wchar_t* value;
        const wchar_t* lineEnd;
        const char* bytes;
    };
    const row rows[] = {
        {2, L"h2", L"Summary", L"\r\n", "  <h2>Summary</h2>\r\n"},
        {0, L"p", L"", L"", "<p></p>"},
        {8, L"title", L"a &amp; b", L"\n", "        <title>a &amp; b</title>\n"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(storedBytes([&](CArchive& ar) {
                      writeElementLine(ar, reportEncodingNarrow, r.indent, r.tag, r.value, r.lineEnd);
                  }),
                  r.bytes);
    }
    EXPECT_EQ(storedBytes([](CArchive& ar) { writeElementLine(ar, reportEncodingUtf16LittleEndian, 1, L"b", L"x", L"\n"); }),
              utf16LittleEndian(" <b>x</b>\n"));
}

TEST(htmlReportWriter, WritingIntoALoadingArchiveRaisesReadOnly)
{
    EXPECT_EQ(reporttest::archiveExceptionCause(
                  "", CArchive::load,
                  [](CArchive& ar) { writeHtmlTableRow(ar, reportEncodingNarrow, L"n", L"v", L"", 1.0, 0, L"\r\n"); }),
              CArchiveException::readOnly);
    EXPECT_EQ(reporttest::archiveExceptionCause(
                  "", CArchive::load,
                  [](CArchive& ar) { writeElementLine(ar, reportEncodingNarrow, 0, L"p", L"x", L"\r\n"); }),
              CArchiveException::readOnly);
}
