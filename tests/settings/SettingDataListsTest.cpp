// SettingData's global hook DLL lists and tab display: the list operations, and how the lists
// are stored and come back.
#include "settings/SettingData.h"

#include "platform/support/uniqueHandle.h"
#include "settings/recordingSettings.h"
#include "settings/settingDataFixture.h"
#include "storage/readWriteSettingsToFile.h"
#include "storage/readWriteSettingsToRegistry.h"
#include "support/ScratchFolder.h"

#include <string>
#include <utility>
#include <vector>

using vxtest::queryRawValue;

namespace {

const wchar_t kProductPath[] = L"Software\\Tarnwell\\Velotracex64";

typedef std::vector<std::pair<std::wstring, unsigned int>> dllFlags;

dllFlags hookDlls(const SettingData& settings)
{
    dllFlags out;
    for (unsigned int i = 0; i < settings.uiGlobalHookDLLs.GetCount(); ++i)
        out.emplace_back(settings.uiGlobalHookDLLs.GetAt(i)->c_str(),
                         i < settings.uiGlobalHookDisallow.GetCount() ? settings.uiGlobalHookDisallow.GetAt(i) : 99u);
    return out;
}

const dllFlags kBuiltIn = {
    {L"hmpalert.dll", 1}, {L"imghook.dll", 1}, {L"sugarsyncshellext.dll", 1}, {L"sscbfsmntnt3.dll", 1}, {L"pghook.dll", 1},
};

dllFlags plus(dllFlags first, const dllFlags& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

class SettingDataLists : public vxtest::SettingDataTest {
protected:
    void SetUp() override
    {
        SettingDataTest::SetUp();
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kProductPath, 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, key_.put(), nullptr));
    }
    void TearDown() override
    {
        key_.close();
        SettingDataTest::TearDown();
    }
    HKEY key() const { return key_.get(); }

    void storeText(const std::wstring& name, const std::wstring& text)
    {
        RegSetValueExW(key(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    void storeDword(const std::wstring& name, DWORD value)
    {
        RegSetValueExW(key(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    }
    // The list as the registry back-end stores it: names under "[uiGlobalHookDLLs]SS<i>", flags
    // under "[uiGlobalHookDisallow]I<i>".
    void storeHookDlls(const std::vector<std::wstring>& names, const std::vector<DWORD>& flags)
    {
        for (size_t i = 0; i < names.size(); ++i)
            storeText(L"[uiGlobalHookDLLs]SS" + std::to_wstring(i), names[i]);
        for (size_t i = 0; i < flags.size(); ++i)
            storeDword(L"[uiGlobalHookDisallow]I" + std::to_wstring(i), flags[i]);
    }
    void load(SettingData& settings)
    {
        readWriteSettingsToRegistry reader;
        reader.setKey(key());
        settings.loadSettings(reader);
    }
    void saveLists(SettingData& settings)
    {
        readWriteSettingsToRegistry writer;
        writer.setKey(key());
        EXPECT_TRUE(settings.saveHookDllLists(nullptr, writer));
        EXPECT_TRUE(settings.saveGuiTabDisplay(nullptr, writer));
    }

private:
    uniqueKey key_;
};

} // namespace

// ---------------------------------------------------------------------------------------
// The list operations

TEST_F(SettingDataLists, AddingANameThatDiffersOnlyInCaseAddsASixthEntry)
{
    SettingData settings(false);
    EXPECT_TRUE(settings.addGlobalHookDll(L"HMPALERT.DLL", 0));
    EXPECT_EQ(plus(kBuiltIn, {{L"HMPALERT.DLL", 0}}), hookDlls(settings));
    EXPECT_FALSE(settings.addGlobalHookDll(L"HMPALERT.DLL", 1)); // now listed: nothing changes
    EXPECT_FALSE(settings.addGlobalHookDll(L"imghook.dll", 0));
    EXPECT_EQ(plus(kBuiltIn, {{L"HMPALERT.DLL", 0}}), hookDlls(settings));
}

TEST_F(SettingDataLists, TheBuiltInNamesAreAddedOnlyWhereMissing)
{
    SettingData settings(false);
    EXPECT_FALSE(settings.addDefaultGlobalHookDlls());
    settings.clearHookDllLists();
    EXPECT_EQ(dllFlags(), hookDlls(settings));
    EXPECT_TRUE(settings.addGlobalHookDll(L"pghook.dll", 0));
    EXPECT_TRUE(settings.addDefaultGlobalHookDlls());
    EXPECT_EQ((dllFlags{{L"pghook.dll", 0},
                        {L"hmpalert.dll", 1},
                        {L"imghook.dll", 1},
                        {L"sugarsyncshellext.dll", 1},
                        {L"sscbfsmntnt3.dll", 1}}),
              hookDlls(settings));
}

TEST_F(SettingDataLists, TrimmingDropsFlagsBeyondTheNames)
{
    SettingData settings(false);
    settings.uiGlobalHookDisallow.Add(7);
    settings.uiGlobalHookDisallow.Add(8);
    settings.trimGlobalHookDisallow();
    EXPECT_EQ(5u, settings.uiGlobalHookDisallow.GetCount());
    EXPECT_EQ(kBuiltIn, hookDlls(settings));
}

// A rewrite deletes the engine's longest list of old entries before it writes: a longer list
// would leave entries behind that come back on the next load.
TEST_F(SettingDataLists, AddingStopsAtTheLongestListARewriteClears)
{
    SettingData settings(false);
    const unsigned int longest = readWriteSettings::getMaxArrayItems();
    for (unsigned int i = settings.uiGlobalHookDLLs.GetCount(); i < longest; ++i)
        ASSERT_TRUE(settings.addGlobalHookDll((L"hook" + std::to_wstring(i) + L".dll").c_str(), 0)) << i;
    EXPECT_FALSE(settings.addGlobalHookDll(L"oneTooMany.dll", 0));
    EXPECT_EQ(longest, settings.uiGlobalHookDLLs.GetCount());
    EXPECT_EQ(longest, settings.uiGlobalHookDisallow.GetCount());

    settings.resetGuiTabDisplay(static_cast<int>(longest) + 5);
    EXPECT_EQ(longest, settings.guiTabDisplay.GetCount());
}

TEST_F(SettingDataLists, TabDisplayAnswersOneBeyondTheListAndNeverGrows)
{
    SettingData settings(false);
    EXPECT_EQ(1u, settings.isGuiTabDisplayed(0)); // empty list
    settings.resetGuiTabDisplay(3);
    ASSERT_EQ(3u, settings.guiTabDisplay.GetCount());
    settings.clearGuiTabDisplayed(1);
    settings.setGuiTabDisplayValue(2, 7);
    EXPECT_EQ(1u, settings.isGuiTabDisplayed(0));
    EXPECT_EQ(0u, settings.isGuiTabDisplayed(1));
    EXPECT_EQ(7u, settings.isGuiTabDisplayed(2));
    EXPECT_EQ(1u, settings.isGuiTabDisplayed(3));
    settings.clearGuiTabDisplayed(3);
    settings.setGuiTabDisplayValue(10, 0);
    settings.setGuiTabDisplayed(1);
    EXPECT_EQ(3u, settings.guiTabDisplay.GetCount());
    EXPECT_EQ(1u, settings.isGuiTabDisplayed(1));
    EXPECT_EQ(1u, settings.isGuiTabDisplayed(3));
    settings.resetGuiTabDisplay(-1);
    EXPECT_EQ(0u, settings.guiTabDisplay.GetCount());
}

// ---------------------------------------------------------------------------------------
// Loading the hook DLL list

TEST_F(SettingDataLists, AStoredListWithABuiltInNameKeepsItsFlagAndGetsNoSecondCopy)
{
    storeHookDlls({L"pghook.dll", L"mine.dll"}, {0, 0});
    SettingData settings(false);
    load(settings);
    EXPECT_EQ((dllFlags{{L"pghook.dll", 0},
                        {L"mine.dll", 0},
                        {L"hmpalert.dll", 1},
                        {L"imghook.dll", 1},
                        {L"sugarsyncshellext.dll", 1},
                        {L"sscbfsmntnt3.dll", 1}}),
              hookDlls(settings));
}

TEST_F(SettingDataLists, StoredFlagsBeyondTheNamesAreCutOnLoad)
{
    storeHookDlls({L"a.dll"}, {1, 0, 1, 1});
    SettingData settings(false);
    load(settings);
    EXPECT_EQ(plus({{L"a.dll", 1}}, kBuiltIn), hookDlls(settings));
}

// Names without a stored flag get 0 before the built-in names are added with 1, so that every
// flag stays with its own name.
TEST_F(SettingDataLists, NamesWithoutAStoredFlagGetZeroBeforeTheBuiltInNamesAreAdded)
{
    storeHookDlls({L"a.dll", L"b.dll", L"c.dll"}, {1});
    SettingData settings(false);
    load(settings);
    EXPECT_EQ(plus({{L"a.dll", 1}, {L"b.dll", 0}, {L"c.dll", 0}}, kBuiltIn), hookDlls(settings));
    EXPECT_EQ(settings.uiGlobalHookDLLs.GetCount(), settings.uiGlobalHookDisallow.GetCount());
}

// The registry hands list entries back in its name map's walk order (twelve names come back as
// items 2 to 11, then 0 and 1); each name must still get the flag stored under its own index.
TEST_F(SettingDataLists, TwelveNamesKeepTheirOwnFlagsThroughSaveAndLoadAgainAndAgain)
{
    SettingData saved(false);
    saved.clearHookDllLists();
    dllFlags expected;
    for (int i = 0; i < 12; ++i) {
        const std::wstring name = L"hook" + std::to_wstring(i) + L".dll";
        ASSERT_TRUE(saved.addGlobalHookDll(name.c_str(), i % 3 == 0 ? 1 : 0));
        expected.emplace_back(name, i % 3 == 0 ? 1 : 0);
    }
    saveLists(saved);
    expected = plus(expected, kBuiltIn);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        SettingData loaded(false);
        load(loaded);
        EXPECT_EQ(expected, hookDlls(loaded));
        saveLists(loaded);
    }
}

// An index at or beyond the longest list is not trusted by any list read: the flag stored
// under it is never read, so the name stored under it is left out too rather than taken with
// another flag; and a rewrite, which deletes that many old entries, could not remove it.
TEST_F(SettingDataLists, NamesStoredAtOrBeyondTheLongestListAreLeftOut)
{
    storeHookDlls({L"a.dll"}, {1});
    storeText(L"[uiGlobalHookDLLs]SS999", L"last.dll");
    storeDword(L"[uiGlobalHookDisallow]I999", 1);
    storeText(L"[uiGlobalHookDLLs]SS1000", L"far.dll");
    storeDword(L"[uiGlobalHookDisallow]I1000", 1);
    storeText(L"[uiGlobalHookDLLs]SS4294967296", L"farther.dll");
    SettingData settings(false);
    load(settings);
    EXPECT_EQ(plus({{L"a.dll", 1}, {L"last.dll", 1}}, kBuiltIn), hookDlls(settings));
}

// A settings file holding more names than the longest list gives the first that many.
TEST_F(SettingDataLists, ASettingsFileGivesNoMoreNamesThanTheLongestList)
{
    const unsigned int longest = readWriteSettings::getMaxArrayItems();
    readWriteSettingsToFile file;
    for (unsigned int i = 0; i < longest + 5; ++i) {
        const std::wstring index = std::to_wstring(i);
        file.writeStubString(nullptr, (L"[uiGlobalHookDLLs]I" + index).c_str(), (L"h" + index + L".dll").c_str());
        file.writeUInt(nullptr, (L"[uiGlobalHookDisallow]I" + index).c_str(), i % 2);
    }
    SettingData settings(false);
    settings.loadSettings(file);
    ASSERT_EQ(longest, settings.uiGlobalHookDLLs.GetCount());
    ASSERT_EQ(longest, settings.uiGlobalHookDisallow.GetCount());
    EXPECT_EQ(L"h999.dll", vxtest::text(*settings.uiGlobalHookDLLs.GetAt(longest - 1)));
    EXPECT_EQ(1u, settings.uiGlobalHookDisallow.GetAt(longest - 1));
}

TEST_F(SettingDataLists, ThroughASettingsFileTheListsKeepTheirOrderAndFlags)
{
    vxtest::ScratchFolder folder;
    const std::wstring file = folder.file(L"lists.bin");
    SettingData saved(false);
    saved.clearHookDllLists();
    saved.addGlobalHookDll(L"x.dll", 0);
    saved.addGlobalHookDll(L"y.dll", 1);
    saved.stubGlobalHookDLLs.addString(L"stub.dll");
    saved.resetGuiTabDisplay(2);
    saved.clearGuiTabDisplayed(0);
    {
        readWriteSettingsToFile writer;
        writer.setFileName(file.c_str());
        saved.saveHookDllLists(nullptr, writer);
        saved.saveGuiTabDisplay(nullptr, writer);
    }
    readWriteSettingsToFile reader;
    ASSERT_TRUE(reader.loadFromFile(file.c_str()));
    SettingData loaded(false);
    loaded.loadSettings(reader);
    EXPECT_EQ(plus({{L"x.dll", 0}, {L"y.dll", 1}}, kBuiltIn), hookDlls(loaded));
    ASSERT_EQ(1u, loaded.stubGlobalHookDLLs.GetCount());
    EXPECT_EQ(L"stub.dll", vxtest::text(*loaded.stubGlobalHookDLLs.GetAt(0)));
    ASSERT_EQ(2u, loaded.guiTabDisplay.GetCount());
    EXPECT_EQ(0u, loaded.guiTabDisplay.GetAt(0));
    EXPECT_EQ(1u, loaded.guiTabDisplay.GetAt(1));
}

TEST_F(SettingDataLists, ALoadReplacesTheListsItReads)
{
    storeHookDlls({L"a.dll"}, {0});
    storeText(L"[stubGlobalHookDLLs]SS0", L"stub.dll");
    storeDword(L"[guiTabDisplay]I0", 0);
    SettingData settings(false);
    settings.addGlobalHookDll(L"held.dll", 1);
    settings.stubGlobalHookDLLs.addString(L"held-stub.dll");
    settings.resetGuiTabDisplay(4);
    load(settings);
    EXPECT_EQ(plus({{L"a.dll", 0}}, kBuiltIn), hookDlls(settings));
    ASSERT_EQ(1u, settings.stubGlobalHookDLLs.GetCount());
    EXPECT_EQ(L"stub.dll", vxtest::text(*settings.stubGlobalHookDLLs.GetAt(0)));
    ASSERT_EQ(1u, settings.guiTabDisplay.GetCount());
    EXPECT_EQ(0u, settings.guiTabDisplay.GetAt(0));
}

// ---------------------------------------------------------------------------------------
// Saving the lists

TEST_F(SettingDataLists, ARewriteOfShorterListsLeavesNoOldEntryBehind)
{
    SettingData settings(false);
    for (int i = 0; i < 20; ++i)
        settings.addGlobalHookDll((L"old" + std::to_wstring(i) + L".dll").c_str(), 1);
    settings.stubGlobalHookDLLs.addString(L"s0.dll");
    settings.stubGlobalHookDLLs.addString(L"s1.dll");
    settings.resetGuiTabDisplay(6);
    saveLists(settings);
    EXPECT_TRUE(queryRawValue(HKEY_CURRENT_USER, kProductPath, L"[uiGlobalHookDLLs]SS24").present);

    settings.clearHookDllLists();
    settings.addGlobalHookDll(L"only.dll", 0);
    settings.resetGuiTabDisplay(1);
    saveLists(settings);
    const auto name = queryRawValue(HKEY_CURRENT_USER, kProductPath, L"[uiGlobalHookDLLs]SS0");
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), name.type);
    EXPECT_EQ(vxtest::wideBytes(L"only.dll", 9), name.bytes);
    const auto flag = queryRawValue(HKEY_CURRENT_USER, kProductPath, L"[uiGlobalHookDisallow]I0");
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), flag.type);
    EXPECT_EQ(vxtest::dwordBytes(0), flag.bytes);
    for (const wchar_t* gone : {L"[uiGlobalHookDLLs]SS1", L"[uiGlobalHookDLLs]SS24", L"[uiGlobalHookDisallow]I1",
                                L"[uiGlobalHookDisallow]I24", L"[stubGlobalHookDLLs]SS0", L"[stubGlobalHookDLLs]SS1",
                                L"[guiTabDisplay]I1", L"[guiTabDisplay]I5"})
        EXPECT_FALSE(queryRawValue(HKEY_CURRENT_USER, kProductPath, gone).present) << std::wstring(gone).c_str();
    EXPECT_TRUE(queryRawValue(HKEY_CURRENT_USER, kProductPath, L"[guiTabDisplay]I0").present);
}

// Each list is written after its old entries are deleted, one list after the other.
TEST_F(SettingDataLists, TheListsAreRewrittenOneAfterTheOtherInTheirOrder)
{
    SettingData settings(false);
    settings.stubGlobalHookDLLs.addString(L"stub.dll");
    settings.resetGuiTabDisplay(2);
    recordingListSettings<readWriteSettingsToFile> writer;
    EXPECT_TRUE(settings.saveHookDllLists(nullptr, writer));
    EXPECT_TRUE(settings.saveGuiTabDisplay(nullptr, writer));
    std::vector<std::wstring> listCalls; // the entries' own writes left out
    for (const auto& call : writer.calls)
        if (call.compare(0, 16, L"writeStubString ") != 0)
            listCalls.push_back(call);
    EXPECT_EQ((std::vector<std::wstring>{
                  L"deleteStringArrayValues stubGlobalHookDLLs",
                  L"writeStringArray stubGlobalHookDLLs",
                  L"deleteStringArrayValues uiGlobalHookDLLs",
                  L"writeStringArray uiGlobalHookDLLs",
                  L"deleteIValues uiGlobalHookDisallow",
                  L"writeUIntArray uiGlobalHookDisallow",
                  L"deleteIValues guiTabDisplay",
                  L"writeUIntArray guiTabDisplay",
              }),
              listCalls);
}
