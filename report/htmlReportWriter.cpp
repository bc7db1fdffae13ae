#include "report/htmlReportWriter.h"

#include "report/reportEncoding.h"

#include <cwchar>

void writeHtmlTableRow(CArchive& ar, DWORD encoding, const CString& name, const CString& value, const CString& barText,
                       double percent, BYTE alternate, const CString& lineEnd)
{
    writeText(ar, encoding, (alternate & 1) != 0 ? L"<TR id=\"row2\">" : L"<TR id=\"row1\">");
    writeText(ar, encoding, L"<TD align=\"left\">");
    writeText(ar, encoding, name);
    writeText(ar, encoding, L"</TD>");
    writeText(ar, encoding, L"<TD>");
    writeText(ar, encoding, value);
    writeText(ar, encoding, L"</TD>");
    if (!barText.IsEmpty()) {
        // Room for the widest double printed in full.
        wchar_t width[400] = {};
        std::swprintf(width, sizeof width / sizeof width[0], L"%2.2f", percent);
        writeText(ar, encoding, L"<TD width=\"100\"><dl><dd><div style=\"width:");
        writeText(ar, encoding, width);
        writeText(ar, encoding, L";\"><strong>&nbsp;</strong></div></dd></dl>");
    } else {
        writeText(ar, encoding, L"<TD>");
    }
    writeText(ar, encoding, L"</TD>");
    writeText(ar, encoding, L"<TD>");
    writeText(ar, encoding, barText);
    writeText(ar, encoding, L"</TD>");
    writeText(ar, encoding, L"</TR>");
    writeText(ar, encoding, lineEnd);
}

void writeElementLine(CArchive& ar, DWORD encoding, DWORD indent, const CString& tag, const CString& value,
                      const CString& lineEnd)
{
    for (DWORD i = 0; i < indent; ++i)
        writeText(ar, encoding, L" ");
    writeText(ar, encoding, L"<");
    writeText(ar, encoding, tag);
    writeText(ar, encoding, L">");
    writeText(ar, encoding, value);
    writeText(ar, encoding, L"</");
    writeText(ar, encoding, tag);
    writeText(ar, encoding, L">");
    writeText(ar, encoding, lineEnd);
}
