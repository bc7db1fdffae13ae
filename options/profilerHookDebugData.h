#pragma once
// _profilerHookDebugData: the switches that make the profiler's hook trace what it does to the
// profiled program into a hook log file, with that file's path.
//
// The layout is shared with the profiler's other modules (they receive a copy through
// MemoryData::loadProfilerTracingSettings): 260 wide characters followed directly by eleven
// 32-bit switches, no gaps. Every switch is 0 off, anything else on; the dialog stores 1.
// `hookingLogFile` always holds a NUL within its 260 characters. The registry value names are
// the rows below the record.
#include "storage/settingFields.h"

#include <windows.h>

#include <cstddef>

constexpr DWORD kHookDebugPathChars = 260;

struct _profilerHookDebugData {
    wchar_t hookingLogFile[kHookDebugPathChars]; // empty = none
    int disassembleLineHooking;
    int trackFunctionCallsEntryExit;
    int trackFunctionCallsExtra;
    int trackFunctionCallParentList;
    int trackFunctionHooking;
    int trackFileLineHooks;
    int doHeapValidate;
    int hideSymbolNames;
    int hideFilenames;
    int trackMemoryMappedFiles;
    int trackDotNetProfiler;

    _profilerHookDebugData() = default;
    _profilerHookDebugData(const _profilerHookDebugData&) = default;

    // The path becomes empty (the whole buffer NULs) and every switch 0.
    void reset();

    // Copies the path up to and including its NUL (the characters after it stay as they were),
    // then the eleven switches.
    _profilerHookDebugData& operator=(const _profilerHookDebugData& other);

    // TRUE when any of the tracking switches is on: the calls entry/exit, extra and parent list,
    // function hooking, file/line hooks, memory-mapped files, .NET profiler. Disassembly, heap
    // validation, the two hide switches and the path do not count.
    BOOL isTracingOn() const;
};

static_assert(sizeof(_profilerHookDebugData) == 260 * sizeof(wchar_t) + 11 * sizeof(int),
              "the record is shared with other modules: no gaps");
static_assert(offsetof(_profilerHookDebugData, disassembleLineHooking) == 520, "switches follow the path");
static_assert(offsetof(_profilerHookDebugData, trackFunctionHooking) == 536, "record layout");
static_assert(offsetof(_profilerHookDebugData, doHeapValidate) == 544, "record layout");
static_assert(offsetof(_profilerHookDebugData, trackDotNetProfiler) == 560, "record layout");

// One row per field, in field order: the member and its registry value name. The load and save
// orders and the option box table take the names from these rows.
#define PROFILER_HOOK_DEBUG_FIELD(member, valueName)                                                                   \
    inline constexpr settingField<_profilerHookDebugData> member(SETTING_FIELD_TEXT(valueName),                        \
                                                                 &_profilerHookDebugData::member)
namespace profilerHookDebugField {
PROFILER_HOOK_DEBUG_FIELD(hookingLogFile, "phiBreakpointLogFile");
PROFILER_HOOK_DEBUG_FIELD(disassembleLineHooking, "phiDisassembleLineHooking");
PROFILER_HOOK_DEBUG_FIELD(trackFunctionCallsEntryExit, "phiTrackFunctionCallsEntryExit");
PROFILER_HOOK_DEBUG_FIELD(trackFunctionCallsExtra, "phiTrackFunctionCallsExtra");
PROFILER_HOOK_DEBUG_FIELD(trackFunctionCallParentList, "phiTrackFunctionCallParentList");
PROFILER_HOOK_DEBUG_FIELD(trackFunctionHooking, "phiTrackFunctionHooking");
PROFILER_HOOK_DEBUG_FIELD(trackFileLineHooks, "phiTrackFileLineHooks");
PROFILER_HOOK_DEBUG_FIELD(doHeapValidate, "phiDoHeapValidate");
PROFILER_HOOK_DEBUG_FIELD(hideSymbolNames, "phiHideSymbolNames");
PROFILER_HOOK_DEBUG_FIELD(hideFilenames, "phiHideFilenames");
PROFILER_HOOK_DEBUG_FIELD(trackMemoryMappedFiles, "phiTrackMemoryMappedFiles");
PROFILER_HOOK_DEBUG_FIELD(trackDotNetProfiler, "phiTrackDotNetProfiler");
} // namespace profilerHookDebugField
#undef PROFILER_HOOK_DEBUG_FIELD

// Loads every value in the load order; TRUE only when all twelve reads succeeded. A missing
// switch keeps its value; a missing path leaves the path empty (the reader clears it).
BOOL readProfilerHookDebugData(_profilerHookDebugData& record, readWriteSettings& reader);

// Writes the standard group when saveStandardOptions is TRUE, then the developer group when
// saveDeveloperOptions is TRUE. Every selected write is attempted; TRUE when all succeeded,
// and TRUE when neither group was selected. `log` is the writer's diagnostics log (may be null).
BOOL writeProfilerHookDebugData(const _profilerHookDebugData& record, const wchar_t* log, readWriteSettings& writer,
                                BOOL saveDeveloperOptions, BOOL saveStandardOptions);
