// MemoryData: the single-value registry writers (the update dates, the service application's
// name), through the settings object's two-phase write.
#include "settings/MemoryData.h"

#include "diagnostics/stubSingleLock.h"
#include "location/productRegistryKey.h"

void MemoryData::saveSettingsUpdateDate(const wchar_t* log, BOOL functions, BOOL lines)
{
    stubSingleLock lock(&settingsLock, TRUE);
    SYSTEMTIME local = {};
    GetLocalTime(&local);
    FILETIME localTime = {};
    FILETIME now = {};
    SystemTimeToFileTime(&local, &localTime);
    LocalFileTimeToFileTime(&localTime, &now);
    if (functions)
        settingsUpdateDateFunctions = now;
    if (lines)
        settingsUpdateDateLines = now;
    auto write = [&](const wchar_t* writeLog, readWriteSettings& writer) {
        bool ok = true;
        if (functions) {
            const FILETIME& date = settingsUpdateDateFunctions;
            ok = writer.writeDword(writeLog, L"settingsUpdateDateLowFunctions", date.dwLowDateTime) && ok;
            ok = writer.writeDword(writeLog, L"settingsUpdateDateHighFunctions", date.dwHighDateTime) && ok;
        }
        if (lines) {
            const FILETIME& date = settingsUpdateDateLines;
            ok = writer.writeDword(writeLog, L"settingsUpdateDateLowLines", date.dwLowDateTime) && ok;
            ok = writer.writeDword(writeLog, L"settingsUpdateDateHighLines", date.dwHighDateTime) && ok;
        }
        return ok;
    };
    writeValuesWithDefaultProfileCopy(kSoftwareKeyName, kMakerKeyName, kProductKeyName, kDefaultHiveName, log, write);
}

BOOL MemoryData::saveServiceAppToRegistry(const wchar_t* log, int saveTarget)
{
    stubSingleLock lock(&settingsLock, TRUE, L"MemoryData::saveServiceAppToRegistry()");
    auto write = [&](const wchar_t* writeLog, readWriteSettings& writer) {
        return writer.writeStubString(writeLog, L"serviceApplicationName", serviceApplicationName);
    };
    return writeValuesToTarget(saveTarget, kSoftwareKeyName, kMakerKeyName, kProductKeyName, kDefaultHiveName, log,
                               write);
}
