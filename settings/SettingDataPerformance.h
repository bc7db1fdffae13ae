#pragma once
// SettingDataPerformance: the profiler's own layer of the settings model, between SettingData
// and MemoryData: the colours of the coverage and results displays, the export confirmation
// switch, the collectors, the counters of memory-mapped files that the profiler's data
// collection shares through the registry, the memory-mapped file cache directory, the timing
// method preferences, the sampling preferences and which timings are collected.
//
// The counter operations open the current user's (and the default profile's) product key
// themselves and hold `settingsLock` for their whole run; every other operation takes no lock
// (callers serialise them).
#include "containers/CVector.h"
#include "platform/support/stubString.h"
#include "settings/SettingData.h"
#include "storage/CPersistStubStringArray.h"

#include <windows.h>

class memoryBuffer;

class SettingDataPerformance : public SettingData {
public:
    // The SettingData part with the same flag, then this layer's defaults (resetToDefaults with
    // the theme colours and the hook DLL lists, without the symbol settings), then every
    // memory-mapped file counter 0 and performanceTypeLine its default.
    explicit SettingDataPerformance(bool resetSymbolSettings);
    ~SettingDataPerformance() override;

    // The virtual operations this layer overrides; each first calls SettingData's.
    //
    // Reads this layer's values after SettingData's (collectorNames appended to, up to the
    // engine's maximum list length; collectorOnOff and collectorEnable set by stored index),
    // validating the two timing methods. TRUE.
    BOOL loadSettings(readWriteSettings& reader) override;
    // Writes this layer's saved values after SettingData's (not the memory-mapped file
    // counters). TRUE whatever the writes gave: callers that need SettingData's result call it.
    BOOL saveSettings(const wchar_t* log, readWriteSettings& writer) override;
    // SettingData's lists, then collectorNames, collectorOnOff and collectorEnable emptied.
    void clearHookDllLists() override;
    // SettingData's items, then this layer's (not the colours); the result of the last addition.
    BOOL describeSettings(loadSaveDataTypeSet& set) override;
    // SettingData's section, then this layer's (SettingDataPerformanceArchive.cpp has its
    // table); the exceptions as SettingData's.
    void loadFromArchive(CArchive& archive) override;
    void storeToArchive(CArchive& archive) override;

    // SettingData's reset with the same flags; then the seven colours (with themeColours), the
    // switches, the collector lists emptied, the three counters of opened files 0, the default
    // performanceType and the sampling and collection defaults. Left as they are: the three
    // counters of numbers, noMemoryMappedFileCacheDirectory and performanceTypeLine.
    void resetToDefaults(bool themeColours, bool hookDllLists, bool symbolSettings);
    // SettingData's copy, then every field of this layer (lists emptied first). Self-assignment
    // does nothing.
    void assign(const SettingDataPerformance& other);

    // Timing method codes for function and line timing, as this machine suggests them.
    void setDefaultPerformanceType();
    void setDefaultPerformanceTypeLine();
    // A performanceType of 2 or 3 becomes the default; a performanceTypeLine other than 6 or 8
    // becomes the default.
    void validatePerformanceType();
    void validatePerformanceTypeLine();
    // The defaults from what they depend on: 6; 5 with more than one processor; 8 when the
    // reported Windows major version is 6 or more and kernel32.dll has QueryThreadCycleTime.
    // The line timing default is 6, or 8 under the same condition.
    static DWORD defaultPerformanceType(DWORD processorCount, BOOL version60OrLater, BOOL hasQueryThreadCycleTime);
    static DWORD defaultPerformanceTypeLine(BOOL version60OrLater, BOOL hasQueryThreadCycleTime);

    // This layer's values as lines of the settings item text (not SettingData's, not the
    // colours, not displayExportConfirmationDialog): list entries one line each under the
    // list's name. Appended to the buffer / to the text; TRUE.
    BOOL writeSettingsText(memoryBuffer& buffer) const;
    BOOL appendSettingsText(stubString& text) const;

    // The memory-mapped file counters in the product key ("Software\Tarnwell\Velotracex64").
    // Under settingsLock; the key's failure text is discarded.
    //
    // The counter named after the operation, to the current user's key (currentUser) and to
    // the default profile's key under HKEY_USERS\.DEFAULT, opened directly (defaultUser). The
    // AND of the parts that ran (each: open AND write AND close); TRUE when neither ran.
    BOOL writeMemoryMappedFileNumberFunctions(const wchar_t* log, bool currentUser, bool defaultUser);
    BOOL writeMemoryMappedFileNumberLines(const wchar_t* log, bool currentUser, bool defaultUser);
    BOOL writeMemoryMappedFileNumberCallstack(const wchar_t* log, bool currentUser, bool defaultUser);
    // The counter from the current user's key: open AND read AND close. A missing value leaves
    // the counter as it was and gives FALSE.
    BOOL readMemoryMappedFileNumberFunctions(const wchar_t* log);
    BOOL readMemoryMappedFileNumberLines(const wchar_t* log);
    BOOL readMemoryMappedFileNumberCallstack(const wchar_t* log);
    // memoryMappedFileHasBeenOpenedFunctions to the current user's key only.
    BOOL writeMemoryMappedFileHasBeenOpened(const wchar_t* log);
    // Exported for the profiler's other modules: memoryMappedFileHasBeenOpenedFunctions from
    // the current user's key into the field, which the caller reads afterwards. Non-zero only
    // when the key opened, the value was read and the keys were closed.
    __declspec(dllexport) int readMemoryMappedFileHasBeenOpened(const wchar_t* log);

    // Fields, in declaration order; the field name is the value name. Flags are 1-byte
    // booleans; the colours are COLORREFs.
    int displayExportConfirmationDialog;
    DWORD unvisitedColour;
    DWORD visitedColour;
    DWORD visitedAllColour;
    DWORD UnhookedColour;
    DWORD resultsUnvisitedColour;
    DWORD resultsVisitedColour;
    DWORD resultsVisitedAllColour;
    bool collectorsNormallyOn;
    CPersistStubStringArray collectorNames;
    CStubVector<unsigned int> collectorOnOff;
    CStubVector<unsigned int> collectorEnable;
    DWORD memoryMappedFileNumberFunctions;
    DWORD memoryMappedFileHasBeenOpenedFunctions;
    DWORD memoryMappedFileNumberCallstack;
    DWORD memoryMappedFileHasBeenOpenedCallstack;
    DWORD memoryMappedFileNumberLines;
    DWORD memoryMappedFileHasBeenOpenedLines;
    stubString noMemoryMappedFileCacheDirectory;
    DWORD performanceType;     // timing method code for function timing
    DWORD performanceTypeLine; // timing method code for line timing
    DWORD askedForTimingPreferences;
    DWORD samplingInterval;
    stubString sampleThreadName;
    bool collectFunctionTimes;
    bool collectLineTimes;
    bool collectDotNetFunctionTimes;
    bool collectDotNetLineTimes;

private:
    BOOL writeCounter(const wchar_t* log, const wchar_t* name, DWORD value, bool currentUser, bool defaultUser);
    BOOL readCounter(const wchar_t* log, const wchar_t* name, DWORD& value);
};
