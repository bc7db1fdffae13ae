#pragma once
// Where and how the profiler's symbol reader finds debug information:
//   symbolLoadFlags           which kinds of debug information to load (seven 1-byte flags)
//   symbolServerInfo          one symbol server entry for the system's "symsrv.dll"
//   symbolSettings            the PDB search path, the symbol path environment variables to
//                             honour, four symbol server entries, a proxy and a flag set
//   symbolLoadPreferenceInfo  a preference number and four user-defined flag sets
// SettingData holds a symbolSettings and a symbolLoadPreferenceInfo as plain members.
//
// Value names through a reader/writer: a flag set's names are its prefix followed directly by
// the flag name ("symbolLoadPreferences" inside symbolSettings, "symbolLoadPreferenceCustom1_"
// ... "symbolLoadPreferenceCustom4_" for the custom sets); symbol server entry i uses
// "enableSymbolServer%d", "symbolServerDLL%d", "localSymbolStoreDirectory%d", "symbolServer%d",
// "exeDllDirectory%d", and in a typed item set the same names with "-%d".
//
// Archive forms (their element tables are in symbolSettings.cpp). Loading raises
// CArchiveException: badSchema for a version outside the accepted range, endOfFile for a file
// that ends early; nothing here catches it.
#include "platform/support/stubString.h"

#include <windows.h>

class CArchive;
class loadSaveDataTypeSet;
class readWriteSettings;

class symbolLoadFlags {
public:
    // The defaults of reset.
    symbolLoadFlags() { reset(); }

    // The six application flags 1; the operating system flag the process-wide default.
    void reset();
    // TRUE when at least one of the seven flags is 0.
    BOOL anyClear() const;

    // The seven flags in order under prefix + flag name; load and save give the AND of their
    // seven results (every one attempted), describe the result of its last addition.
    BOOL load(const wchar_t* prefix, readWriteSettings& reader);
    BOOL save(const wchar_t* log, const wchar_t* prefix, readWriteSettings& writer) const;
    BOOL describe(const wchar_t* prefix, loadSaveDataTypeSet& set);
    // DWORD version 1, then the seven flags as BYTEs; loading accepts only version 1.
    void storeToArchive(CArchive& ar);
    void loadFromArchive(CArchive& ar);

    // The process-wide default of loadSymbolsForOperatingSystemPDB: 0 until set.
    static void setDefaultOperatingSystemPdb(BYTE value);
    static BYTE getDefaultOperatingSystemPdb();

    bool getLoadSymbolsForOperatingSystemPDB() const { return loadSymbolsForOperatingSystemPDB; }
    bool getLoadSymbolsForApplicationPDB() const { return loadSymbolsForApplicationPDB; }
    bool getLoadSymbolsForApplicationTDS() const { return loadSymbolsForApplicationTDS; }
    bool getLoadSymbolsForApplicationDWARF() const { return loadSymbolsForApplicationDWARF; }
    bool getLoadSymbolsForApplicationSTABS() const { return loadSymbolsForApplicationSTABS; }
    bool getLoadSymbolsForApplicationCOFF() const { return loadSymbolsForApplicationCOFF; }
    bool getLoadSymbolsForApplicationMAP() const { return loadSymbolsForApplicationMAP; }
    void setLoadSymbolsForOperatingSystemPDB(bool value) { loadSymbolsForOperatingSystemPDB = value; }
    void setLoadSymbolsForApplicationPDB(bool value) { loadSymbolsForApplicationPDB = value; }
    void setLoadSymbolsForApplicationTDS(bool value) { loadSymbolsForApplicationTDS = value; }
    void setLoadSymbolsForApplicationDWARF(bool value) { loadSymbolsForApplicationDWARF = value; }
    void setLoadSymbolsForApplicationSTABS(bool value) { loadSymbolsForApplicationSTABS = value; }
    void setLoadSymbolsForApplicationCOFF(bool value) { loadSymbolsForApplicationCOFF = value; }
    void setLoadSymbolsForApplicationMAP(bool value) { loadSymbolsForApplicationMAP = value; }

    friend bool operator==(const symbolLoadFlags& a, const symbolLoadFlags& b);
    friend bool operator!=(const symbolLoadFlags& a, const symbolLoadFlags& b) { return !(a == b); }

    // In this order; each name is also the suffix of the flag's value name.
    bool loadSymbolsForOperatingSystemPDB;
    bool loadSymbolsForApplicationPDB;
    bool loadSymbolsForApplicationTDS;
    bool loadSymbolsForApplicationDWARF;
    bool loadSymbolsForApplicationSTABS;
    bool loadSymbolsForApplicationCOFF;
    bool loadSymbolsForApplicationMAP;
};

class symbolServerInfo {
public:
    // Flag 0, every text empty.
    void reset();
    // The flag becomes 1 when symbolServerDLL, localSymbolStoreDirectory and exeDllDirectory
    // all exist, else 0.
    void validate();
    // Any of symbolServer, localSymbolStoreDirectory, symbolServerDLL, exeDllDirectory empty.
    BOOL isIncomplete() const;
    // 1 when the flags differ; otherwise the first non-zero CompareNoCase of symbolServerDLL,
    // localSymbolStoreDirectory, symbolServer, exeDllDirectory; 0 when all are equal.
    int compare(const symbolServerInfo& other) const;

    bool getEnableSymbolServer() const { return enableSymbolServer; }
    void setEnableSymbolServer(bool value) { enableSymbolServer = value; }
    const stubString& getSymbolServerDLL() const { return symbolServerDLL; }
    const stubString& getLocalSymbolStoreDirectory() const { return localSymbolStoreDirectory; }
    const stubString& getSymbolServer() const { return symbolServer; }
    const stubString& getExeDllDirectory() const { return exeDllDirectory; }
    void setSymbolServerDLL(const stubString& text) { symbolServerDLL = text; }
    void setLocalSymbolStoreDirectory(const stubString& text) { localSymbolStoreDirectory = text; }
    void setSymbolServer(const stubString& text) { symbolServer = text; }
    void setExeDllDirectory(const stubString& text) { exeDllDirectory = text; }
    BOOL hasSymbolServerDLL() const { return symbolServerDLL.IsEmpty() ? FALSE : TRUE; }
    BOOL hasLocalSymbolStoreDirectory() const { return localSymbolStoreDirectory.IsEmpty() ? FALSE : TRUE; }
    BOOL hasSymbolServer() const { return symbolServer.IsEmpty() ? FALSE : TRUE; }
    BOOL hasExeDllDirectory() const { return exeDllDirectory.IsEmpty() ? FALSE : TRUE; }

    // In this order.
    bool enableSymbolServer = false;
    stubString symbolServerDLL;           // path of the symbol server DLL
    stubString localSymbolStoreDirectory; // local store folder
    stubString symbolServer;              // server address
    stubString exeDllDirectory;           // folder of the executables and DLLs the entry serves
};

class symbolSettings {
public:
    static constexpr int symbolServerCount = 4;

    // The members, then reset(0).
    symbolSettings();
    // Every field, the four entries and the flag set.
    symbolSettings(const symbolSettings& other) = default;
    // The check sees the compiler's own loop variable of the array copy (__i0).
    symbolSettings& operator=(const symbolSettings& other) = default; // NOLINT(bugprone-reserved-identifier)

    // The defaults of the field table; pathToSymChk and the flag set are not changed. With
    // `discover` non-zero the symbol server DLL is looked for in the folder of the chosen debug
    // help library; with 0, or while no such choice is available, its path is empty.
    void reset(BOOL discover);
    // Reads every value in the load order; a missing value keeps its field. TRUE.
    BOOL load(readWriteSettings& reader);
    // Writes the same values in the same order; the AND of every write, all attempted.
    BOOL save(const wchar_t* log, readWriteSettings& writer) const;
    // Registers the same values in the same order with their item type codes.
    BOOL describe(loadSaveDataTypeSet& set);
    // The archive form (version 0x10002; loading accepts 0x10000 to 0x10002). Storing sets
    // symbolServerLookupBehaviour to 3 before it is written; after loading every entry is
    // disabled and symbolServerLookupBehaviour is 3, whatever the archive held. An entry count
    // above four: the entries beyond the fourth are read and dropped.
    void storeToArchive(CArchive& ar);
    void loadFromArchive(CArchive& ar);

    // Which symbol path environment variables are usable, then symEnvVarChosen 1.
    void detectSymbolEnvironmentVariables();

    int getSymbolServerCount() const { return symbolServerCount; }
    // An empty server changes nothing. Otherwise the entry whose symbolServer is `server`, or the
    // first incomplete one, gets the store, the server and the flag, and is validated.
    void setSymbolServer(const stubString& localStore, const stubString& server, BYTE enable);
    // The first non-zero compare of the entries 0-3, else 0.
    int compareSymbolServers(const symbolSettings& other) const;
    // The server and store of the first enabled entry; FALSE when none is enabled.
    BOOL getFirstEnabledSymbolServer(stubString& server, stubString& localStore) const;
    // CreateDirectoryW for the store of every enabled entry that has one (quotes removed).
    void createLocalSymbolStores() const;
    // TRUE unless an enabled entry names a store (quotes removed) that is not an existing folder.
    BOOL localSymbolStoresExist() const;

    // The symbol server DLL path for a debug help folder: the folder, "\" when it is not empty,
    // "symsrv.dll"; empty without discovery.
    static stubString symbolServerDllPath(BOOL discover, const stubString& debugHelpFolder);
    // The default symbol server address.
    static const wchar_t* defaultSymbolServer();

    // In this order; the field name is the value name.
    stubString pdbSearchPath;
    int allowModifyPDBSearchPath = 1;
    bool symEnvVarChosen = false;
    bool symEnvVarNTSymbolPath = false;
    bool symEnvVarAltSymbolPath = false;
    bool symEnvVarAlternateSymbolPath = false;
    bool symEnvVarSymCachePath = false;
    symbolServerInfo symbolServers[symbolServerCount];
    DWORD symbolServerLookupBehaviour = 3; // an enumeration of the symbol reader
    stubString pathToSymChk;
    bool useSymbolServerProxy = false;
    stubString symbolServerProxyName;
    DWORD symbolServerProxyPort = 80;
    bool collectDbgHelpDebugMessages = true;
    bool debugTwlDbgHelpSymbolReader = false;
    symbolLoadFlags symbolLoadPreferences;
};

class symbolLoadPreferenceInfo {
public:
    symbolLoadPreferenceInfo() = default;
    symbolLoadPreferenceInfo(const symbolLoadPreferenceInfo& other) = default;
    symbolLoadPreferenceInfo& operator=(const symbolLoadPreferenceInfo& other) = default;

    // symbolLoadPreference 1 and the four custom sets reset.
    void reset();
    // symbolLoadPreference, then the custom sets 1-4; the AND of the five results.
    BOOL load(readWriteSettings& reader);
    BOOL save(const wchar_t* log, readWriteSettings& writer) const;
    // DWORD version 1, DWORD symbolLoadPreference, then the custom sets 1-4 in the flag set's
    // archive form; loading accepts only version 1.
    void storeToArchive(CArchive& ar);
    void loadFromArchive(CArchive& ar);

    // The flag set that a preference number selects (the operating system flag always the
    // process-wide default): 2 PDB; 3, 5 TDS; 4 TDS and DWARF; 6-9 DWARF; 10-13 a copy of custom
    // set 1-4; any other number all six application flags.
    void getFlagsForPreference(DWORD preference, symbolLoadFlags& flags) const;
    // Sets custom set 1-4 for the preference 10-13; other numbers change nothing.
    void setCustomFlags(DWORD preference, const symbolLoadFlags& flags);

    DWORD getSymbolLoadPreference() const { return symbolLoadPreference; }
    void setSymbolLoadPreference(DWORD preference) { symbolLoadPreference = preference; }

    static constexpr int customFlagSetCount = 4;

    // In this order.
    DWORD symbolLoadPreference = 1;
    symbolLoadFlags customFlags[customFlagSetCount]; // "symbolLoadPreferenceCustom1_" ... "4_"
};
