#include "optionBoxes/hookOptionBoxes.h"

#include "resources/resource.h"
#include "optionBoxes/hookOptionsRoad.h"
#include "settings/MemoryData.h"

#include <cwchar>

namespace {

constexpr boxField fhiSwitch(int _fhiDebugData::*field)
{
    return {field, nullptr, nullptr};
}
constexpr boxField phiSwitch(int _profilerHookDebugData::*field)
{
    return {nullptr, field, nullptr};
}
constexpr boxField generalFlag(int SettingData::*field)
{
    return {nullptr, nullptr, field};
}

constexpr selectAllRule follow = selectAllRule::follow;
constexpr selectAllRule notSelected = selectAllRule::notSelected;
constexpr selectAllRule cleared = selectAllRule::cleared;
constexpr selectAllRule kept = selectAllRule::kept;

constexpr boxSection hooking = boxSection::hooking;
constexpr boxSection execution = boxSection::execution;
constexpr boxSection lower = boxSection::lower;

// A box's value name and field, from the field's row (options/) or, for a general settings
// flag, from its name, which is its value name.
#define FHI(f) fhiDebugField::f.name, fhiSwitch(&_fhiDebugData::f)
#define PHI(f) profilerHookDebugField::f.name, phiSwitch(&_profilerHookDebugData::f)
#define GENERAL(f) SETTING_FIELD_TEXT(#f), generalFlag(&SettingData::f)

} // namespace

const wchar_t kHookingSectionTitle[] = L"Affects hooking speed";
const wchar_t kExecutionSectionTitle[] = L"Affects execution speed once hooking is complete";

// clang-format off
const hookOptionBox kHookOptionBoxes[kHookOptionBoxCount] = {
    {IDC_DO_DISASSEMBLY,                   L"Disassemble code for each potential line",     FHI(fhiDebugDoDisassembly),                follow,      hooking},
    {IDC_WRITE_DISASSEMBLY_TO_LOG,         L"Write disassembly to log file",                FHI(fhiDebugWriteDisassemblyToLog),        follow,      hooking},
    {IDC_SHOW_DISASSEMBLY,                 L"Show disassembly in debugger output window",   FHI(fhiDebugShowDisassembly),              follow,      hooking},
    {IDC_TRACK_FHI_IN_LOG_FILE,            L"Track Function Hook Information in log file",  FHI(fhiDebugTrackFHIInLogFile),            follow,      hooking},
    {IDC_TRACK_DOTNET_PROFILER,            L"Track .Net Profiler",                          PHI(trackDotNetProfiler),                  follow,      hooking},
    {IDC_TRACK_FUNCTION_HOOKING,           L"Track function hooking",                       PHI(trackFunctionHooking),                 follow,      hooking},
    {IDC_TRACK_FILE_LINE_HOOKS,            L"Track file and line hooking",                  PHI(trackFileLineHooks),                   follow,      hooking},
    {IDC_DISASSEMBLE_LINE_HOOKING,         L"Disassemble before hooking line",              PHI(disassembleLineHooking),               follow,      hooking},
    {IDC_HIDE_SYMBOL_NAMES,                L"Hide symbol names",                            PHI(hideSymbolNames),                      cleared,     hooking},
    {IDC_HIDE_FILENAMES,                   L"Hide filenames",                               PHI(hideFilenames),                        cleared,     hooking},
    {IDC_TRACK_FUNCTION_CALLS_ENTRY_EXIT,  L"Track function calls entry/exit",              PHI(trackFunctionCallsEntryExit),          follow,      execution},
    {IDC_TRACK_FUNCTION_CALLS_EXTRA,       L"Track function calls extra",                   PHI(trackFunctionCallsExtra),              kept,        execution},
    {IDC_TRACK_FUNCTION_CALL_PARENT_LIST,  L"Track function calls parent list",             PHI(trackFunctionCallParentList),          kept,        execution},
    {IDC_CHECK_CALLS,                      L"Check calls are OK",                           FHI(fhiDebugCheckCalls),                   follow,      lower},
    {IDC_LOG_VM_PROTECT,                   L"Log virtual memory protection calls",          FHI(fhiDebugLogVMProtect),                 follow,      lower},
    {IDC_CHANGED_EPILOGUE_ORDER,           L"Change epilogue order",                        FHI(fhiDebugChangedEpilogueOrder),         follow,      lower},
    {IDC_DUMP_HOOKED_MEMORY_ADDRESSES,     L"Dump hooked memory addresses",                 FHI(fhiDebugDumpHookedMemoryAddresses),    follow,      lower},
    {IDC_SCAN_FAIL,                        L"Scan Fail",                                    FHI(fhiDebugScanFail),                     follow,      lower},
    {IDC_RET_CODE_BREAKPOINT,              L"Return code breakpoint",                       FHI(fhiDebugRetCodeBreakpoint),            notSelected, lower},
    {IDC_ENABLE_BREAKPOINTS,               L"Enable breakpoints in FunctionHooker",         FHI(fhiDebugEnableBreakpoints),            notSelected, lower},
    {IDC_DEBUG_FHI,                        L"Debug FHI in VX user interface",               FHI(fhiDebugFHI),                          follow,      lower},
    {IDC_TRACK_EXCEPTIONS,                 L"Track exceptions",                             FHI(fhiDebugTrackExceptions),              follow,      lower},
    {IDC_TRACK_DLLMAIN_HOOK,               L"Track DllMain hook",                           GENERAL(debugDllMainHook),                 follow,      lower},
    {IDC_TRACK_MEMORY_MAPPED_FILES,        L"Track memory mapped files",                    PHI(trackMemoryMappedFiles),               follow,      lower},
    {IDC_VALIDATE_FHI,                     L"Validate FHI",                                 FHI(fhiDebugValidateFHI),                  notSelected, lower},
    {IDC_HEAP_VALIDATE,                    L"Heap Validate (caution: can be slow!)",        FHI(fhiDebugHeapValidate),                 notSelected, lower},
};
// clang-format on
#undef FHI
#undef PHI
#undef GENERAL

int& boxField::of(MemoryData& settings) const
{
    if (fhi)
        return settings.fhiDebugData.*fhi;
    if (phi)
        return settings.phdd.*phi;
    return settings.*general;
}

int boxField::of(const MemoryData& settings) const
{
    return of(const_cast<MemoryData&>(settings));
}

// The records hold one general settings flag, the one a box shows (the table's test says so).
int boxField::of(const hookOptionRecords& records) const
{
    if (fhi)
        return records.fhiDebugData.*fhi;
    if (phi)
        return records.phdd.*phi;
    return general == &SettingData::debugDllMainHook ? records.debugDllMainHook : 0;
}

const hookOptionBox* findHookOptionBoxByValueName(const wchar_t* valueName)
{
    if (!valueName)
        return nullptr;
    for (const hookOptionBox& box : kHookOptionBoxes) {
        if (_wcsicmp(box.valueName, valueName) == 0)
            return &box;
    }
    return nullptr;
}

const hookOptionBox* findHookOptionBoxById(int id)
{
    for (const hookOptionBox& box : kHookOptionBoxes) {
        if (box.id == id)
            return &box;
    }
    return nullptr;
}

size_t hookOptionBoxIndex(const hookOptionBox& box)
{
    return static_cast<size_t>(&box - kHookOptionBoxes);
}

BOOL boxStateAfterSetAll(const hookOptionBox& box, UINT state, UINT& result)
{
    switch (box.all) {
    case selectAllRule::follow:
    case selectAllRule::notSelected:
        result = state;
        return TRUE;
    case selectAllRule::cleared:
        result = 0;
        return TRUE;
    case selectAllRule::kept:
        break;
    }
    return FALSE;
}

BOOL boxClearedAfterSelectAll(const hookOptionBox& box, UINT& result)
{
    if (box.all != selectAllRule::notSelected)
        return FALSE;
    result = 0;
    return TRUE;
}

void setAllHookOptionStates(UINT* states, UINT state)
{
    for (const hookOptionBox& box : kHookOptionBoxes)
        boxStateAfterSetAll(box, state, states[hookOptionBoxIndex(box)]);
}

void selectAllHookOptionStates(UINT* states)
{
    setAllHookOptionStates(states, 1);
    for (const hookOptionBox& box : kHookOptionBoxes)
        boxClearedAfterSelectAll(box, states[hookOptionBoxIndex(box)]);
}

void deselectAllHookOptionStates(UINT* states)
{
    setAllHookOptionStates(states, 0);
}
