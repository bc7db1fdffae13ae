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

    // Whole-object registry load and save (SettingDataRegistry.cpp). Each holds settingsLock
    // for its whole run (traced as "SettingData::loadFromRegistry()" ...), closes every key it
    // opened before it returns and deletes its temporary file. saveTarget: 0 the current
    // user, 1 the default user profile (HKEY_USERS\hiveName), 2 the LocalService account.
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
