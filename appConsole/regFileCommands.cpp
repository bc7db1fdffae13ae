/*
 * Runs the .reg export and import through regFile and turns the report that comes back into text
 * and an exit code. Counts of what was done go to `out`, while a failure goes through
 * reportFailure to `err`.
 */
#include "appConsole/regFileCommands.h"

#include "appConsole/consoleCommands.h"
#include "optionBoxes/hookOptionsRoad.h"
#include "regFile/regFile.h"

namespace {

// A failure's exit code, and what goes to standard error for it.
int reportFailure(const regFileReport& report, consoleOutput& err)
{
    // Tested first because this failure has a fixed text and an exit code of its own.
    if (report.failure == regFileFailure::keyUnavailable) {
        err.write(kRegistryErrorText);
        err.write(L"\r\n");
        if (!report.message.empty())
            err.write(report.message + L"\r\n");
        return exitRegistryError;
    }
    // The values come before the closing error line; for a failure that lists none, the loop
    // writes nothing.
    for (const std::wstring& line : report.notWritten)
        err.write(L"not written: " + line + L"\r\n");
    err.write(L"error: " +
              (report.message.empty() ? std::wstring(L"the .reg file could not be used.") : report.message) + L"\r\n");
    return report.failure == regFileFailure::valuesNotWritten ? exitValuesNotWritten : exitRegFileError;
}

// Gives "1 key" for one, and the plural for any other count, so zero reads "0 keys".
std::wstring counted(size_t count, const wchar_t* one, const wchar_t* many)
{
    return std::to_wstring(count) + L" " + (count == 1 ? one : many);
}

} // namespace

int exportProductKey(const std::wstring& file, consoleOutput& out, consoleOutput& err)
{
    regFileReport report;
    if (!regFile::exportKey(kProductRegistryPath, file.c_str(), report))
        return reportFailure(report, err);
    out.write(L"Exported " + std::wstring(kProductRegistryPath) + L" (" + counted(report.keys, L"key", L"keys") +
              L", " + counted(report.valuesWritten, L"value", L"values") + L") to " + file + L".\r\n");
    return exitDone;
}

int importProductKey(const std::wstring& file, consoleOutput& out, consoleOutput& err)
{
    regFileReport report;
    const BOOL done = regFile::importFile(kProductRegistryPath, file.c_str(), report);
    // An import that wrote only part of the values still gets its summary on `out`; reportFailure
    // then lists the rest on `err` and returns exitValuesNotWritten.
    if (done || report.failure == regFileFailure::valuesNotWritten) {
        out.write(L"Imported " + file + L" into " + kProductRegistryPath + L": " +
                  counted(report.valuesWritten, L"value", L"values") + L" written, " +
                  counted(report.valuesDeleted, L"value", L"values") + L" and " +
                  counted(report.keysDeleted, L"key", L"keys") + L" deleted.\r\n");
    }
    return done ? static_cast<int>(exitDone) : reportFailure(report, err);
}
