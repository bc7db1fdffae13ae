#include "appConsole/supportBundleReport.h"

#include "report/htmlEscape.h"
#include "report/htmlReportWriter.h"
#include "report/reportEncoding.h"
#include "report/reportStyleSheet.h"

#include "platform/framework/CArchive.h"
#include "platform/framework/CFile.h"

namespace {

const DWORD kEncoding = reportEncodingUtf16LittleEndian;

// A CFile that keeps what the archive writes in memory.
class memoryFile : public CFile {
public:
    BOOL Write(const void* buffer, UINT count) override
    {
        bytes.append(static_cast<const char*>(buffer), count);
        return TRUE;
    }
    BOOL Flush() override { return TRUE; }
    void Close() override {}
    std::string bytes;
};

class page {
public:
    page(CArchive& archive, const bundleRedaction& redaction) : ar_(archive), redaction_(redaction) {}

    // Markup as it is.
    void raw(const std::wstring& markup) { writeText(ar_, kEncoding, markup.c_str()); }
    // A text of the bundle: redacted, then escaped.
    CString text(const std::wstring& value) const
    {
        CString escaped(redaction_.text(value).c_str());
        escapeHtml(escaped);
        return escaped;
    }
    void element(const wchar_t* tag, const std::wstring& value, DWORD indent = 0)
    {
        writeElementLine(ar_, kEncoding, indent, tag, text(value), L"\r\n");
    }
    void heading(const wchar_t* id, const std::wstring& title)
    {
        raw(std::wstring(L"<div class=\"summaryBlock\" id=\"") + id + L"\">\r\n");
        element(L"h2", title);
    }
    void endSection() { raw(L"</div>\r\n"); }
    void tableStart(const std::vector<std::wstring>& headings)
    {
        raw(L"<table>\r\n<tr>");
        for (const std::wstring& heading : headings)
            raw(L"<th>" + std::wstring(text(heading).GetString()) + L"</th>");
        raw(L"</tr>\r\n");
    }
    void row(const factRow& fact, bool alternate)
    {
        raw(std::wstring(L"<tr id=\"") + (alternate ? L"row2" : L"row1") + L"\"" +
            (fact.marked ? L" class=\"marked\"" : L"") + L"><td align=\"left\">" + text(fact.name).GetString() +
            L"</td>");
        for (const std::wstring& cell : fact.cells)
            raw(L"<td align=\"left\">" + std::wstring(text(cell).GetString()) + L"</td>");
        raw(fact.marked ? L"<td>differs</td>" : L"<td></td>");
        raw(L"</tr>\r\n");
    }
    void table(const std::vector<std::wstring>& headings, const std::vector<factRow>& rows)
    {
        tableStart(headings);
        for (size_t i = 0; i < rows.size(); ++i)
            row(rows[i], i % 2 != 0);
        raw(L"</table>\r\n");
    }
    void barRow(const std::wstring& name, const std::wstring& value, const std::wstring& bar, double percent,
                size_t index)
    {
        writeHtmlTableRow(ar_, kEncoding, text(name), text(value), text(bar), percent, static_cast<BYTE>(index & 1),
                          L"\r\n");
    }

private:
    CArchive& ar_;
    const bundleRedaction& redaction_;
};

std::wstring styleSheet()
{
    std::wstring css;
    for (const char* c = getReportStyleSheet(); *c; ++c)
        css += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    return css;
}

void writePage(page& out, const bundleFacts& facts, const std::vector<collectorRecord>& collectors)
{
    out.raw(L"<!DOCTYPE html>\r\n<html>\r\n<head>\r\n");
    // Nothing of the page may load or run anything: the report is read on other machines.
    out.raw(
        L"<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\r\n");
    out.element(L"title", L"vxFunctionHookController support bundle " + facts.timeUtc);
    out.raw(L"<style>\r\n" + styleSheet() +
            L"tr.marked td { font-weight: bold; color: #a00000; }\r\n"
            L"#collectors td:nth-child(5) { white-space: nowrap; }\r\n"
            L"th { text-align: left; }\r\n</style>\r\n</head>\r\n<body>\r\n");

    out.raw(L"<div class=\"headerBlock\" id=\"program\">\r\n");
    out.element(L"h1", L"vxFunctionHookController support bundle");
    out.element(L"p", L"Program: vxFunctionHookControllerCli " + facts.programVersion);
    out.element(L"p", L"Collected: " + facts.timeUtc);
    out.element(L"p",
                L"Product key HKEY_CURRENT_USER\\Software\\Tarnwell\\Velotracex64: " +
                    std::wstring(facts.productKeyOpened ? L"opened" : L"not opened (" + facts.productKeyError + L")"));
    out.element(L"p", facts.redacted ? L"Redacted: user name, computer name, profile folder, host name and address "
                                       L"are replaced by placeholders."
                                     : L"Not redacted.");
    out.endSection();

    out.heading(L"collectors", L"Collectors");
    std::vector<factRow> rows;
    for (const collectorRecord& record : collectors) {
        factRow row;
        row.name = record.name;
        wchar_t seconds[32];
        swprintf(seconds, 32, L"%.3f s", record.seconds);
        row.cells = {collectorStatusName(record.status), record.error, record.note, seconds};
        row.marked = record.status == collectorStatus::failed;
        rows.push_back(row);
    }
    out.table({L"collector", L"status", L"error", L"note", L"time", L""}, rows);
    out.endSection();

    out.heading(L"hookOptions", L"Hook options");
    out.raw(L"<table>\r\n<tr><th>label</th><th>value name</th><th></th><th>state</th></tr>\r\n");
    for (size_t i = 0; i < kHookOptionBoxCount; ++i) {
        const hookOptionBox& box = kHookOptionBoxes[i];
        const bool on = facts.boxStates[i] != 0;
        out.barRow(box.label, box.valueName, on ? L"on" : L"off", on ? 100.0 : 0.0, i);
    }
    out.raw(L"</table>\r\n");
    out.endSection();

    out.heading(L"hookLog", L"Hook log file");
    out.element(L"p", L"Path: " + facts.hookLogPath);
    if (facts.hookLogPresent) {
        out.element(L"p", L"Size: " + std::to_wstring(facts.hookLogBytes) + L" bytes");
        out.element(L"p", L"Last written: " + facts.hookLogWritten);
        out.element(L"h3", L"Its last lines");
        out.raw(L"<pre class=\"markedupSourceBlock\">\r\n");
        for (const std::wstring& line : facts.hookLogLastLines)
            out.raw(std::wstring(out.text(line).GetString()) + L"\r\n");
        out.raw(L"</pre>\r\n");
    } else {
        out.element(L"p", L"Not read: " + facts.hookLogError);
    }
    out.endSection();

    out.heading(L"settings", L"Settings model (typed item description)");
    out.element(L"p", facts.settingsLoaded
                          ? L"Loaded from the product key; values that differ from the defaults are marked."
                          : L"The product key could not be read: these are the defaults.");
    out.table({L"item", L"type", L"value", L"default", L""}, facts.settingsItems);
    out.endSection();

    out.heading(L"productKeys", L"Product key under the three targets");
    std::vector<factRow> places;
    for (int target = 0; target < 3; ++target) {
        factRow row;
        row.name = facts.keyTitles[target];
        row.cells = {facts.keyPaths[target], facts.keyStates[target]};
        places.push_back(row);
    }
    out.table({L"target", L"key", L"state", L""}, places);
    out.table({L"value", facts.keyTitles[0], facts.keyTitles[1], facts.keyTitles[2], L""}, facts.keyValues);
    out.endSection();

    out.heading(L"windowsVersion", L"Windows version");
    out.table({L"record field", L"reported", L"actual", L""}, facts.windowsVersion);
    out.table({L"test (reported version)", L"answer", L""}, facts.windowsTests);
    out.endSection();

    out.heading(L"developmentTools", L"Visual Studio installations and the debug help library");
    if (!facts.toolsSearched) {
        out.element(L"p", L"Not searched.");
    } else {
        std::vector<factRow> found;
        for (const visualStudioRow& entry : facts.installations) {
            factRow row;
            row.name = entry.displayName;
            row.cells = {entry.version, entry.installFolder, entry.debugHelpFolder, entry.debugHelpVersion,
                         entry.supplier};
            found.push_back(row);
        }
        out.table(
            {L"installation", L"version", L"folder", L"debug help folder", L"debug help version", L"supplier", L""},
            found);
        out.element(L"p", L"Debug help library chosen: " +
                              (facts.chosenDebugHelpFolder.empty()
                                   ? std::wstring(L"none")
                                   : facts.chosenDebugHelpFolder + L" (" + facts.chosenDebugHelpDescription + L")"));
    }
    out.endSection();

    out.heading(L"settingsArchive", L"Settings archive file");
    out.element(L"p", L"Path: " + facts.archivePath);
    if (facts.archivePresent) {
        out.element(L"p", L"Size: " + std::to_wstring(facts.archiveBytes) + L" bytes");
        out.element(L"p", L"It " + facts.archiveLoad + L".");
        out.table({L"section", L"version", L""}, facts.archiveSections);
    } else {
        out.element(L"p", L"Not present.");
    }
    out.endSection();
    out.raw(L"</body>\r\n</html>\r\n");
}

} // namespace

std::string supportBundleReport(const bundleFacts& facts, const std::vector<collectorRecord>& collectors,
                                const bundleRedaction& redaction)
{
    memoryFile file;
    {
        CArchive archive(&file, CArchive::store, 65536);
        writeByteOrderMark(archive, kEncoding);
        page out(archive, redaction);
        writePage(out, facts, collectors);
        archive.Close();
    }
    return file.bytes;
}
