#include "options/profilerHookDebugData.h"

#include "storage/readWriteSettings.h"

#include <string.h>
#include <wchar.h>

namespace {

using namespace profilerHookDebugField;
typedef settingField<_profilerHookDebugData> fieldRow;

// The orders, as lists of the rows (options/profilerHookDebugData.h).
// clang-format off

// Read: the path, then every switch, in this order.
const fieldRow kLoadOrder[] = {
    hookingLogFile, disassembleLineHooking, trackFunctionCallsEntryExit, trackFunctionCallsExtra,
    trackFunctionCallParentList, trackFunctionHooking, trackFileLineHooks, doHeapValidate, trackMemoryMappedFiles,
    trackDotNetProfiler, hideSymbolNames, hideFilenames};

// The standard group: the path, then the switches above the dialog's rule.
const fieldRow kStandardSaveOrder[] = {
    hookingLogFile, disassembleLineHooking, trackFunctionCallsEntryExit, trackFunctionCallsExtra,
    trackFunctionCallParentList, trackFunctionHooking, trackFileLineHooks, hideSymbolNames, hideFilenames,
    trackDotNetProfiler};

// The developer group.
const fieldRow kDeveloperSaveOrder[] = {doHeapValidate, trackMemoryMappedFiles};

// clang-format on

// The switches that count as tracing.
int _profilerHookDebugData::*const kTracingSwitches[] = {
    &_profilerHookDebugData::trackFunctionCallsEntryExit, &_profilerHookDebugData::trackFunctionCallsExtra,
    &_profilerHookDebugData::trackFunctionCallParentList, &_profilerHookDebugData::trackFunctionHooking,
    &_profilerHookDebugData::trackFileLineHooks,          &_profilerHookDebugData::trackMemoryMappedFiles,
    &_profilerHookDebugData::trackDotNetProfiler,
};

// All eleven switches, in field order.
int _profilerHookDebugData::*const kAllSwitches[] = {
    &_profilerHookDebugData::disassembleLineHooking,  &_profilerHookDebugData::trackFunctionCallsEntryExit,
    &_profilerHookDebugData::trackFunctionCallsExtra, &_profilerHookDebugData::trackFunctionCallParentList,
    &_profilerHookDebugData::trackFunctionHooking,    &_profilerHookDebugData::trackFileLineHooks,
    &_profilerHookDebugData::doHeapValidate,          &_profilerHookDebugData::hideSymbolNames,
    &_profilerHookDebugData::hideFilenames,           &_profilerHookDebugData::trackMemoryMappedFiles,
    &_profilerHookDebugData::trackDotNetProfiler,
};

} // namespace

void _profilerHookDebugData::reset()
{
    // The whole buffer is stored, so it is cleared: an empty path is stored as NULs only.
    memset(hookingLogFile, 0, sizeof hookingLogFile);
    for (auto field : kAllSwitches) {
        this->*field = 0;
    }
}

_profilerHookDebugData& _profilerHookDebugData::operator=(const _profilerHookDebugData& other)
{
    if (this != &other) {
        const size_t length = wcsnlen(other.hookingLogFile, kHookDebugPathChars - 1);
        memcpy(hookingLogFile, other.hookingLogFile, length * sizeof(wchar_t));
        hookingLogFile[length] = L'\0';
        for (auto field : kAllSwitches) {
            this->*field = other.*field;
        }
    }
    return *this;
}

BOOL _profilerHookDebugData::isTracingOn() const
{
    for (auto field : kTracingSwitches) {
        if (this->*field != 0) {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL readProfilerHookDebugData(_profilerHookDebugData& record, readWriteSettings& reader)
{
    return readFields(record, reader, kLoadOrder) ? TRUE : FALSE;
}

BOOL writeProfilerHookDebugData(const _profilerHookDebugData& record, const wchar_t* log, readWriteSettings& writer,
                                BOOL saveDeveloperOptions, BOOL saveStandardOptions)
{
    bool ok = true;
    if (saveStandardOptions) {
        ok = writeFields(record, log, writer, kStandardSaveOrder) && ok;
    }
    if (saveDeveloperOptions) {
        ok = writeFields(record, log, writer, kDeveloperSaveOrder) && ok;
    }
    return ok ? TRUE : FALSE;
}
