// The archive forms of the symbol settings, the flag sets and the load preferences (built by
// hand here from their element lists), and the symbol path variables read while they change.
#include "settings/symbolSettings.h"

#include "settings/archiveCause.h"
#include "support/importPatch.h"

#include <gtest/gtest.h>

#include <string>

using vxtest::archiveBytes;
using vxtest::ArchiveScratchFile;

namespace {

std::wstring text(const stubString& value)
{
    return value.c_str();
}

// A flag set's form: version 1, the seven flags.
void addFlags(archiveBytes& b, const bool (&flags)[7])
{
    b.dword(1);
    for (bool flag : flags)
        b.flag(flag);
}

const bool kFileFlags[7] = {true, false, true, false, true, false, true};

// A symbol settings form of `version` with `count` entries (entry i's texts end in i).
std::string symbolSettingsForm(DWORD version, DWORD count)
{
    archiveBytes b;
    b.string(L"c:\\pdb").dword(version).dword(count);
    for (DWORD i = 0; i < count; ++i) {
        const std::wstring n = std::to_wstring(i);
        b.byte(1).string(L"dll" + n).string(L"store" + n).string(L"server" + n).string(L"exe" + n);
    }
    b.dword(9).string(L"symchk").byte(0).byte(1).string(L"proxy").dword(3128).dword(0);
    b.byte(1).byte(0).byte(1).byte(0).byte(1);
    if (version >= 0x10001)
        b.byte(1);
    if (version >= 0x10002)
        addFlags(b, kFileFlags);
    return b.bytes();
}

class symbolSettingsArchive : public ::testing::Test {
protected:
    ArchiveScratchFile scratch;

    int load(symbolSettings& settings, const std::string& bytes, DWORD* after = nullptr)
    {
        return vxtest::loadCause(scratch, bytes + archiveBytes().dword(0xA5A5A5A5).bytes(), [&](CArchive& ar) {
            settings.loadFromArchive(ar);
            if (after != nullptr)
                ar >> *after;
        });
    }
};

TEST_F(symbolSettingsArchive, StoreWritesTheFormInItsOrderAndSetsTheLookupBehaviourTo3)
{
    symbolSettings settings;
    settings.pdbSearchPath = L"c:\\pdb";
    for (int i = 0; i < 4; ++i) {
        const std::wstring n = std::to_wstring(i);
        settings.symbolServers[i].enableSymbolServer = true;
        settings.symbolServers[i].symbolServerDLL = (L"dll" + n).c_str();
        settings.symbolServers[i].localSymbolStoreDirectory = (L"store" + n).c_str();
        settings.symbolServers[i].symbolServer = (L"server" + n).c_str();
        settings.symbolServers[i].exeDllDirectory = (L"exe" + n).c_str();
    }
    settings.symbolServerLookupBehaviour = 9;
    settings.pathToSymChk = L"symchk";
    settings.collectDbgHelpDebugMessages = false;
    settings.useSymbolServerProxy = true;
    settings.symbolServerProxyName = L"proxy";
    settings.symbolServerProxyPort = 3128;
    settings.allowModifyPDBSearchPath = 0;
    settings.symEnvVarChosen = true;
    settings.symEnvVarAltSymbolPath = true;
    settings.symEnvVarSymCachePath = true;
    settings.debugTwlDbgHelpSymbolReader = true;
    symbolLoadFlags& f = settings.symbolLoadPreferences;
    f.loadSymbolsForOperatingSystemPDB = true;
    f.loadSymbolsForApplicationPDB = false;
    f.loadSymbolsForApplicationDWARF = false;
    f.loadSymbolsForApplicationCOFF = false;

    std::string expected = symbolSettingsForm(0x10002, 4);
    // The lookup behaviour is written as 3 (the form above holds 9 there).
    const std::string nine = archiveBytes().dword(9).bytes();
    expected.replace(expected.find(nine + archiveBytes().string(L"symchk").bytes()), 4, archiveBytes().dword(3).bytes());
    EXPECT_EQ(expected, vxtest::storeArchive(scratch, [&](CArchive& ar) { settings.storeToArchive(ar); }));
    EXPECT_EQ(3u, settings.symbolServerLookupBehaviour);
}

// The versions of the form: 0x10000 has no debugTwlDbgHelpSymbolReader (it becomes 0) and no
// flag set (unchanged); 0x10001 adds the first, 0x10002 the second. Whatever the file says, every
// entry is disabled and the lookup behaviour is 3.
TEST_F(symbolSettingsArchive, EveryVersionLoadsWithWhatItHoldsAndDefaultsForTheRest)
{
    for (DWORD version : {0x10000u, 0x10001u, 0x10002u}) {
        SCOPED_TRACE(version);
        symbolSettings settings;
        settings.debugTwlDbgHelpSymbolReader = true;
        settings.symbolLoadPreferences.loadSymbolsForApplicationMAP = false; // the file's is 1
        DWORD after = 0;
        ASSERT_EQ(-1, load(settings, symbolSettingsForm(version, 4), &after));
        EXPECT_EQ(0xA5A5A5A5u, after);
        EXPECT_EQ(L"c:\\pdb", text(settings.pdbSearchPath));
        for (int i = 0; i < 4; ++i) {
            EXPECT_FALSE(settings.symbolServers[i].enableSymbolServer);
            EXPECT_EQ(L"server" + std::to_wstring(i), text(settings.symbolServers[i].symbolServer));
        }
        EXPECT_EQ(3u, settings.symbolServerLookupBehaviour);
        EXPECT_EQ(L"symchk", text(settings.pathToSymChk));
        EXPECT_FALSE(settings.collectDbgHelpDebugMessages);
        EXPECT_TRUE(settings.useSymbolServerProxy);
        EXPECT_EQ(L"proxy", text(settings.symbolServerProxyName));
        EXPECT_EQ(3128u, settings.symbolServerProxyPort);
        EXPECT_EQ(0, settings.allowModifyPDBSearchPath);
        EXPECT_TRUE(settings.symEnvVarChosen);
        EXPECT_FALSE(settings.symEnvVarNTSymbolPath);
        EXPECT_TRUE(settings.symEnvVarSymCachePath);
        EXPECT_EQ(version >= 0x10001, settings.debugTwlDbgHelpSymbolReader);
        EXPECT_EQ(version >= 0x10002, settings.symbolLoadPreferences.loadSymbolsForApplicationMAP);
        EXPECT_EQ(version >= 0x10002, settings.symbolLoadPreferences.loadSymbolsForOperatingSystemPDB);
    }
}

// More entries than the object has: the surplus is read and dropped, so that the values after
// them come from their own bytes. Fewer: the others keep their texts (and are disabled).
TEST_F(symbolSettingsArchive, EntryCountsOtherThanFourReadTheirEntriesAndNoMore)
{
    for (DWORD count : {0u, 2u, 5u, 9u}) {
        SCOPED_TRACE(count);
        symbolSettings settings;
        settings.symbolServers[3].symbolServer = L"kept";
        DWORD after = 0;
        ASSERT_EQ(-1, load(settings, symbolSettingsForm(0x10002, count), &after));
        EXPECT_EQ(0xA5A5A5A5u, after);
        EXPECT_EQ(count > 3 ? L"server3" : L"kept", text(settings.symbolServers[3].symbolServer));
        EXPECT_EQ(L"symchk", text(settings.pathToSymChk));
        EXPECT_EQ(3128u, settings.symbolServerProxyPort);
        EXPECT_TRUE(settings.debugTwlDbgHelpSymbolReader);
        EXPECT_FALSE(settings.symbolLoadPreferences.loadSymbolsForApplicationPDB);
    }
}

TEST_F(symbolSettingsArchive, VersionsOutsideTheirRangesRaiseBadSchema)
{
    struct Case {
        const char* what;
        std::string bytes;
        int form; // 0 symbolSettings, 1 symbolLoadFlags, 2 symbolLoadPreferenceInfo
    } const cases[] = {
        {"settings below the oldest", symbolSettingsForm(0xFFFF, 4), 0},
        {"settings one past the newest", symbolSettingsForm(0x10003, 4), 0},
        {"settings 0", symbolSettingsForm(0, 4), 0},
        {"flags 0", archiveBytes().dword(0).bytes() + std::string(7, '\1'), 1},
        {"flags 2", archiveBytes().dword(2).bytes() + std::string(7, '\1'), 1},
        {"preferences 0", archiveBytes().dword(0).dword(3).bytes(), 2},
        {"preferences 2", archiveBytes().dword(2).dword(3).bytes(), 2},
        {"a preference's flag set of version 2",
         archiveBytes().dword(1).dword(3).dword(2).bytes() + std::string(7, '\1'), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        symbolSettings settings;
        symbolLoadFlags flags;
        symbolLoadPreferenceInfo preferences;
        const int cause = vxtest::loadCause(scratch, c.bytes, [&](CArchive& ar) {
            if (c.form == 0)
                settings.loadFromArchive(ar);
            else if (c.form == 1)
                flags.loadFromArchive(ar);
            else
                preferences.loadFromArchive(ar);
        });
        EXPECT_EQ(CArchiveException::badSchema, cause);
    }
}

TEST_F(symbolSettingsArchive, LoadPreferencesStoreAndLoadInTheirForm)
{
    symbolLoadPreferenceInfo saved;
    saved.symbolLoadPreference = 12;
    saved.customFlags[2].loadSymbolsForApplicationTDS = false;
    saved.customFlags[3].loadSymbolsForOperatingSystemPDB = true;
    archiveBytes expected;
    expected.dword(1).dword(12);
    for (int set = 0; set < 4; ++set) {
        const bool flags[7] = {set == 3, true, set != 2, true, true, true, true};
        addFlags(expected, flags);
    }
    const std::string bytes = vxtest::storeArchive(scratch, [&](CArchive& ar) { saved.storeToArchive(ar); });
    EXPECT_EQ(expected.bytes(), bytes);

    symbolLoadPreferenceInfo loaded;
    ASSERT_EQ(-1, vxtest::loadCause(scratch, bytes, [&](CArchive& ar) { loaded.loadFromArchive(ar); }));
    EXPECT_EQ(12u, loaded.symbolLoadPreference);
    for (int set = 0; set < 4; ++set)
        EXPECT_TRUE(saved.customFlags[set] == loaded.customFlags[set]) << set;
}

// ---- the symbol path variables ----------------------------------------------------------------

// GetEnvironmentVariableW as the settings code calls it, with a variable that another thread
// makes longer right after its length was asked for.
typedef DWORD(WINAPI* getEnvironmentVariableFunction)(LPCWSTR, LPWSTR, DWORD);
getEnvironmentVariableFunction g_realGetEnvironmentVariable = nullptr;
const wchar_t* g_growingTo = nullptr;

DWORD WINAPI growingGetEnvironmentVariable(LPCWSTR name, LPWSTR buffer, DWORD size)
{
    const DWORD result = g_realGetEnvironmentVariable(name, buffer, size);
    if (buffer == nullptr && g_growingTo != nullptr && wcscmp(name, L"_NT_SYMBOL_PATH") == 0) {
        SetEnvironmentVariableW(name, g_growingTo);
        g_growingTo = nullptr;
    }
    return result;
}

TEST(symbolSettingsEnvironment, AVariableThatGrowsBetweenItsLengthAndItsReadIsReadWhole)
{
    importPatch patch = {"GetEnvironmentVariableW", reinterpret_cast<void**>(&g_realGetEnvironmentVariable),
                         reinterpret_cast<void*>(&growingGetEnvironmentVariable)};
    getEnvironmentVariableFunction real = nullptr;
    ASSERT_GT(patchImports(nullptr, &patch, 1), 0);
    real = g_realGetEnvironmentVariable;
    // A value that is not usable grows into one that is.
    SetEnvironmentVariableW(L"_NT_SYMBOL_PATH", L";");
    g_growingTo = L"srv*c:\\symbols*https://symbols.example";
    symbolSettings settings;
    settings.detectSymbolEnvironmentVariables();
    EXPECT_EQ(nullptr, g_growingTo) << "the variable did not grow";
    EXPECT_TRUE(settings.symEnvVarNTSymbolPath);
    EXPECT_TRUE(settings.symEnvVarChosen);
    SetEnvironmentVariableW(L"_NT_SYMBOL_PATH", nullptr);
    // Put the import entry back.
    getEnvironmentVariableFunction replaced = nullptr;
    importPatch back = {"GetEnvironmentVariableW", reinterpret_cast<void**>(&replaced), reinterpret_cast<void*>(real)};
    patchImports(nullptr, &back, 1);
}

} // namespace
