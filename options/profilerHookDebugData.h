#pragma once
// _profilerHookDebugData: the switches that make the profiler's hook trace what it does to the
// profiled program into a hook log file, with that file's path.
//
// The layout is shared with the profiler's other modules (they receive a copy through
// MemoryData::loadProfilerTracingSettings): 260 wide characters followed directly by eleven
// 32-bit switches, no gaps. Every switch is 0 off, anything else on; the dialog stores 1.
// `hookingLogFile` always holds a NUL within its 260 characters.
#include <windows.h>

#include <cstddef>

class readWriteSettings;

constexpr DWORD kHookDebugPathChars = 260;

struct _profilerHookDebugData { // NOLINT(bugprone-reserved-identifier): the record's name in the interface
    wchar_t hookingLogFile[kHookDebugPathChars]; // phiBreakpointLogFile; empty = none
    int disassembleLineHooking;                  // phiDisassembleLineHooking
    int trackFunctionCallsEntryExit;             // phiTrackFunctionCallsEntryExit
    int trackFunctionCallsExtra;                 // phiTrackFunctionCallsExtra
    int trackFunctionCallParentList;             // phiTrackFunctionCallParentList
    int trackFunctionHooking;                    // phiTrackFunctionHooking
    int trackFileLineHooks;                      // phiTrackFileLineHooks
    int doHeapValidate;                          // phiDoHeapValidate
    int hideSymbolNames;                         // phiHideSymbolNames
    int hideFilenames;                           // phiHideFilenames
    int trackMemoryMappedFiles;                  // phiTrackMemoryMappedFiles
    int trackDotNetProfiler;                     // phiTrackDotNetProfiler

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

// Loads every value in the load order; TRUE only when all twelve reads succeeded. A missing
// switch keeps its value; a missing path leaves the path empty (the reader clears it).
BOOL readProfilerHookDebugData(_profilerHookDebugData& record, readWriteSettings& reader);

// Writes the standard group when saveStandardOptions is TRUE, then the developer group when
// saveDeveloperOptions is TRUE. Every selected write is attempted; TRUE when all succeeded,
// and TRUE when neither group was selected. `log` is the writer's diagnostics log (may be null).
BOOL writeProfilerHookDebugData(const _profilerHookDebugData& record, const wchar_t* log, readWriteSettings& writer,
                                BOOL saveDeveloperOptions, BOOL saveStandardOptions);
