#include "options/fhiDebugData.h"

#include "storage/readWriteSettings.h"

#include <string.h>
#include <wchar.h>

namespace {

constexpr const wchar_t kPathValueName[] = L"fhiDebugLogFileName";

struct switchField {
    const wchar_t* valueName;
    int _fhiDebugData::*field;
};

// Read after the path, in this order.
const switchField kLoadOrder[] = {
    {L"fhiDebugDoDisassembly", &_fhiDebugData::fhiDebugDoDisassembly},
    {L"fhiDebugWriteDisassemblyToLog", &_fhiDebugData::fhiDebugWriteDisassemblyToLog},
    {L"fhiDebugShowDisassembly", &_fhiDebugData::fhiDebugShowDisassembly},
    {L"fhiDebugCheckCalls", &_fhiDebugData::fhiDebugCheckCalls},
    {L"fhiDebugLogVMProtect", &_fhiDebugData::fhiDebugLogVMProtect},
    {L"fhiDebugHeapValidate", &_fhiDebugData::fhiDebugHeapValidate},
    {L"fhiDebugChangedEpilogueOrder", &_fhiDebugData::fhiDebugChangedEpilogueOrder},
    {L"fhiDebugDumpHookedMemoryAddresses", &_fhiDebugData::fhiDebugDumpHookedMemoryAddresses},
    {L"fhiDebugRetCodeBreakpoint", &_fhiDebugData::fhiDebugRetCodeBreakpoint},
    {L"fhiDebugScanFail", &_fhiDebugData::fhiDebugScanFail},
    {L"fhiDebugEnableBreakpoints", &_fhiDebugData::fhiDebugEnableBreakpoints},
    {L"fhiDebugTrackExceptions", &_fhiDebugData::fhiDebugTrackExceptions},
    {L"fhiDebugFHI", &_fhiDebugData::fhiDebugFHI},
    {L"fhiDebugTrackFHIInLogFile", &_fhiDebugData::fhiDebugTrackFHIInLogFile},
    {L"fhiDebugValidateFHI", &_fhiDebugData::fhiDebugValidateFHI},
};

// The standard group: the path, then these switches.
const switchField kStandardSaveOrder[] = {
    {L"fhiDebugDoDisassembly", &_fhiDebugData::fhiDebugDoDisassembly},
    {L"fhiDebugWriteDisassemblyToLog", &_fhiDebugData::fhiDebugWriteDisassemblyToLog},
    {L"fhiDebugShowDisassembly", &_fhiDebugData::fhiDebugShowDisassembly},
    {L"fhiDebugTrackFHIInLogFile", &_fhiDebugData::fhiDebugTrackFHIInLogFile},
};

// The developer group.
const switchField kDeveloperSaveOrder[] = {
    {L"fhiDebugCheckCalls", &_fhiDebugData::fhiDebugCheckCalls},
    {L"fhiDebugLogVMProtect", &_fhiDebugData::fhiDebugLogVMProtect},
    {L"fhiDebugHeapValidate", &_fhiDebugData::fhiDebugHeapValidate},
    {L"fhiDebugChangedEpilogueOrder", &_fhiDebugData::fhiDebugChangedEpilogueOrder},
    {L"fhiDebugDumpHookedMemoryAddresses", &_fhiDebugData::fhiDebugDumpHookedMemoryAddresses},
    {L"fhiDebugRetCodeBreakpoint", &_fhiDebugData::fhiDebugRetCodeBreakpoint},
    {L"fhiDebugScanFail", &_fhiDebugData::fhiDebugScanFail},
    {L"fhiDebugEnableBreakpoints", &_fhiDebugData::fhiDebugEnableBreakpoints},
    {L"fhiDebugTrackExceptions", &_fhiDebugData::fhiDebugTrackExceptions},
    {L"fhiDebugFHI", &_fhiDebugData::fhiDebugFHI},
    {L"fhiDebugValidateFHI", &_fhiDebugData::fhiDebugValidateFHI},
};

} // namespace

void _fhiDebugData::reset(const wchar_t* logFileName)
{
    // The whole buffer is stored, so it is cleared: the path is stored followed by NULs only.
    memset(fhiDebugLogFileName, 0, sizeof fhiDebugLogFileName);
    if (logFileName != nullptr) {
        wcsncpy(fhiDebugLogFileName, logFileName, kFhiDebugPathChars - 1);
        fhiDebugLogFileName[kFhiDebugPathChars - 1] = L'\0';
    }
    for (const auto& entry : kLoadOrder) {
        this->*entry.field = 0;
    }
}

BOOL readFhiDebugData(_fhiDebugData& record, readWriteSettings* reader)
{
    if (reader == nullptr) {
        return FALSE;
    }
    bool ok = reader->readWCharBuffer(kPathValueName, record.fhiDebugLogFileName, kFhiDebugPathChars);
    for (const auto& entry : kLoadOrder) {
        ok = reader->readInt(entry.valueName, record.*entry.field) && ok;
    }
    return ok ? TRUE : FALSE;
}

BOOL writeFhiDebugData(const _fhiDebugData& record, const wchar_t* log, readWriteSettings* writer,
                       BOOL saveDeveloperOptions, BOOL saveStandardOptions)
{
    if (writer == nullptr) {
        return FALSE;
    }
    bool ok = true;
    if (saveStandardOptions) {
        ok = writer->writeWCharBuffer(log, kPathValueName, record.fhiDebugLogFileName, kFhiDebugPathChars) && ok;
        for (const auto& entry : kStandardSaveOrder) {
            ok = writer->writeInt(log, entry.valueName, record.*entry.field) && ok;
        }
    }
    if (saveDeveloperOptions) {
        for (const auto& entry : kDeveloperSaveOrder) {
            ok = writer->writeInt(log, entry.valueName, record.*entry.field) && ok;
        }
    }
    return ok ? TRUE : FALSE;
}
