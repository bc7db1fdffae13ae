#pragma once
// SettingData: the base layer of the profiler's settings model
// (SettingData -> SettingDataPerformance -> MemoryData).
//
// It holds the settings that every tool of the profiler shares and opens the product key
// itself for its registry operations. The object owns its members; `registryKeys` are open
// only inside one registry operation, which holds `settingsLock` from before the open until
// after the close.
#include "diagnostics/stubCriticalSection.h"
#include "options/fhiDebugData.h"
#include "platform/support/CNexorStubObject.h"
#include "platform/support/stubString.h"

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

    explicit SettingData(bool resetSymbolSettings);
    // Closes any open registry keys (without a log).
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
    // The settings archive file: open it and loadFromArchive / create it and storeToArchive.
    virtual BOOL loadFromArchiveFile();
    virtual BOOL saveToArchiveFile();
    // The object read from / written to an archive.
    virtual void loadFromArchive(CArchive& archive);
    virtual void storeToArchive(CArchive& archive);
    // Whether a file name is to be instrumented: every name here; MemoryData filters.
    virtual BOOL acceptsFileName(const wchar_t* name);
    // A last operation that no layer overrides and nothing calls; TRUE.
    virtual BOOL reservedOperation();

    stubCriticalSection* getSettingsLock() { return &settingsLock; }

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

    // Fields, in declaration order; the field name is the value name. The remaining fields
    // of this layer take their places as the marked groups are filled in.
    //
    // ... the data transfer, display, editor, hook DLL, IIS and web server values go here ...

    // The function hook information debug record: not reset by resetToDefaults, not copied by
    // assign. Default: the product log file path, every switch 0.
    _fhiDebugData fhiDebugData;

    // ... debugLogFile, debugLogFile_WriteNewFile, debugDataTransfer, debugStartupOrder ...
    //     debugSendPackage, debugStubReceive go here ...
    int debugDllMainHook = 0;
    // ... debugHookCoordinator ... debugReportIATFunctionsThatHaveBeenHooked, guiTabDisplay,
    //     isGlobalSharedMemory go here ...

    HKEY registryKeys[registryKeyCount] = {}; // the chain opened last; owned while open
    stubCriticalSection settingsLock;
    // ... settingsLoadStatus goes here ...

private:
    BOOL openKeyChain(const wchar_t* log, HKEY root, int accessMode, const wchar_t* const names[4],
                      const registryKeySlot slots[4], const stubString displayPaths[4], int levelCount,
                      stubString& errorText, int* levelReached);
};
