#pragma once
// MemoryData: the top layer of the profiler's settings model and the type that the profiler's
// tools create: the instrumentation settings (which classes, methods, lines, files, file
// types and DLLs are hooked and the rules that choose between them, the hook engine's
// code-patching options, the .NET instrumentation options, the source, map and PDB search
// paths, the debug help library choice, the dates of the last instrumentation changes) and
// the profiler hook tracing record `phdd`.
//
// The name filter queries (MemoryDataFilters.cpp) only read the object: any number of threads
// may ask them at once while nobody changes the object. They answer from compiled forms of the
// lists (compiledNameFilters.h), which follow every change of a list however it is made. Every other operation is used by one
// thread at a time, except the registry operations, which hold `settingsLock`.
#include "options/profilerHookDebugData.h"
#include "settings/SettingDataPerformance.h"
#include "settings/compiledNameFilters.h"
#include "storage/CPersistStubStringArray.h"
#include "storage/readWriteSettings.h"

#include "containers/hashMap.h"

class memoryBuffer;

class MemoryData : public SettingDataPerformance {
public:
    // The DLL map: a DLL path, a folder or a wildcard pattern to its status (non-zero: chosen).
    typedef readWriteSettings::dllMap dllStatusMap;

    // List modes of hookClassType, hookLineType, hookControlExts and hookControl (what 1 and 2
    // mean depends on the query; 0 switches a file rule list off).
    enum listMode : DWORD { listModeOff = 0, listModeOne = 1, listModeTwo = 2 };
    // Rules of hookDLLRule.
    enum dllRule : DWORD { hookAllButChosenDlls = 0, hookOnlyChosenDlls = 1, hookAllDlls = 2 };

    // discoverDebugHelp: non-zero asks for the debug help library choice at construction (for
    // the product "Velotrace x64" with an empty prefix); its folder becomes visualStudioDbgHelp
    // and symServerDbgHelp. The hook diagnostics dialog passes 0.
    explicit MemoryData(BOOL discoverDebugHelp);
    ~MemoryData() override;

    // This layer's defaults after the layer below's reset with the same switches (this layer also
    // empties SettingData's sourceCodePaths and sourceCode3rdPartyPaths). Not reset:
    // serviceApplicationName, webRoot, phdd, the debug help strings, visualStudioChosen and
    // startupWizardHasRun.
    void resetToDefaults(BOOL themeColours, BOOL hookDllLists, BOOL symbolSettings);
    // The layer below's copy, then every field of this layer but serviceApplicationName and phdd;
    // collectScriptCFunctionTimes becomes 0. Copying an object onto itself copies nothing.
    void assign(const MemoryData& other);

    // The virtual operations of every layer (see SettingData); each first runs the layer below.
    // Reads this layer's values; hookClassTypes, hookLineTypes, the source, map and PDB paths,
    // inlineNames and cacheNames are appended to (up to getMaxArrayItems() entries each),
    // hookFileExts, dontHookFiles and dllHookStatus replaced. Not read: serviceApplicationName,
    // hookMethod, collectScriptCFunctionTimes. The layer below's result.
    BOOL loadSettings(readWriteSettings& reader) override;
    // Writes this layer's values but the filter and path lists, the DLL map, the last time,
    // the update dates, hookMethod, collectScriptCFunctionTimes, serviceApplicationName and
    // phdd (they have writers of their own). The AND of the layer below and every write but the
    // inlineNames and cacheNames lists'.
    BOOL saveSettings(const wchar_t* log, readWriteSettings& writer) override;
    // Also empties the class, line, file type and file lists, the map and PDB paths and the
    // DLL map (not inlineNames and cacheNames).
    void clearHookDllLists() override;
    // After the layers below: this layer's items, then the eight items of phdd
    // ("phdd.hookingLogFile" ...). Item names are the field names, so the line-timing flags are
    // "..._LineTiming" here ("..._lineTiming" in the registry). The result of the last addition.
    BOOL describeSettings(loadSaveDataTypeSet& set) override;

    // The settings archive with this layer's section (MemoryDataArchive.cpp), which follows
    // the layers below's sections (storeToArchive / loadFromArchive, which leave it out).
    //
    // The layers below's sections, then this layer's, always of the newest version. What the
    // layers below raise goes to the caller (running out of memory there as CArchiveException
    // generic). An exception while this layer's section is written (a full disk, no memory)
    // ends the writing; the caller sees none, and a partial section stays in the archive.
    virtual void storeInstrumentationToArchive(CArchive& archive);
    // settingsLoadStatus 1, the layers below's sections (their CArchiveException goes to the
    // caller, with the object partly read; running out of memory there is CArchiveException
    // generic too), then this layer's section of any version up to the newest; what an older
    // section lacks keeps or gets the value its item's table row says. A load that cannot read
    // this section (a version it does not know, the end of the file, a file error, no memory)
    // raises nothing: the object then holds nothing of the file, not even what the layers below
    // read from it: it is what it was before the load with resetToDefaults(0, 0, 1) applied, and
    // settingsLoadStatus is 2.
    virtual void loadInstrumentationFromArchive(CArchive& archive);

    // Change detection for the profiler's tools (MemoryDataChangeDetection.cpp).
    //
    // languageReturnBehaviour with the bits of the hook engine's code-patching options ORed in.
    DWORD getHookOptionFlags() const;
    // TRUE when `other` differs in a value that decides how functions are instrumented: the
    // source paths (only where this object tracks them), the file rule lists as sets, the
    // tracking and code-patching options, the cached-data flags that the caller asks about, the
    // file rule modes and dontRecurseDirectories.
    BOOL hasInstrumentationChanged(const MemoryData& other, BOOL checkFunctionsCache, BOOL checkLinesCache) const;
    // A number folded from the class, line, file type and file lists, their modes and the five
    // aggressive-hooking flags.
    DWORD getInstrumentationChecksum() const;
    // TRUE when both lists have as many entries and every entry of `a` is equal
    // (case-sensitive) to some entry of `b`; two empty lists are the same. Not a true set test:
    // [x, x] and [x, y] are the same.
    static BOOL sameStringSet(const CPersistStubStringArray& a, const CPersistStubStringArray& b);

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

    // Under `settingsLock`: stamps the current time (UTC) into settingsUpdateDateFunctions and/or
    // settingsUpdateDateLines and writes the stamped dates' low and high halves to the current
    // user's product key and to the default user profile's (directly for an administrator,
    // through the registry update service otherwise). Reports nothing.
    void saveSettingsUpdateDate(const wchar_t* log, BOOL functions, BOOL lines);
    // Under `settingsLock`: writes serviceApplicationName to one target (0 the current user,
    // 1 the default user profile, 2 the LocalService account; see writeValuesToTarget). FALSE
    // when a key does not open, the write or close fails, the copy does not arrive, or the
    // target is unknown.
    BOOL saveServiceAppToRegistry(const wchar_t* log, int saveTarget);

    // The lists that saveSettings leaves out, each written on its own through `writer`: the old
    // entries deleted first (getMaxArrayItems() of them), then the list. TRUE whatever the
    // writes gave.
    BOOL saveHookClassTypes(const wchar_t* log, readWriteSettings& writer);
    BOOL saveHookLineTypes(const wchar_t* log, readWriteSettings& writer);
    // hookFileExts, hookControlExts, dontHookFiles, hookControl.
    BOOL saveHookFileRules(const wchar_t* log, readWriteSettings& writer);
    // sourceCodePaths, sourceCode3rdPartyPaths (fields of SettingData kept by this layer),
    // useMapFilesPolicy, mapPaths, pdbPaths.
    BOOL saveSourceAndSymbolPaths(const wchar_t* log, readWriteSettings& writer);

    // The object as a typed item text (every layer's describeSettings items, the base layers'
    // first) in a file. saveToItemFile: the result of the file write, a safe save (memoryBuffer::
    // saveToFile): a file that could not be written whole leaves the previous one as it was, and
    // the result is FALSE. loadFromItemFile: TRUE
    // when the file is an item text that was read whole; a file that cannot be opened or read,
    // is empty, is no item text or ends before its last item gives FALSE and changes nothing.
    BOOL saveToItemFile(const wchar_t* path);
    BOOL loadFromItemFile(const wchar_t* path);
    // The same text in a caller's buffer or string (appended); reading sets what the text holds.
    // TRUE.
    BOOL saveToItemBuffer(memoryBuffer& buffer);
    BOOL loadFromItemBuffer(const memoryBuffer& buffer);
    BOOL saveToItemText(stubString& text);
    BOOL loadFromItemText(const wchar_t* text);

    // List editing. A null name does nothing, and no list grows past getMaxArrayItems()
    // entries. addDontHookFile appends a name that no entry equals ignoring case and then turns
    // hookControl 0 (or any value but 1 and 2) into 1; addHookClassType and addHookLineType
    // append a name that no entry equals exactly.
    void addDontHookFile(const wchar_t* name);
    void addHookClassType(const wchar_t* name);
    void addHookLineType(const wchar_t* name);
    // Every non-empty dontHookFiles entry ending in '\' loses that one character.
    void removeDontHookFilesTrailingBackslash();
    int getStartupWizardHasRun() const;
    void setStartupWizardHasRun(int value);

    // Name filters. 1 means filtered (leave the function, line, file or DLL out of hooking),
    // 0 hook it. Null list entries are passed over. The int arguments have no effect.
    // The exported ones are the profiler modules' interface: their signatures (and so their
    // names, app/vxFunctionHookController.def) stay as they are.
    //
    // Class and method names by the name-part rules on hookClassTypes (mode hookClassType:
    // 1 = hook only the matching names, 2 = leave out the matching names, otherwise 0). An
    // entry ending in ':' or '.' matches every name that contains it; otherwise it matches the
    // whole name, the name without a leading "::", or the name's last component after ':' or
    // '.'. Exact comparisons. A null name gives 1.
    int isClassMethodFiltered(const wchar_t* name) const;
    int isClassMethodFiltered(const char* name) const;
    // A function of a source file: the class part (some hookClassTypes pattern matches the
    // qualified name, case-sensitive; inverted when hookClassType is 2; 0 for an empty list)
    // OR the file part (some dontHookFiles pattern matches the file name, not case-sensitive:
    // 1 when hookControl is 1; none matching: 1 when hookControl is 2; 0 for an empty list or
    // hookControl 0). The qualified name is the class name ("Object" when null or empty),
    // then "::" and the method name when that is neither null nor empty.
    __declspec(dllexport) int isFileNameClassMethodFiltered(const char* fileName, int, const char* className,
                                                            const char* methodName, int);
    __declspec(dllexport) int isFileNameClassMethodFiltered(const wchar_t* fileName, int, const wchar_t* className,
                                                            const wchar_t* methodName, int);
    // Line timing: the one-argument form applies the name-part rules to hookLineTypes with mode
    // hookLineType; the two-name forms match hookLineTypes patterns against the qualified name
    // (case-sensitive), inverted when hookClassType (not hookLineType) is 2, 0 for an empty list.
    __declspec(dllexport) int isLineTimingClassMethodFiltered(const wchar_t* name);
    __declspec(dllexport) int isLineTimingClassMethodFiltered(const char* className, const char* methodName, int);
    __declspec(dllexport) int isLineTimingClassMethodFiltered(const wchar_t* className, const wchar_t* methodName,
                                                              int);
    // 1 when collectorNames, hookClassTypes or dontHookFiles has an entry.
    __declspec(dllexport) int hasCollectorsAndFilters() const;
    // 1 when hookLineTypes has an entry.
    __declspec(dllexport) int hasLineTimingFilters() const;
    // A source file path: the extension part (hookFileExts with mode hookControlExts: the path
    // ends with "." and an entry; 1 = leave out the listed types, 2 = hook only them) OR the
    // file part (dontHookFiles with mode hookControl: wildcard patterns, folder prefixes for a
    // path with a folder, with dontRecurseDirectories only what lies directly in the folder,
    // name prefixes for a bare name; entries compared ignoring case). A null or empty path
    // gives 0. The lists are not changed.
    int isFileFiltered(const wchar_t* path) const;
    // A DLL by dllHookStatus and hookDLLRule (0 = hook all but the chosen, 1 = hook only the
    // chosen, 2 = hook all). An entry that is an existing folder chooses the DLLs below it; a
    // wildcard entry chooses the DLLs it matches; any other entry matches a DLL name it equals
    // or contains, ignoring case, and chooses it when its status is non-zero. The first
    // matching entry decides. A null name is a name that no entry matches. The file system is
    // asked only about an entry whose answer depends on whether it is a folder.
    int isDLLFiltered(const wchar_t* dllName) const;
    // Whether a file is to be hooked (1) by hookFileExts with mode hookControlExts: wildcard
    // patterns, or the name ends with "." and the entry (A-Z and a-z equal); a matching entry
    // gives 0 with mode 1, none matching gives 0 with mode 2; otherwise 1. A null or empty
    // name, an empty list or mode 0 gives 1.
    BOOL acceptsFileName(const wchar_t* name) override;

    // Fields, in declaration order, with their defaults; the field name is the value name.
    // Flags are 1-byte booleans stored as 0/1.
    stubString serviceApplicationName; // set at construction only
    bool dontHookDelayLoadedDLLs = true;
    DWORD hookClassType = listModeOff;           // list mode of hookClassTypes
    CPersistStubStringArray hookClassTypes;      // class / method name patterns
    DWORD hookLineType = listModeOff;            // list mode of hookLineTypes
    CPersistStubStringArray hookLineTypes;       // line-timing name patterns
    DWORD hookControlExts = listModeOff;         // list mode of hookFileExts
    CPersistStubStringArray hookFileExts;        // extensions without the dot, or patterns
    DWORD hookControl = listModeOff;             // list mode of dontHookFiles
    bool dontRecurseDirectories = false;         // folder entries cover only their own files
    CPersistStubStringArray dontHookFiles;       // file names, folder names or patterns
    DWORD useMapFilesPolicy = 0;
    CPersistStubStringArray mapPaths;
    CPersistStubStringArray pdbPaths;
    dllStatusMap dllHookStatus{10};
    DWORD hookDLLRule = hookAllDlls;
    DWORD hookWin32API = 4;
    // The 13 hooking flags.
    bool track3rdPartySource = true;
    bool trackSource = true;
    bool trackOtherSource = true;
    bool useGeneralDLLHooks = true;
    bool hookMFCdll = false;
    bool hookMSVCdll = false;
    bool hookSTLdll = false;
    bool hookSystemdll = false;
    bool useGeneralDLLHooks_LineTiming = true;
    bool hookMFCdll_LineTiming = false;
    bool hookMSVCdll_LineTiming = false;
    bool hookSTLdll_LineTiming = false;
    bool hookSystemdll_LineTiming = false;
    DWORD hookInsertionMethod = 2;
    DWORD hookMethod = 3;
    // The 11 code-patching flags, the five aggressive-hooking flags among them.
    bool sendDiagnosticAssembly = true;
    bool pauseOtherThreads = false;
    bool dontHookIfCantDisassemble = true;
    bool pessimisticEndAddress = true;
    bool aggressiveHookingOfReturnInstructions = true;
    bool aggressiveHookingOfJMPInstructions = true;
    bool aggressiveHookingOfShortBranchInstructions = true;
    bool aggressiveHookingOfLongBranchInstructions = true;
    bool aggressiveHookingOf234ByteInstructions = true;
    bool UMRdisallowOutOfFunctionJMP = true;
    bool UMRdisallowUnCondJMPBeforeBranch = true;
    DWORD ignoreASMWhenMultipleReturns = 1;
    DWORD languageReturnBehaviour = 0; // base of the hook option flags
    bool dontInstrumentx64ExceptionHandler = false;
    bool dontInstrumentx64ExceptionThrower = false;
    bool useCachedInstrumentationDataLines = true;
    bool useCachedInstrumentationDataFunctions = true;
    DWORD instrumentationSettingsLastTime = 0xFFFFFFFF;
    bool logInstrumentationBehaviour = false;
    bool collectScriptCFunctionTimes = false;
    bool FORTRAN95_dontHook_CALLBACKS = true;
    stubString FORTRAN95_CALLBACK_signature{L"CALLBACK"};
    bool includeInstrumentationTiming = true;
    FILETIME settingsUpdateDateFunctions = {0, 0};
    FILETIME settingsUpdateDateLines = {0, 0};

    // The profiler hook tracing record: not reset by resetToDefaults, not copied by assign.
    // Default: empty path, every switch 0.
    _profilerHookDebugData phdd;

    DWORD dbgHelpUsage = 1;
    // The four debug help strings: empty, or the discovered library (construction flag).
    stubString visualStudioDbgHelp;
    stubString visualStudioVCPath;
    stubString specificDbgHelp;
    stubString symServerDbgHelp; // a copy of visualStudioDbgHelp at construction
    int visualStudioChosen = -1;
    int startupWizardHasRun = 0;
    // The six .NET timing flags.
    bool timeTransitions = false;
    bool timeJIT = false;
    bool timeGC = true;
    bool dumpClassFilesBeforeInstrumentation = false;
    bool extraSafetyChecks = true;
    bool feedbackOnConsole = true;
    int inliningControl = 6;
    CPersistStubStringArray inlineNames;
    DWORD cachingControl = 6;
    CPersistStubStringArray cacheNames;
    bool ignoreDotNetFramework = true;
    stubString webRoot; // set at construction only
    // The three .NET logging flags.
    bool dotNetInstrumentationLoggingEnable = false;
    bool dotNetInstrumentationOutputDebugString = false;
    bool dotNetInstrumentationLogfile = false;

    // The compiled forms of the filter lists that the queries answer from (for measurements).
    const compiledNameFilters& compiledFilters() const { return compiledFilters_; }

private:
    compiledNameFilters compiledFilters_;
};

static_assert(sizeof(bool) == 1, "flags are stored and described as one byte");
