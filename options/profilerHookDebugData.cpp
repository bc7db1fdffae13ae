#include "options/profilerHookDebugData.h"

#include "storage/readWriteSettings.h"

#include <string.h>
#include <wchar.h>

namespace {

constexpr const wchar_t kPathValueName[] = L"phiBreakpointLogFile";

struct switchField {
    const wchar_t* valueName;
    int _profilerHookDebugData::*field;
};

// Read after the path, in this order.
const switchField kLoadOrder[] = {
    {L"phiDisassembleLineHooking", &_profilerHookDebugData::disassembleLineHooking},
    {L"phiTrackFunctionCallsEntryExit", &_profilerHookDebugData::trackFunctionCallsEntryExit},
    {L"phiTrackFunctionCallsExtra", &_profilerHookDebugData::trackFunctionCallsExtra},
    {L"phiTrackFunctionCallParentList", &_profilerHookDebugData::trackFunctionCallParentList},
    {L"phiTrackFunctionHooking", &_profilerHookDebugData::trackFunctionHooking},
    {L"phiTrackFileLineHooks", &_profilerHookDebugData::trackFileLineHooks},
    {L"phiDoHeapValidate", &_profilerHookDebugData::doHeapValidate},
    {L"phiTrackMemoryMappedFiles", &_profilerHookDebugData::trackMemoryMappedFiles},
    {L"phiTrackDotNetProfiler", &_profilerHookDebugData::trackDotNetProfiler},
    {L"phiHideSymbolNames", &_profilerHookDebugData::hideSymbolNames},
    {L"phiHideFilenames", &_profilerHookDebugData::hideFilenames},
};

// The standard group: the path, then these switches.
const switchField kStandardSaveOrder[] = {
    {L"phiDisassembleLineHooking", &_profilerHookDebugData::disassembleLineHooking},
    {L"phiTrackFunctionCallsEntryExit", &_profilerHookDebugData::trackFunctionCallsEntryExit},
    {L"phiTrackFunctionCallsExtra", &_profilerHookDebugData::trackFunctionCallsExtra},
    {L"phiTrackFunctionCallParentList", &_profilerHookDebugData::trackFunctionCallParentList},
    {L"phiTrackFunctionHooking", &_profilerHookDebugData::trackFunctionHooking},
    {L"phiTrackFileLineHooks", &_profilerHookDebugData::trackFileLineHooks},
    {L"phiHideSymbolNames", &_profilerHookDebugData::hideSymbolNames},
    {L"phiHideFilenames", &_profilerHookDebugData::hideFilenames},
    {L"phiTrackDotNetProfiler", &_profilerHookDebugData::trackDotNetProfiler},
};

// The developer group.
const switchField kDeveloperSaveOrder[] = {
    {L"phiDoHeapValidate", &_profilerHookDebugData::doHeapValidate},
    {L"phiTrackMemoryMappedFiles", &_profilerHookDebugData::trackMemoryMappedFiles},
};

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
    bool ok = reader.readWCharBuffer(kPathValueName, record.hookingLogFile, kHookDebugPathChars);
    for (const auto& entry : kLoadOrder) {
        ok = reader.readInt(entry.valueName, record.*entry.field) && ok;
    }
    return ok ? TRUE : FALSE;
}

BOOL writeProfilerHookDebugData(const _profilerHookDebugData& record, const wchar_t* log, readWriteSettings& writer,
                                BOOL saveDeveloperOptions, BOOL saveStandardOptions)
{
    bool ok = true;
    if (saveStandardOptions) {
        ok = writer.writeWCharBuffer(log, kPathValueName, record.hookingLogFile, kHookDebugPathChars) && ok;
        for (const auto& entry : kStandardSaveOrder) {
            ok = writer.writeInt(log, entry.valueName, record.*entry.field) && ok;
        }
    }
    if (saveDeveloperOptions) {
        for (const auto& entry : kDeveloperSaveOrder) {
            ok = writer.writeInt(log, entry.valueName, record.*entry.field) && ok;
        }
    }
    return ok ? TRUE : FALSE;
}
