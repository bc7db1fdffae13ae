#include "settings/symbolSettings.h"

#include "settings/recordingSettings.h"
#include "settings/settingDataFixture.h"
#include "storage/loadSaveDataType.h"
#include "storage/readWriteSettingsToFile.h"
#include "support/ScratchFolder.h"

#include <string>
#include <vector>

using vxtest::text;

namespace {

class SymbolSettings : public vxtest::SettingDataTest {};

std::wstring systemFolder()
{
    wchar_t folder[MAX_PATH] = L"";
    GetSystemDirectoryW(folder, MAX_PATH);
    return folder;
}

std::vector<bool> flagsOf(const symbolLoadFlags& f)
{
    return {f.loadSymbolsForOperatingSystemPDB, f.loadSymbolsForApplicationPDB,   f.loadSymbolsForApplicationTDS,
            f.loadSymbolsForApplicationDWARF,   f.loadSymbolsForApplicationSTABS, f.loadSymbolsForApplicationCOFF,
            f.loadSymbolsForApplicationMAP};
}

// Restores the process-wide default of the operating system flag.
class defaultOperatingSystemPdb {
public:
    explicit defaultOperatingSystemPdb(BYTE value) : saved_(symbolLoadFlags::getDefaultOperatingSystemPdb())
    {
        symbolLoadFlags::setDefaultOperatingSystemPdb(value);
    }
    ~defaultOperatingSystemPdb() { symbolLoadFlags::setDefaultOperatingSystemPdb(saved_); }

private:
    BYTE saved_;
};

// Restores an environment variable.
class environmentValue {
public:
    environmentValue(const wchar_t* name, const wchar_t* value) : name_(name)
    {
        wchar_t old[4096];
        const DWORD length = GetEnvironmentVariableW(name, old, 4096);
        had_ = length > 0 && length < 4096;
        if (had_)
            old_ = old;
        SetEnvironmentVariableW(name, value);
    }
    ~environmentValue() { SetEnvironmentVariableW(name_.c_str(), had_ ? old_.c_str() : nullptr); }

private:
    std::wstring name_;
    std::wstring old_;
    bool had_ = false;
};

} // namespace

TEST_F(SymbolSettings, ConstructionGivesTheDefaultsWithoutDiscovery)
{
    const symbolSettings s;
    EXPECT_EQ(L"", text(s.pdbSearchPath));
    EXPECT_EQ(1, s.allowModifyPDBSearchPath);
    EXPECT_FALSE(s.symEnvVarChosen || s.symEnvVarNTSymbolPath || s.symEnvVarAltSymbolPath ||
                 s.symEnvVarAlternateSymbolPath || s.symEnvVarSymCachePath);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(s.symbolServers[i].enableSymbolServer) << i;
        EXPECT_EQ(L"", text(s.symbolServers[i].symbolServerDLL)) << i;
        EXPECT_EQ(L"", text(s.symbolServers[i].localSymbolStoreDirectory)) << i;
        EXPECT_EQ(i == 0 ? std::wstring(symbolSettings::defaultSymbolServer()) : L"",
                  text(s.symbolServers[i].symbolServer))
            << i;
        EXPECT_EQ(i == 0 ? systemFolder() : L"", text(s.symbolServers[i].exeDllDirectory)) << i;
    }
    EXPECT_NE(L"", std::wstring(symbolSettings::defaultSymbolServer()));
    EXPECT_EQ(3u, s.symbolServerLookupBehaviour);
    EXPECT_EQ(L"", text(s.pathToSymChk));
    EXPECT_FALSE(s.useSymbolServerProxy);
    EXPECT_EQ(L"", text(s.symbolServerProxyName));
    EXPECT_EQ(80u, s.symbolServerProxyPort);
    EXPECT_TRUE(s.collectDbgHelpDebugMessages);
    EXPECT_FALSE(s.debugTwlDbgHelpSymbolReader);
    EXPECT_EQ((std::vector<bool>{false, true, true, true, true, true, true}), flagsOf(s.symbolLoadPreferences));
    EXPECT_EQ(4, s.getSymbolServerCount());
}

TEST_F(SymbolSettings, TheSymbolServerDllPathFollowsTheDebugHelpFolder)
{
    EXPECT_EQ(L"", text(symbolSettings::symbolServerDllPath(FALSE, L"c:\\dbg")));
    EXPECT_EQ(L"c:\\dbg\\symsrv.dll", text(symbolSettings::symbolServerDllPath(TRUE, L"c:\\dbg")));
    EXPECT_EQ(L"symsrv.dll", text(symbolSettings::symbolServerDllPath(TRUE, L"")));
    symbolSettings s;
    s.reset(TRUE); // no debug help library choice is available here: no path, as without discovery
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(L"", text(s.symbolServers[i].symbolServerDLL)) << i;
    s.reset(FALSE);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(L"", text(s.symbolServers[i].symbolServerDLL)) << i;
}

TEST_F(SymbolSettings, ResetLeavesTheSymChkPathAndTheFlagSetAlone)
{
    symbolSettings s;
    s.pathToSymChk = L"c:\\symchk.exe";
    s.symbolLoadPreferences.loadSymbolsForApplicationMAP = false;
    s.pdbSearchPath = L"c:\\pdb";
    s.symbolServers[2].symbolServer = L"srv";
    s.reset(FALSE);
    EXPECT_EQ(L"c:\\symchk.exe", text(s.pathToSymChk));
    EXPECT_FALSE(s.symbolLoadPreferences.loadSymbolsForApplicationMAP);
    EXPECT_EQ(L"", text(s.pdbSearchPath));
    EXPECT_EQ(L"", text(s.symbolServers[2].symbolServer));
}

TEST_F(SymbolSettings, PreferenceNumbersSelectAFlagSet)
{
    defaultOperatingSystemPdb osDefault(1);
    symbolLoadPreferenceInfo info;
    symbolLoadFlags custom3;
    custom3.loadSymbolsForApplicationPDB = false;
    custom3.loadSymbolsForApplicationSTABS = false;
    custom3.loadSymbolsForOperatingSystemPDB = false;
    info.setCustomFlags(12, custom3);
    info.setCustomFlags(9, symbolLoadFlags()); // not a custom number: nothing
    info.setCustomFlags(14, symbolLoadFlags());
    struct row {
        DWORD preference;
        std::vector<bool> flags; // OS, PDB, TDS, DWARF, STABS, COFF, MAP
    } const rows[] = {
        {0, {true, true, true, true, true, true, true}},
        {1, {true, true, true, true, true, true, true}},
        {2, {true, true, false, false, false, false, false}},
        {3, {true, false, true, false, false, false, false}},
        {4, {true, false, true, true, false, false, false}},
        {5, {true, false, true, false, false, false, false}},
        {6, {true, false, false, true, false, false, false}},
        {9, {true, false, false, true, false, false, false}},
        {10, {true, true, true, true, true, true, true}},
        {12, {true, false, true, true, false, true, true}}, // a copy of custom set 3, the OS flag the default
        {14, {true, true, true, true, true, true, true}},
    };
    for (const auto& r : rows) {
        symbolLoadFlags flags;
        flags.loadSymbolsForApplicationMAP = false;
        info.getFlagsForPreference(r.preference, flags);
        EXPECT_EQ(r.flags, flagsOf(flags)) << r.preference;
    }
}

TEST_F(SymbolSettings, TheOperatingSystemFlagFollowsTheProcessWideDefault)
{
    {
        defaultOperatingSystemPdb osDefault(1);
        EXPECT_TRUE(symbolLoadFlags().loadSymbolsForOperatingSystemPDB);
        symbolLoadFlags flags;
        EXPECT_FALSE(flags.anyClear());
        flags.loadSymbolsForApplicationSTABS = false;
        EXPECT_TRUE(flags.anyClear());
    }
    EXPECT_FALSE(symbolLoadFlags().loadSymbolsForOperatingSystemPDB);
    EXPECT_TRUE(symbolLoadFlags().anyClear());
}

TEST_F(SymbolSettings, AServerIsSetOnItsOwnEntryOrTheFirstIncompleteOne)
{
    vxtest::ScratchFolder folder;
    const std::wstring dll = folder.file(L"symsrv.dll");
    ASSERT_TRUE(vxtest::writeFileBytes(dll, "x"));
    symbolSettings s;
    for (auto& entry : s.symbolServers) {
        entry.symbolServerDLL = dll.c_str();
        entry.exeDllDirectory = folder.folder().c_str();
    }
    s.symbolServers[2].symbolServer = L"https://two";
    s.symbolServers[2].localSymbolStoreDirectory = L"c:\\old";
    // Entry 0 is incomplete (no store), but entry 2 holds the server: entry 2 changes.
    s.setSymbolServer(folder.folder().c_str(), L"https://two", 0);
    EXPECT_EQ(folder.folder(), text(s.symbolServers[2].localSymbolStoreDirectory));
    EXPECT_TRUE(s.symbolServers[2].enableSymbolServer); // the three paths exist: enable 0 does not count
    EXPECT_EQ(L"", text(s.symbolServers[0].localSymbolStoreDirectory));

    s.setSymbolServer(folder.file(L"missing").c_str(), L"https://new", 1);
    EXPECT_EQ(L"https://new", text(s.symbolServers[0].symbolServer)); // the first incomplete entry
    EXPECT_FALSE(s.symbolServers[0].enableSymbolServer);              // its store is missing

    symbolSettings before = s;
    s.setSymbolServer(L"c:\\x", L"", 1); // an empty server changes nothing
    EXPECT_EQ(0, s.compareSymbolServers(before));

    stubString server, store;
    EXPECT_TRUE(s.getFirstEnabledSymbolServer(server, store));
    EXPECT_EQ(L"https://two", text(server));
    EXPECT_TRUE(s.localSymbolStoresExist());
}

TEST_F(SymbolSettings, EntriesCompareFlagFirstThenTextsIgnoringCase)
{
    symbolServerInfo a;
    a.symbolServer = L"https://A";
    symbolServerInfo b = a;
    b.symbolServer = L"https://a";
    EXPECT_EQ(0, a.compare(b));
    b.enableSymbolServer = true;
    EXPECT_EQ(1, a.compare(b));
    b = a;
    b.exeDllDirectory = L"z";
    EXPECT_NE(0, a.compare(b));
    EXPECT_TRUE(a.isIncomplete());
    a.localSymbolStoreDirectory = L"s";
    a.symbolServerDLL = L"d";
    a.exeDllDirectory = L"e";
    EXPECT_FALSE(a.isIncomplete());
}

TEST_F(SymbolSettings, LocalStoresAreMadeForEnabledEntriesWithoutTheirQuotes)
{
    vxtest::ScratchFolder folder;
    symbolSettings s;
    s.symbolServers[1].enableSymbolServer = true;
    s.symbolServers[1].localSymbolStoreDirectory = (L"\"" + folder.file(L"store") + L"\"").c_str();
    s.symbolServers[3].localSymbolStoreDirectory = folder.file(L"disabled").c_str();
    EXPECT_FALSE(s.localSymbolStoresExist());
    s.createLocalSymbolStores();
    EXPECT_TRUE(vxtest::folderExists(folder.file(L"store")));
    EXPECT_FALSE(vxtest::folderExists(folder.file(L"disabled")));
    EXPECT_TRUE(s.localSymbolStoresExist());
}

TEST_F(SymbolSettings, ASymbolPathVariableCountsOnlyWithSomethingBesidesSeparators)
{
    environmentValue nt(L"_NT_SYMBOL_PATH", L"srv*c:\\symbols*https://server");
    environmentValue alt(L"_NT_ALT_SYMBOL_PATH", L" ; * \r\n");
    environmentValue alternate(L"_NT_ALTERNATE_SYMBOL_PATH", L"*");
    environmentValue cache(L"_NT_SYMCACHE_PATH", nullptr);
    symbolSettings s;
    s.detectSymbolEnvironmentVariables();
    EXPECT_TRUE(s.symEnvVarChosen);
    EXPECT_TRUE(s.symEnvVarNTSymbolPath);
    EXPECT_FALSE(s.symEnvVarAltSymbolPath);
    EXPECT_FALSE(s.symEnvVarAlternateSymbolPath);
    EXPECT_FALSE(s.symEnvVarSymCachePath);
}

TEST_F(SymbolSettings, LoadAndSaveUseTheValueNamesInOrderAndRoundTrip)
{
    symbolSettings saved;
    saved.pdbSearchPath = L"c:\\pdb";
    saved.allowModifyPDBSearchPath = 0;
    saved.symEnvVarAltSymbolPath = true;
    saved.symbolServers[3].symbolServer = L"https://three";
    saved.symbolServers[1].enableSymbolServer = true;
    saved.symbolServerLookupBehaviour = 1;
    saved.symbolServerProxyPort = 3128;
    saved.debugTwlDbgHelpSymbolReader = true;
    saved.symbolLoadPreferences.loadSymbolsForApplicationDWARF = false;

    recordingFileSettings store;
    EXPECT_TRUE(saved.save(nullptr, store));
    std::vector<std::wstring> expected = {L"pdbSearchPath",          L"allowModifyPDBSearchPath",
                                          L"symEnvVarChosen",        L"symEnvVarNTSymbolPath",
                                          L"symEnvVarAltSymbolPath", L"symEnvVarAlternateSymbolPath",
                                          L"symEnvVarSymCachePath"};
    for (int i = 0; i < 4; ++i)
        for (const wchar_t* stem : {L"enableSymbolServer", L"symbolServerDLL", L"localSymbolStoreDirectory",
                                    L"symbolServer", L"exeDllDirectory"})
            expected.push_back(stem + std::to_wstring(i));
    for (const wchar_t* name : {L"symbolServerLookupBehaviour", L"pathToSymChk", L"collectDbgHelpDebugMessages",
                                L"debugTwlDbgHelpSymbolReader", L"useSymbolServerProxy", L"symbolServerProxyName",
                                L"symbolServerProxyPort"})
        expected.push_back(name);
    for (const wchar_t* flag :
         {L"loadSymbolsForOperatingSystemPDB", L"loadSymbolsForApplicationPDB", L"loadSymbolsForApplicationTDS",
          L"loadSymbolsForApplicationDWARF", L"loadSymbolsForApplicationSTABS", L"loadSymbolsForApplicationCOFF",
          L"loadSymbolsForApplicationMAP"})
        expected.push_back(std::wstring(L"symbolLoadPreferences") + flag);
    std::vector<std::wstring> written;
    for (const auto& call : store.calls)
        written.push_back(call.substr(call.find(L' ') + 1));
    EXPECT_EQ(expected, written);
    EXPECT_EQ(L"allowModifyPDBSearchPath", store.callsOf(L"writeInt").at(0));

    store.calls.clear();
    symbolSettings loaded;
    EXPECT_TRUE(loaded.load(store));
    std::vector<std::wstring> read;
    for (const auto& call : store.calls)
        read.push_back(call.substr(call.find(L' ') + 1));
    EXPECT_EQ(expected, read);
    EXPECT_EQ(0, loaded.compareSymbolServers(saved));
    EXPECT_EQ(L"c:\\pdb", text(loaded.pdbSearchPath));
    EXPECT_EQ(0, loaded.allowModifyPDBSearchPath);
    EXPECT_TRUE(loaded.symEnvVarAltSymbolPath);
    EXPECT_EQ(1u, loaded.symbolServerLookupBehaviour);
    EXPECT_EQ(3128u, loaded.symbolServerProxyPort);
    EXPECT_TRUE(loaded.debugTwlDbgHelpSymbolReader);
    EXPECT_TRUE(loaded.symbolLoadPreferences == saved.symbolLoadPreferences);
}

TEST_F(SymbolSettings, TheLoadPreferencesUseTheirOwnPrefixes)
{
    symbolLoadPreferenceInfo saved;
    saved.setSymbolLoadPreference(11);
    saved.customFlags[1].loadSymbolsForApplicationCOFF = false;
    recordingFileSettings store;
    EXPECT_TRUE(saved.save(nullptr, store));
    ASSERT_EQ(29u, store.calls.size());
    EXPECT_EQ(L"writeDword symbolLoadPreference", store.calls[0]);
    EXPECT_EQ(L"writeChar symbolLoadPreferenceCustom1_loadSymbolsForOperatingSystemPDB", store.calls[1]);
    EXPECT_EQ(L"writeChar symbolLoadPreferenceCustom4_loadSymbolsForApplicationMAP", store.calls[28]);
    symbolLoadPreferenceInfo loaded;
    EXPECT_TRUE(loaded.load(store));
    EXPECT_EQ(11u, loaded.getSymbolLoadPreference());
    EXPECT_FALSE(loaded.customFlags[1].loadSymbolsForApplicationCOFF);
    EXPECT_TRUE(loaded.customFlags[0].loadSymbolsForApplicationCOFF);
    // A store without them: every read fails, nothing changes.
    readWriteSettingsToFile empty;
    EXPECT_FALSE(loaded.load(empty));
    EXPECT_EQ(11u, loaded.getSymbolLoadPreference());
    loaded.reset();
    EXPECT_EQ(1u, loaded.getSymbolLoadPreference());
    EXPECT_TRUE(loaded.customFlags[1].loadSymbolsForApplicationCOFF);
}

TEST_F(SymbolSettings, DescribeNamesTheEntriesWithADash)
{
    symbolSettings s;
    loadSaveDataTypeSet set;
    s.describe(set);
    std::vector<std::string> names;
    std::vector<unsigned int> codes;
    for (unsigned int i = 0; i < set.GetCount(); ++i) {
        names.push_back(set.GetAt(i)->name);
        codes.push_back(set.GetAt(i)->typeCode);
    }
    ASSERT_EQ(41u, names.size());
    EXPECT_EQ("pdbSearchPath", names[0]);
    EXPECT_EQ(16u, codes[0]);
    EXPECT_EQ("allowModifyPDBSearchPath", names[1]);
    EXPECT_EQ(1u, codes[1]); // a flag item on the int
    EXPECT_EQ("enableSymbolServer-0", names[7]);
    EXPECT_EQ(1u, codes[7]);
    EXPECT_EQ("symbolServerDLL-0", names[8]);
    EXPECT_EQ(16u, codes[8]);
    EXPECT_EQ("exeDllDirectory-3", names[26]);
    EXPECT_EQ("symbolServerLookupBehaviour", names[27]);
    EXPECT_EQ(8u, codes[27]);
    EXPECT_EQ("symbolServerProxyPort", names[33]);
    EXPECT_EQ(6u, codes[33]);
    EXPECT_EQ("symbolLoadPreferencesloadSymbolsForOperatingSystemPDB", names[34]);
    EXPECT_EQ("symbolLoadPreferencesloadSymbolsForApplicationMAP", names[40]);
    EXPECT_EQ(1u, codes[40]);
}
