#pragma once
// SettingData: the base layer of the profiler's settings model
// (SettingData -> SettingDataPerformance -> MemoryData).
//
// It holds the settings that every tool of the profiler shares and opens the product key
// itself for its registry operations. The object owns its members; `registryKeys` are open
// only inside one registry operation, which holds `settingsLock` from before the open until
// after the close.
#include "containers/CVector.h"
#include "diagnostics/stubCriticalSection.h"
#include "options/fhiDebugData.h"
#include "platform/support/CNexorStubObject.h"
#include "platform/support/stubString.h"
#include "settings/applicationToMonitorInfo.h"
#include "settings/symbolSettings.h"
#include "storage/CPersistStubStringArray.h"

#include <windows.h>

class CArchive;
class loadSaveDataTypeSet;
class readWriteSettings;

class SettingData : public CNexorStubObject {
public:
    // Positions in `registryKeys`. Each opener fills the slots of its own levels; the product
    // key is always the last one. The fourth slot is not used by the openers.
    enum registryKeySlot {
        localServiceRootKey = 0,
        defaultUserRootKey = 1,
        softwareKey = 2,
        unusedKey = 3,
        makerKey = 4,
        productKey = 5,
        registryKeyCount = 6
    };

    // Builds every member and applies the defaults: the communication values, resetToDefaults
    // (theme colours and hook DLL lists; the symbol settings when resetSymbolSettings), the
    // data-transfer defaults, the built-in application to monitor, the function hook
    // information debug record.
    explicit SettingData(bool resetSymbolSettings);
    // Closes any open registry keys (without a log) and deletes the applications to monitor.
    ~SettingData() override;

    SettingData(const SettingData&) = delete;
    SettingData& operator=(const SettingData&) = delete;

    // The eleven virtual operations of every layer, in their declared order (the destructor
    // above is the first). Each derived layer's override of loadSettings, saveSettings,
    // describeSettings, loadFromArchive and storeToArchive first calls the layer below and then
    // handles its own values.
    //
    // Reads every value of the layer through `reader`; a missing value keeps its field. TRUE.
    virtual BOOL loadSettings(readWriteSettings& reader);
    // Writes the layer's saved values through `writer`; the AND of every write, all attempted.
    virtual BOOL saveSettings(const wchar_t* log, readWriteSettings& writer);
    // Empties uiGlobalHookDLLs, uiGlobalHookDisallow and stubGlobalHookDLLs (and the derived
    // layers' hook DLL lists).
    virtual void clearHookDllLists();
    // Registers every described value, in the layer's order, in a typed item set; the result is
    // that of the last addition.
    virtual BOOL describeSettings(loadSaveDataTypeSet& set);
    // The settings archive file (getArchiveFileName), through loadFromArchiveFileAt /
    // saveToArchiveFileAt.
    virtual BOOL loadFromArchiveFile();
    virtual BOOL saveToArchiveFile();
    // The object read from / written to an archive: this layer's section (SettingDataArchive.cpp
    // has its table), then each derived layer's. Loading raises CArchiveException: badSchema for
    // a section version outside its range (before any field of that section changes),
    // endOfFile for a file that ends early, writeOnly for a storing archive; the object is then
    // partly read. Storing into a loading archive raises readOnly.
    virtual void loadFromArchive(CArchive& archive);
    virtual void storeToArchive(CArchive& archive);
    // Whether a file name is to be instrumented: every name here; MemoryData filters.
    virtual BOOL acceptsFileName(const wchar_t* name);
    // A last operation that no layer overrides and nothing calls; TRUE.
    virtual BOOL reservedOperation();

    // The archive file's name: "c:\" + the product's display name + ".vxs_x64" with every space
    // removed (c:\Velotracex64.vxs_x64).
    static stubString getArchiveFileName();
    // The file opened for reading, in an archive with a 4096-byte buffer, read with
    // loadFromArchive (whose exceptions are not caught). FALSE, with the object unchanged, when
    // the file does not open; else TRUE. The file is shared with every other access, deletion
    // included: a save (which replaces the file by a new one) can then take its place while it
    // is read, which a reader that does not share delete would refuse.
    BOOL loadFromArchiveFileAt(const wchar_t* path);
    // The archive written with storeToArchive, in an archive with a 4096-byte buffer, as a safe
    // save (platform/support/safeFileSave.h): into a temporary file beside the path, flushed,
    // then renamed into place. TRUE only when the whole file is in place. Otherwise (the
    // temporary file cannot be made, a write fails, the disk is full, the process is ended
    // half-way) FALSE, and the previous file is kept as it was (no file where there was none).
    // (Before the safe save a file that could not be written whole was deleted.)
    BOOL saveToArchiveFileAt(const wchar_t* path);

    // Whole-object operations. resetToDefaults and assign are not virtual: each layer declares
    // its own with the same flags (resetToDefaults) or taking its own type (assign), which
    // first calls the one of the layer below and then handles its own values. Called through
    // a SettingData, they reset or copy this layer only.
    //
    // This layer's defaults (see SettingData.cpp for the order). The editor colours only with
    // themeColours, the symbol settings (with discovery) only with symbolSettings, the ui
    // global hook DLL list and its flags only with hookDllLists. Left alone: the communication
    // values, the data-transfer values, the source code paths, the function hook information
    // debug record, settingsLoadStatus and the registry keys (they belong to the registry
    // operation that opened them, which closes them).
    void resetToDefaults(bool themeColours, bool hookDllLists, bool symbolSettings);
    // Copies the values of `other` (lists emptied first, applications deep-copied); not copied:
    // the source code paths, the function hook information debug record, the lock and the
    // registry keys. Self-assignment does nothing.
    void assign(const SettingData& other);

    // The data-transfer values: the ranges (see SettingData.cpp) and the defaults.
    void validateWorkerSettings();
    void validateSendSettings();
    void setDefaultWorkerSettings();
    void setDefaultSendSettings();
    void setDefaultDelayedTransferSettings();

    stubCriticalSection* getSettingsLock() { return &settingsLock; }
    int getIsGlobalSharedMemory() const { return isGlobalSharedMemory; }
    void setIsGlobalSharedMemory(int value) { isGlobalSharedMemory = value; }
    DWORD getSettingsLoadStatus() const { return settingsLoadStatus; }
    void setSettingsLoadStatus(DWORD status) { settingsLoadStatus = status; }

    // The four editor colours folded into one number.
    DWORD getColourSignature() const;
    // dataCollectionType 0 or 2 / 1 or 2 / 2.
    BOOL dataCollectionIncludesNative() const;
    BOOL dataCollectionIncludesDotNet() const;
    BOOL dataCollectionIsMixed() const;

    // Global hook DLL lists: uiGlobalHookDisallow[i] is the disallow flag of uiGlobalHookDLLs[i].
    //
    // FALSE, nothing changed, when the name is listed already (exact, case-sensitive) or the
    // list holds the engine's maximum list length of names; else appends the name and its flag.
    BOOL addGlobalHookDll(const wchar_t* name, unsigned int disallow);
    // Removes flags beyond the number of names.
    void trimGlobalHookDisallow();
    // The five built-in names with flag 1, each unless listed; TRUE when one was added.
    BOOL addDefaultGlobalHookDlls();
    // Deletes the old entries, then writes the three lists. TRUE.
    BOOL saveHookDllLists(const wchar_t* log, readWriteSettings& writer);

    // Tab display: one entry per user-interface tab, non-zero shown.
    //
    // Deletes the old entries, then writes guiTabDisplay. TRUE.
    BOOL saveGuiTabDisplay(const wchar_t* log, readWriteSettings& writer);
    // count entries, all 1 (at most the engine's maximum list length; a negative count none).
    void resetGuiTabDisplay(int count);
    // The entry; 1 for an index beyond the list.
    unsigned int isGuiTabDisplayed(unsigned int index) const;
    // Set the entry to 1, 0 or value; an index beyond the list is ignored.
    void setGuiTabDisplayed(unsigned int index);
    void clearGuiTabDisplayed(unsigned int index);
    void setGuiTabDisplayValue(unsigned int index, unsigned int value);

    // The applications to monitor.
    //
    // Empties the list and reads numApplicationsToMonitor records under
    // "applicationToMonitor_%d:" (a missing count reads none, leaving the list empty), dropping
    // incomplete ones; then upgradeTestHostEntries. TRUE.
    BOOL loadApplicationsToMonitor(readWriteSettings& reader);
    // numApplicationsToMonitor, then each record under its prefix. TRUE.
    BOOL saveApplicationsToMonitor(const wchar_t* log, readWriteSettings& writer);
    // Deletes every record.
    void clearApplicationsToMonitor();
    // clearApplicationsToMonitor, then addBuiltInTestHostEntry.
    void resetApplicationsToMonitor();
    // Appends the built-in entry for the Visual Studio test console.
    void addBuiltInTestHostEntry();
    // Adds the newer test host names to stored test console entries that have only the old ones.
    void upgradeTestHostEntries();
    // clearApplicationsToMonitor, then a copy of each record of other, in order. Without memory
    // for a copy: std::bad_alloc (the list then holds the records copied so far).
    void copyApplicationsToMonitor(const SettingData& other);
    // The first record whose matchesLaunch(exe, dll) holds, or null.
    const applicationToMonitorInfo* findApplicationToMonitorInfo(const stubString& exe, const stubString& dll) const;
    // The applications to follow for a launch: those of the matching record, resolved against
    // the launched program's folder; without a record an empty list and the launched program as
    // the default application.
    void getApplicationsToMonitor(DWORD programType, const stubString& exe, const stubString& dll,
                                  applicationToMonitorList& list, applicationToMonitor& defaultApplication) const;

    // The function hook information debug record through a reader/writer. A null reader or
    // writer gives FALSE and touches nothing; see _fhiDebugData for the groups and orders.
    BOOL readFhiDebugSettings(readWriteSettings* reader);
    BOOL writeFhiDebugSettings(const wchar_t* log, readWriteSettings* writer, BOOL saveDeveloperOptions,
                               BOOL saveStandardOptions);

    // Registry key access. `log` is the optional diagnostics log file (null for none); an
    // opener reports its final status to it with "Creating key", the closer each close with
    // "Closing Key". accessMode 1 opens for reading and writing, anything else for reading.
    // Keys still open from an earlier operation are closed before an opener opens new ones.
    //
    // HKEY_CURRENT_USER\software\maker\product. keyPath names the level reached (the failing
    // one on failure); errorText gets the failure text. On failure the opened levels are closed.
    BOOL openSettingsKey(const wchar_t* log, int accessMode, const wchar_t* software, const wchar_t* maker,
                         const wchar_t* product, const wchar_t* hiveName, stubString& errorText, stubString& keyPath);
    // Closes every open handle of `registryKeys`, the product key first; TRUE when every close
    // succeeded. Each slot is null afterwards.
    BOOL closeRegistryKeys(const wchar_t* log);
    // HKEY_USERS\hiveName\software\maker\product. On failure errorText gets the failure text
    // and the levels opened so far stay open until closeRegistryKeys.
    BOOL openDefaultUserKey(const wchar_t* log, int accessMode, const wchar_t* software, const wchar_t* maker,
                            const wchar_t* product, const wchar_t* hiveName, stubString& errorText);
    // HKEY_USERS\<LocalService SID>\software\maker\product; hiveName is not used. errorText is
    // emptied first; when the account's SID cannot be found, FALSE at once (nothing opened or
    // logged). On failure the levels opened so far stay open until closeRegistryKeys.
    BOOL openLocalServiceKey(const wchar_t* log, int accessMode, const wchar_t* software, const wchar_t* maker,
                             const wchar_t* product, const wchar_t* hiveName, stubString& errorText);

    // ---- registry operations ----------------------------------------------------------------
    // Whole-object registry load and save (SettingDataRegistry.cpp). Each holds settingsLock
    // for its whole run (traced as "SettingData::loadFromRegistry()" ...), closes every key it
    // opened before it returns and deletes its temporary file. saveTarget is one of these:
    enum saveTargetKind {
        saveToCurrentUser = 0,
        saveToDefaultUserProfile = 1, // HKEY_USERS\hiveName
        saveToLocalServiceAccount = 2,
    };
    //
    // HKEY_CURRENT_USER\software\maker\product read with loadSettings (every layer): open AND
    // load AND close. FALSE when the key does not open; then no field changes.
    BOOL loadFromRegistry(const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                          const wchar_t* hiveName, const wchar_t* log);
    // saveSettings (every layer) to one target, through writeValuesToTarget; an unknown target
    // writes nothing and gives FALSE.
    BOOL saveToRegistry(int saveTarget, const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                        const wchar_t* hiveName, const wchar_t* log);
    // saveToRegistry for targets 0, 1 and 2 in that order, all three attempted; the AND.
    BOOL saveToAllTargets(const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                          const wchar_t* hiveName, const wchar_t* log);

    // Single values of the product key that the profiler's user interface and its stub hand
    // to each other (SettingDataHandOver.cpp). Same key names and log as above; each holds
    // settingsLock for its whole run, traced "SettingData::<operation>()", and closes what it
    // opened. A key that does not open gives FALSE (or 0, or nothing) and touches no field.
    //
    // nexorID to one target, as saveToRegistry writes the whole object.
    BOOL saveIDToRegistry(int saveTarget, const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                          const wchar_t* hiveName, const wchar_t* log);
    // nexorID from the current user's key: open AND read AND close.
    BOOL loadIDFromRegistry(const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                            const wchar_t* hiveName, const wchar_t* log);
    // suppressPipeWarnings and terminatePipeWarnings (one-byte REG_BINARY each) to the current
    // user and the default profile (writeValuesWithDefaultProfileCopy); results dropped.
    void writeSuppressPipeWarning(const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                                  const wchar_t* hiveName, const wchar_t* log);
    // stubProcessHandle, stubProcessMainThreadHandle (REG_DWORD of 8 bytes) and
    // stubProcessMainThreadId (4 bytes): read from the current user's key (the AND of open,
    // reads and close) / written with the default profile copy (the AND of both steps).
    BOOL readThreadData(const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                        const wchar_t* hiveName, const wchar_t* log);
    BOOL writeThreadData(const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                         const wchar_t* hiveName, const wchar_t* log);
    // stubStartLow and stubStartHigh: read from the current user's key, then the values that
    // were read copied to the default profile (nothing when none was read); the AND of both
    // steps. / Written with the default profile copy.
    BOOL readStubStartData(const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                           const wchar_t* hiveName, const wchar_t* log);
    BOOL writeStubStartData(const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                            const wchar_t* hiveName, const wchar_t* log);

    // Launch counts, per application index, only in the current user's key:
    // "applicationLaunchCount_<index>" and "applicationLaunchedCount_<index>" (REG_DWORD, 4
    // bytes; the index written as "%d" writes it). A getter gives 0 for a missing value or a
    // key that does not open; a setter deletes the value for 0. Write failures are not reported.
    DWORD getApplicationLaunchCount(const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                                    const wchar_t* hiveName, const wchar_t* log, unsigned int index);
    void setApplicationLaunchCount(const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                                   const wchar_t* hiveName, const wchar_t* log, unsigned int index, DWORD value);
    DWORD getApplicationLaunchedCount(const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                                      const wchar_t* hiveName, const wchar_t* log, unsigned int index);
    void setApplicationLaunchedCount(const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                                     const wchar_t* hiveName, const wchar_t* log, unsigned int index, DWORD value);
    // The launched count read (0 when missing), increased by one and stored. Returns the count
    // the key holds afterwards: the new one, or the old one when it could not be stored.
    DWORD incrementApplicationLaunchedCount(const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                                            const wchar_t* hiveName, const wchar_t* log, unsigned int index);
    // Deletes every value whose name begins with "applicationLaunchCount_" /
    // "applicationLaunchedCount_" (case-sensitive).
    void resetApplicationLaunchCounts(const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                                      const wchar_t* hiveName, const wchar_t* log);
    void resetApplicationLaunchedCounts(const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                                        const wchar_t* hiveName, const wchar_t* log);
    // Index 0 resets every count of its kind; any other index deletes that one count.
    void resetApplicationLaunchCount(const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                                     const wchar_t* hiveName, const wchar_t* log, unsigned int index);
    void resetApplicationLaunchedCount(const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                                       const wchar_t* hiveName, const wchar_t* log, unsigned int index);
    // The .NET process that the launched count ignores: applicationLaunchCountIgnoreProcessId and
    // applicationLaunchCountIgnoreEnable (REG_DWORD each). The getter keeps a variable as it
    // was when its value is missing.
    void setIgnoreDotNetApplicationLaunchedCount(const wchar_t* software, const wchar_t* maker,
                                                 const wchar_t* product, const wchar_t* hiveName, const wchar_t* log,
                                                 DWORD processId, DWORD enable);
    void getIgnoreDotNetApplicationLaunchedCount(const wchar_t* software, const wchar_t* maker,
                                                 const wchar_t* product, const wchar_t* hiveName, const wchar_t* log,
                                                 DWORD& processId, DWORD& enable);
    // Whether the current user's key holds numApplicationsToMonitor (of any type and size).
    BOOL areApplicationsToMonitorInfoInRegistry(const wchar_t* software, const wchar_t* maker,
                                                const wchar_t* product, const wchar_t* hiveName, const wchar_t* log);

protected:
    // Some of the object's values as one operation writes them: a reference, for one call, to a
    // callable BOOL(const wchar_t* log, readWriteSettings& writer) that writes them through the
    // writer it is given and returns the AND of its writes. Owns nothing; pass a lambda.
    class valueWrites {
    public:
        template <typename Write>
        valueWrites(const Write& write) : callable_(&write), call_(&callWith<Write>)
        {
        }
        BOOL operator()(const wchar_t* log, readWriteSettings& writer) const { return call_(callable_, log, writer); }

    private:
        template <typename Write>
        static BOOL callWith(const void* callable, const wchar_t* log, readWriteSettings& writer)
        {
            return (*static_cast<const Write*>(callable))(log, writer) ? TRUE : FALSE;
        }
        const void* callable_;
        BOOL (*call_)(const void*, const wchar_t*, readWriteSettings&);
    };

    // The one write of every registry save of the settings model: `write` once, with a writer
    // on the target, under settingsLock (re-entrant: callers hold it with their trace names).
    // - 0, the current user: openSettingsKey for writing, write, closeRegistryKeys.
    //   open AND write AND close.
    // - 1 and 2 for an administrator (profileCopyRoute): openDefaultUserKey / openLocalServiceKey
    //   for writing, write, closeRegistryKeys. open AND write AND close; a failed open closes
    //   the levels it opened and gives FALSE.
    // - 1 and 2 for everyone else: write into a registry copy in a new temporary file
    //   (createProfileTempFile("VXX")) and hand it to the registry update service
    //   (updateViaService::updateRegistryCopy / ...LocalServiceAccount, on the pipe of
    //   profileCopyRoute, with `product`: the service writes the product key under the
    //   account's Software\Tarnwell). write AND the file written AND the service's success;
    //   the file is deleted afterwards.
    // - any other target: nothing written, FALSE.
    BOOL writeValuesToTarget(int saveTarget, const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                             const wchar_t* hiveName, const wchar_t* log, const valueWrites& write);
    // The write pattern of the single-value writers: writeValuesToTarget for the current user,
    // then for the default user profile (both run); the AND.
    BOOL writeValuesWithDefaultProfileCopy(const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                                           const wchar_t* hiveName, const wchar_t* log, const valueWrites& write);

public:
    // ---- end of registry operations ---------------------------------------------------------

    // Fields, in declaration order; the field name is the value name. Flags are 1-byte
    // booleans (stored as one byte, 0 or 1); the defaults are those that the constructor and
    // resetToDefaults set.
    bool enableDelayLoadedHooks;
    DWORD uiReceiveWorkerQueueThreshold;
    DWORD uiReceiveWorkerQueueThresholdHysterisis;
    DWORD processSleepThreshold;
    DWORD countThreshold;
    DWORD workerTimeout;
    DWORD dataFileSize;
    DWORD sendThresholdTimeout;
    DWORD sendThreshold;
    DWORD sendCountTimeout;
    DWORD sendProcessQueueThreshold;
    bool allowDelayedDataTransfer;
    bool autoAllowDelayedDataTransfer;
    DWORD uiReceiveThresholdForAutoDataTransferDelay;
    DWORD nexorID;
    DWORD contextLinesBefore;
    DWORD contextLinesAfter;
    bool displayWholeFunction;
    DWORD numLinesBefore;
    DWORD numLinesAfter;
    DWORD tabSize;
    bool allowDiagnostics;
    DWORD editingStyle; // an enumeration of the editor
    bool editInNewMsDevProcess;
    DWORD sourceColour; // COLORREF
    DWORD sourceAllocColour;
    DWORD selectedColour;
    DWORD unselectedColour;
    bool collectEnabled;
    bool feedbackWhilstInjecting;
    bool suppressPipeWarnings;
    bool terminatePipeWarnings;
    unsigned __int64 stubProcessHandle;           // a process handle value of the stub
    unsigned __int64 stubProcessMainThreadHandle; // a thread handle value of the stub
    DWORD stubProcessMainThreadId;
    DWORD stubStartLow; // the low and high halves of one 64-bit value
    DWORD stubStartHigh;
    symbolSettings symbolSettingsData;                 // reset by the constructor only when asked
    symbolLoadPreferenceInfo symbolLoadPreferenceData; // "symbolLoadPreference", "...Custom1_" ...
    CPersistStubStringArray stubGlobalHookDLLs;
    CPersistStubStringArray uiGlobalHookDLLs;
    CStubVector<unsigned int> uiGlobalHookDisallow; // one entry per uiGlobalHookDLLs entry
    bool unloadResidentGlobalHookDLLs;
    bool findFuncMatchCase;
    bool findFuncWholeFunction;
    stubString findFuncName;
    bool dontDisplayTabWarning;
    bool dontDisplayTutorialTabWarning;
    int doNotInteractWithUser;
    int dontReportWrongArchitectureDLLs;
    CStubVector<applicationToMonitorInfo*> applicationsToMonitor; // owns its records
    CPersistStubStringArray sourceCodePaths;         // loaded and saved by MemoryData
    CPersistStubStringArray sourceCode3rdPartyPaths; // loaded and saved by MemoryData
    DWORD ipcType; // an enumeration; set by the constructor only
    stubString hostName;
    bool useHostName;
    DWORD ipAddress;
    WORD portNumber;
    stubString iisDiskDirectory;
    stubString diskDirectory;
    stubString iisWebRoot;
    stubString iisIsapiDLL;
    stubString iisProcess;
    stubString iisUrl;
    stubString iisWebBrowser;
    bool iisDontShowDebugInfoMissingAgain;
    bool iisDontShowNotLinkedToServiceAPIAgain;
    bool nativeServicesDontShowNotLinkedToServiceAPIAgain;
    bool visualStudioSettingsVsLinkerUsedDontShowAgain;
    bool stopIISWebDevelopmentServerWhenBrowserClosed;
    stubString wdsServer;
    stubString wdsWebBrowser;
    stubString wdsPath;
    stubString wdsVirtualPath;
    stubString wdsURL;
    WORD wdsPort;
    DWORD defaultCoInit; // an enumeration
    int dontReportCoInitErrors;
    DWORD dataCollectionType; // 0 native, 1 .NET, 2 both
    DWORD dotNetType;         // an enumeration
    bool collectDotNetRuntimeData;
    DWORD uxTheme; // an enumeration

    // The function hook information debug record: not reset by resetToDefaults, not copied by
    // assign. Default: the product log file path, every switch 0.
    _fhiDebugData fhiDebugData;

    stubString debugLogFile;
    int debugLogFile_WriteNewFile;
    DWORD debugDataTransfer;
    int debugStartupOrder;
    int debugHookControl;
    int debugBreakpoint;
    int debugTrace;
    int debugDelayLoad;
    int debugSendPackage;
    int debugStubReceive;
    int debugDllMainHook;
    int debugHookCoordinator;
    int debugImportDescriptor;
    int debugDoAfterHook;
    int debugEnableBreakpoints;
    int debugLogComputerInfo;
    int debugResetLogFileAtStartup;
    int debugLastError;
    int debugSync;
    int debugReportIATFunctionsThatHaveBeenHooked;
    CStubVector<unsigned int> guiTabDisplay; // one entry per tab, non-zero shown
    int isGlobalSharedMemory;

    HKEY registryKeys[registryKeyCount] = {}; // the chain opened last; owned while open
    stubCriticalSection settingsLock;
    DWORD settingsLoadStatus; // 1 normal, 2 the last archive load failed and defaults were restored

    // The built-in global hook DLLs, in the order addDefaultGlobalHookDlls adds them.
    static constexpr int builtInGlobalHookDllCount = 5;
    static const wchar_t* const builtInGlobalHookDlls[builtInGlobalHookDllCount];

private:
    BOOL openKeyChain(const wchar_t* log, HKEY root, int accessMode, const wchar_t* const names[4],
                      const registryKeySlot slots[4], const stubString displayPaths[4], int levelCount,
                      stubString& errorText, int* levelReached);
    // The stored uiGlobalHookDLLs with their flags, in stored index order.
    void loadHookDllLists(readWriteSettings& reader);
};
