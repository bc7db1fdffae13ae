#include "optionBoxes/hookOptionsRoad.h"

#include "location/productFolders.h"
#include "optionBoxes/hookOptionBoxes.h"
#include "resources/resource.h"
#include "settings/MemoryData.h"
#include "storage/readWriteSettingsToRegistry.h"

#include <cwchar>

const wchar_t kRegistryErrorText[] = L"Error writing to registry, try again as administrator";
const wchar_t kRegistryErrorCaption[] = L"Registry Error";

namespace {

// The general settings value behind "Track DllMain hook", named by its box (the table holds
// each value name once).
const wchar_t* const kDllMainHookValueName = findHookOptionBoxById(IDC_TRACK_DLLMAIN_HOOK)->valueName;

// The user-interface log file path, copied (the cache holds at most 259 characters).
void userInterfaceLog(wchar_t (&log)[MAX_PATH])
{
    const wchar_t* path = getUserInterfaceLogFilePath(L"", kProductDisplayName, kUserInterfaceLogFileName);
    copyLogPath(log, MAX_PATH, path, path ? wcslen(path) : 0);
}

} // namespace

void copyLogPath(wchar_t* field, size_t fieldChars, const wchar_t* text, size_t length)
{
    if (!field || fieldChars == 0)
        return;
    if (!text || length > fieldChars - 1)
        length = text ? fieldChars - 1 : 0;
    for (size_t i = 0; i < fieldChars; ++i)
        field[i] = i < length ? text[i] : L'\0';
}

const wchar_t* defaultHookLogPath()
{
    return getProductFilePath(L"", kProductDisplayName, kDefaultHookLogFileName);
}

hookOptionRecords::hookOptionRecords() : debugDllMainHook(0)
{
    fhiDebugData.reset(nullptr);
    phdd.reset();
}

void readHookOptions(HKEY productKey, MemoryData& settings)
{
    readWriteSettingsToRegistry reader;
    reader.setKey(productKey);
    settings.readFhiDebugSettings(&reader);
    settings.readProfilerTracingSettings(reader);
    reader.readInt(kDllMainHookValueName, settings.debugDllMainHook);
}

// The reads of MemoryData's readFhiDebugSettings and readProfilerTracingSettings, on the records.
void readHookOptions(HKEY productKey, hookOptionRecords& records)
{
    readWriteSettingsToRegistry reader;
    reader.setKey(productKey);
    readFhiDebugData(records.fhiDebugData, &reader);
    readProfilerHookDebugData(records.phdd, reader);
    reader.readInt(kDllMainHookValueName, records.debugDllMainHook);
}

void hookOptionStatesFromSettings(const MemoryData& settings, UINT* states)
{
    for (const hookOptionBox& box : kHookOptionBoxes)
        states[hookOptionBoxIndex(box)] = box.field.of(settings) ? 1 : 0;
}

void hookOptionStatesFromSettings(const hookOptionRecords& records, UINT* states)
{
    for (const hookOptionBox& box : kHookOptionBoxes)
        states[hookOptionBoxIndex(box)] = box.field.of(records) ? 1 : 0;
}

const wchar_t* hookLogFileFromSettings(const MemoryData& settings)
{
    return settings.fhiDebugData.fhiDebugLogFileName;
}

const wchar_t* hookLogFileFromSettings(const hookOptionRecords& records)
{
    return records.fhiDebugData.fhiDebugLogFileName;
}

void copyHookOptionsToSettings(const UINT* states, const wchar_t* logText, size_t logLength, MemoryData& settings)
{
    _fhiDebugData& fhi = settings.fhiDebugData;
    _profilerHookDebugData& phi = settings.phdd;
    copyLogPath(fhi.fhiDebugLogFileName, kFhiDebugPathChars, logText, logLength);
    copyLogPath(phi.hookingLogFile, kHookDebugPathChars, logText, logLength);
    for (const hookOptionBox& box : kHookOptionBoxes)
        box.field.of(settings) = states[hookOptionBoxIndex(box)] ? 1 : 0;
    phi.doHeapValidate = fhi.fhiDebugValidateFHI;
}

void writeHookOptions(HKEY productKey, MemoryData& settings)
{
    readWriteSettingsToRegistry writer;
    writer.setKey(productKey);
    // Copy each path before the next call: the cache may be rebuilt on a later call.
    wchar_t log[MAX_PATH];
    userInterfaceLog(log);
    settings.writeFhiDebugSettings(log, &writer, TRUE, TRUE);
    userInterfaceLog(log);
    settings.writeProfilerTracingSettings(log, writer, TRUE, TRUE);
    writer.writeInt(log, kDllMainHookValueName, settings.debugDllMainHook);
}
