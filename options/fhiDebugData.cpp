#include "options/fhiDebugData.h"

#include "storage/readWriteSettings.h"

#include <wchar.h>

namespace {

using namespace fhiDebugField;
typedef settingField<_fhiDebugData> fieldRow;

// The orders, as lists of the rows (options/fhiDebugData.h).
// clang-format off

// Read: the path, then every switch, in this order.
const fieldRow kLoadOrder[] = {
    fhiDebugLogFileName, fhiDebugDoDisassembly, fhiDebugWriteDisassemblyToLog, fhiDebugShowDisassembly,
    fhiDebugCheckCalls, fhiDebugLogVMProtect, fhiDebugHeapValidate, fhiDebugChangedEpilogueOrder,
    fhiDebugDumpHookedMemoryAddresses, fhiDebugRetCodeBreakpoint, fhiDebugScanFail, fhiDebugEnableBreakpoints,
    fhiDebugTrackExceptions, fhiDebugFHI, fhiDebugTrackFHIInLogFile, fhiDebugValidateFHI};

// The standard group: the path, then the switches above the dialog's rule.
const fieldRow kStandardSaveOrder[] = {
    fhiDebugLogFileName, fhiDebugDoDisassembly, fhiDebugWriteDisassemblyToLog, fhiDebugShowDisassembly,
    fhiDebugTrackFHIInLogFile};

// The developer group: the switches below the rule.
const fieldRow kDeveloperSaveOrder[] = {
    fhiDebugCheckCalls, fhiDebugLogVMProtect, fhiDebugHeapValidate, fhiDebugChangedEpilogueOrder,
    fhiDebugDumpHookedMemoryAddresses, fhiDebugRetCodeBreakpoint, fhiDebugScanFail,
    fhiDebugEnableBreakpoints, fhiDebugTrackExceptions, fhiDebugFHI, fhiDebugValidateFHI};

// clang-format on

} // namespace

void _fhiDebugData::reset(const wchar_t* logFileName)
{
    // The whole buffer is stored, so it is cleared: the path is stored followed by NULs only.
    *this = _fhiDebugData{};
    if (logFileName != nullptr) {
        wcsncpy(fhiDebugLogFileName, logFileName, kFhiDebugPathChars - 1);
        fhiDebugLogFileName[kFhiDebugPathChars - 1] = L'\0';
    }
}

BOOL readFhiDebugData(_fhiDebugData& record, readWriteSettings* reader)
{
    if (reader == nullptr) {
        return FALSE;
    }
    return readFields(record, *reader, kLoadOrder) ? TRUE : FALSE;
}

BOOL writeFhiDebugData(const _fhiDebugData& record, const wchar_t* log, readWriteSettings* writer,
                       BOOL saveDeveloperOptions, BOOL saveStandardOptions)
{
    if (writer == nullptr) {
        return FALSE;
    }
    bool ok = true;
    if (saveStandardOptions) {
        ok = writeFields(record, log, *writer, kStandardSaveOrder) && ok;
    }
    if (saveDeveloperOptions) {
        ok = writeFields(record, log, *writer, kDeveloperSaveOrder) && ok;
    }
    return ok ? TRUE : FALSE;
}
