#pragma once
// _fhiDebugData: the hook engine's own debug switches (how it disassembles and logs the code it
// hooks, which checks and breakpoints it adds, how it tracks its function hook information),
// with the path of the log file it writes.
//
// 260 wide characters followed directly by fifteen 32-bit switches, no gaps. Every switch is
// 0 off, anything else on; the dialog stores 1. `fhiDebugLogFileName` always holds a NUL
// within its 260 characters. The field names are the registry value names.
#include "storage/settingFields.h"

#include <windows.h>

#include <cstddef>

constexpr DWORD kFhiDebugPathChars = 260;

struct _fhiDebugData {
    wchar_t fhiDebugLogFileName[kFhiDebugPathChars]; // standard
    int fhiDebugDoDisassembly;                       // standard
    int fhiDebugWriteDisassemblyToLog;               // standard
    int fhiDebugShowDisassembly;                     // standard
    int fhiDebugCheckCalls;                          // developer
    int fhiDebugLogVMProtect;                        // developer
    int fhiDebugHeapValidate;                        // developer
    int fhiDebugChangedEpilogueOrder;                // developer
    int fhiDebugDumpHookedMemoryAddresses;           // developer
    int fhiDebugRetCodeBreakpoint;                   // developer
    int fhiDebugScanFail;                            // developer
    int fhiDebugFHI;                                 // developer
    int fhiDebugTrackFHIInLogFile;                   // standard
    int fhiDebugValidateFHI;                         // developer
    int fhiDebugEnableBreakpoints;                   // developer
    int fhiDebugTrackExceptions;                     // developer

    // The path becomes `logFileName` (at most 259 characters are kept; null gives an empty
    // path), the rest of the buffer NULs, and every switch 0.
    void reset(const wchar_t* logFileName);
};

static_assert(sizeof(_fhiDebugData) == 260 * sizeof(wchar_t) + 15 * sizeof(int), "no gaps");
static_assert(offsetof(_fhiDebugData, fhiDebugDoDisassembly) == 520, "switches follow the path");
static_assert(offsetof(_fhiDebugData, fhiDebugCheckCalls) == 532, "record layout");
static_assert(offsetof(_fhiDebugData, fhiDebugTrackFHIInLogFile) == 564, "record layout");
static_assert(offsetof(_fhiDebugData, fhiDebugTrackExceptions) == 576, "record layout");

// One row per field, in field order: the registry value name (the field's own name, from the
// one token) and the member. The load and save orders and the option box table take the names
// from these rows.
#define FHI_DEBUG_FIELD(name) inline constexpr settingField<_fhiDebugData> name(SETTING_FIELD(_fhiDebugData, name))
namespace fhiDebugField {
FHI_DEBUG_FIELD(fhiDebugLogFileName);
FHI_DEBUG_FIELD(fhiDebugDoDisassembly);
FHI_DEBUG_FIELD(fhiDebugWriteDisassemblyToLog);
FHI_DEBUG_FIELD(fhiDebugShowDisassembly);
FHI_DEBUG_FIELD(fhiDebugCheckCalls);
FHI_DEBUG_FIELD(fhiDebugLogVMProtect);
FHI_DEBUG_FIELD(fhiDebugHeapValidate);
FHI_DEBUG_FIELD(fhiDebugChangedEpilogueOrder);
FHI_DEBUG_FIELD(fhiDebugDumpHookedMemoryAddresses);
FHI_DEBUG_FIELD(fhiDebugRetCodeBreakpoint);
FHI_DEBUG_FIELD(fhiDebugScanFail);
FHI_DEBUG_FIELD(fhiDebugFHI);
FHI_DEBUG_FIELD(fhiDebugTrackFHIInLogFile);
FHI_DEBUG_FIELD(fhiDebugValidateFHI);
FHI_DEBUG_FIELD(fhiDebugEnableBreakpoints);
FHI_DEBUG_FIELD(fhiDebugTrackExceptions);
} // namespace fhiDebugField
#undef FHI_DEBUG_FIELD

// Loads every value in the load order; TRUE only when all sixteen reads succeeded. A null
// reader reads nothing and gives FALSE. A missing switch keeps its value; a missing path
// leaves the path empty (the reader clears it), not at its default.
BOOL readFhiDebugData(_fhiDebugData& record, readWriteSettings* reader);

// Writes the standard group when saveStandardOptions is TRUE, then the developer group when
// saveDeveloperOptions is TRUE. A null writer writes nothing and gives FALSE. Otherwise every
// selected write is attempted; TRUE when all succeeded, and TRUE when neither group was
// selected. `log` is the writer's diagnostics log (may be null).
BOOL writeFhiDebugData(const _fhiDebugData& record, const wchar_t* log, readWriteSettings* writer,
                       BOOL saveDeveloperOptions, BOOL saveStandardOptions);
