#pragma once
// MemoryData: the top layer of the profiler's settings model and the type that the profiler's
// tools create: the instrumentation settings and the profiler hook tracing record `phdd`.
#include "options/profilerHookDebugData.h"
#include "settings/SettingDataPerformance.h"

class MemoryData : public SettingDataPerformance {
public:
    // discoverDebugHelp: non-zero asks for the debug help library choice at construction (the
    // hook diagnostics dialog passes 0).
    explicit MemoryData(BOOL discoverDebugHelp);
    ~MemoryData() override;

    // The profiler hook tracing record through a reader/writer; see _profilerHookDebugData for
    // the groups and orders. No lock is taken: callers provide their own exclusion.
    BOOL readProfilerTracingSettings(readWriteSettings& reader);
    BOOL writeProfilerTracingSettings(const wchar_t* log, readWriteSettings& writer, BOOL saveDeveloperOptions,
                                      BOOL saveStandardOptions);

    // Exported for the profiler's other modules. Under `settingsLock`: opens the current
    // user's product key for reading, loads `phdd` from it and copies it into `settings`.
    // Non-zero when the key opened (missing values then come back as `phdd` held them, a
    // missing path empty); 0 with `settings` untouched when it did not.
    __declspec(dllexport) int loadProfilerTracingSettings(_profilerHookDebugData& settings);

    // Under `settingsLock`: writes `instrumentationSettingsLastTime` to the current user's
    // product key. TRUE when the key opened.
    BOOL saveInstrumentationSettingsLastTime();

    // Fields, in declaration order; the field name is the value name.
    //
    // ... serviceApplicationName, the hooking rules and lists, the code-patching options and
    //     the cached-instrumentation flags go here ...
    DWORD instrumentationSettingsLastTime = 0xFFFFFFFF;
    // ... logInstrumentationBehaviour, collectScriptCFunctionTimes, the FORTRAN95 values,
    //     includeInstrumentationTiming and the two update dates go here ...

    // The profiler hook tracing record: not reset by resetToDefaults, not copied by assign.
    // Default: empty path, every switch 0.
    _profilerHookDebugData phdd;

    // ... dbgHelpUsage, the debug help strings, visualStudioChosen, startupWizardHasRun and the
    //     .NET values go here ...
};
