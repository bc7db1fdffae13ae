// SettingData as a whole object: reset, copy, the typed item description, the colour signature
// and the data collection queries.
#include "settings/SettingData.h"

#include "platform/theme/twlUXThemeColours.h"
#include "settings/settingDataFields.h"
#include "settings/settingDataItems.h"
#include "settings/settingDataFixture.h"
#include "storage/loadSaveDataType.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

class SettingDataObject : public vxtest::SettingDataTest {};

std::vector<std::string> lines(const std::wstring& text)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(L"\r\n", at);
        if (end == std::wstring::npos)
            end = text.size();
        out.emplace_back(text.begin() + static_cast<long>(at), text.begin() + static_cast<long>(end));
        at = end + 2;
    }
    return out;
}

using vxtest::describedItem;

// The described values in their order, with their item type codes.
constexpr auto& kDescribed = vxtest::kSettingDataItems;

std::string tagOf(unsigned int code)
{
    switch (code) {
    case 1:
        return ":b:";
    case 2:
        return ":s:";
    case 3:
        return ":i:";
    case 6:
    case 17:
    case 18:
        return ":dw:";
    case 8:
        return ":en:";
    case 9:
        return ":handle:";
    case 16:
        return ":sstring:";
    }
    return "?";
}

} // namespace

TEST_F(SettingDataObject, DescribeRegistersEveryValueInItsOrderWithItsTypeCode)
{
    SettingData settings(false);
    loadSaveDataTypeSet set;
    EXPECT_TRUE(settings.describeSettings(set));
    ASSERT_EQ(sizeof kDescribed / sizeof kDescribed[0], set.GetCount());
    for (unsigned int i = 0; i < set.GetCount(); ++i) {
        EXPECT_STREQ(kDescribed[i].name, set.GetAt(i)->name) << i;
        EXPECT_EQ(kDescribed[i].code, set.GetAt(i)->typeCode) << kDescribed[i].name;
        EXPECT_NE(nullptr, set.GetAt(i)->address) << kDescribed[i].name;
    }
}

TEST_F(SettingDataObject, DescribedItemTextHasTheCountLineAndOneLineForEachItemAndElement)
{
    SettingData settings(false);
    settings.resetGuiTabDisplay(2);
    loadSaveDataTypeSet set;
    settings.describeSettings(set);
    stubString text;
    ASSERT_TRUE(writeItemsToText(set, text));
    const std::vector<std::string> got = lines(text.c_str());

    const size_t items = sizeof kDescribed / sizeof kDescribed[0];
    char count[64];
    snprintf(count, sizeof count, "LoadSaveSetItemCount:dw:0x%08x", static_cast<unsigned int>(items));
    std::vector<std::string> expected = {count};
    for (const auto& item : kDescribed) {
        const std::string name = item.name;
        if (name == "uiGlobalHookDLLs") {
            expected.push_back(name + ":dw:0x00000005");
            const char* const dlls[] = {"hmpalert.dll", "imghook.dll", "sugarsyncshellext.dll", "sscbfsmntnt3.dll",
                                        "pghook.dll"};
            for (int e = 0; e < 5; ++e)
                expected.push_back(name + "-" + std::to_string(e) + ":sstring:" + dlls[e]);
        } else if (name == "uiGlobalHookDisallow") {
            expected.push_back(name + ":dw:0x00000005");
            for (int e = 0; e < 5; ++e)
                expected.push_back(name + "-" + std::to_string(e) + ":dw:0x00000001");
        } else if (name == "guiTabDisplay") {
            expected.push_back(name + ":dw:0x00000002");
            for (int e = 0; e < 2; ++e)
                expected.push_back(name + "-" + std::to_string(e) + ":dw:0x00000001");
        } else {
            expected.push_back(name + tagOf(item.code)); // the value follows
        }
    }
    ASSERT_EQ(expected.size(), got.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], got[i].substr(0, expected[i].size())) << i;
    // A few whole lines: values as the item text writes them.
    auto has = [&](const std::string& line) { return std::find(got.begin(), got.end(), line) != got.end(); };
    EXPECT_TRUE(has("countThreshold:dw:0x000003e8"));
    EXPECT_TRUE(has("stubProcessHandle:handle:0xFFFFFFFFFFFFFFFF"));
    EXPECT_TRUE(has("wdsPort:s:-16378")); // 49158 seen as a 16-bit signed number
    EXPECT_TRUE(has("wdsVirtualPath:sstring:/"));
    EXPECT_TRUE(has("collectEnabled:b:true"));
    EXPECT_TRUE(has("doNotInteractWithUser:b:false"));
    EXPECT_TRUE(has("uxTheme:en:1"));
}

TEST_F(SettingDataObject, DescribedItemTextReadsBackIntoAnotherObject)
{
    SettingData saved(false);
    saved.countThreshold = 77;
    saved.findFuncName = L"needle";
    saved.collectEnabled = false;
    saved.dataCollectionType = 1;
    saved.stubProcessHandle = 0x1234;
    saved.addGlobalHookDll(L"extra.dll", 0);
    saved.doNotInteractWithUser = 1;
    loadSaveDataTypeSet out;
    saved.describeSettings(out);
    stubString text;
    writeItemsToText(out, text);

    SettingData loaded(false);
    loadSaveDataTypeSet in;
    loaded.describeSettings(in);
    ASSERT_TRUE(readItemsFromText(in, text));
    EXPECT_EQ(77u, loaded.countThreshold);
    EXPECT_EQ(L"needle", vxtest::text(loaded.findFuncName));
    EXPECT_FALSE(loaded.collectEnabled);
    EXPECT_EQ(1u, loaded.dataCollectionType);
    EXPECT_EQ(0x1234u, loaded.stubProcessHandle);
    EXPECT_EQ(6u, loaded.uiGlobalHookDLLs.GetCount());
    EXPECT_EQ(1, loaded.doNotInteractWithUser);
}

// ---------------------------------------------------------------------------------------
// Reset

TEST_F(SettingDataObject, ResetWithEverySwitchOffKeepsColoursHookDllsAndSymbolSettingsButEmptiesTheStubList)
{
    SettingData settings(false);
    settings.sourceColour = 1;
    settings.unselectedColour = 4;
    settings.addGlobalHookDll(L"mine.dll", 0);
    settings.uiGlobalHookDisallow.ElementAt(0) = 0;
    settings.symbolSettingsData.pdbSearchPath = L"c:\\pdb";
    settings.stubGlobalHookDLLs.addString(L"stub.dll");
    settings.tabSize = 9;

    settings.resetToDefaults(false, false, false);
    EXPECT_EQ(1u, settings.sourceColour);
    EXPECT_EQ(4u, settings.unselectedColour);
    EXPECT_EQ(6u, settings.uiGlobalHookDLLs.GetCount());
    EXPECT_EQ(0u, settings.uiGlobalHookDisallow.GetAt(0));
    EXPECT_EQ(L"c:\\pdb", vxtest::text(settings.symbolSettingsData.pdbSearchPath));
    EXPECT_EQ(0u, settings.stubGlobalHookDLLs.GetCount()); // the stub's list is always emptied
    EXPECT_EQ(4u, settings.tabSize);

    settings.resetToDefaults(true, true, true);
    EXPECT_EQ(twlUXThemeColours::getTextEditorSourceCodeColour(), settings.sourceColour);
    EXPECT_EQ(twlUXThemeColours::getTextEditorNoSelectionColour(), settings.unselectedColour);
    EXPECT_EQ(5u, settings.uiGlobalHookDLLs.GetCount());
    EXPECT_EQ(1u, settings.uiGlobalHookDisallow.GetAt(0));
    EXPECT_EQ(L"", vxtest::text(settings.symbolSettingsData.pdbSearchPath));
}

TEST_F(SettingDataObject, ResetLeavesCommunicationTransferPathsRecordAndLoadStatusAsTheyWere)
{
    SettingData settings(false);
    settings.ipcType = 5;
    settings.hostName = L"elsewhere";
    settings.useHostName = false;
    settings.ipAddress = 9;
    settings.portNumber = 1;
    settings.countThreshold = 33;
    settings.uiReceiveThresholdForAutoDataTransferDelay = 3;
    settings.sourceCodePaths.addString(L"c:\\src");
    settings.sourceCode3rdPartyPaths.addString(L"c:\\lib");
    settings.fhiDebugData.fhiDebugFHI = 1;
    settings.settingsLoadStatus = 2;
    settings.nexorID = 8;
    settings.debugTrace = 1;
    settings.clearApplicationsToMonitor();

    settings.resetToDefaults(true, true, true);
    EXPECT_EQ(5u, settings.ipcType);
    EXPECT_EQ(L"elsewhere", vxtest::text(settings.hostName));
    EXPECT_FALSE(settings.useHostName);
    EXPECT_EQ(9u, settings.ipAddress);
    EXPECT_EQ(1, settings.portNumber);
    EXPECT_EQ(33u, settings.countThreshold);
    EXPECT_EQ(3u, settings.uiReceiveThresholdForAutoDataTransferDelay);
    EXPECT_EQ(1u, settings.sourceCodePaths.GetCount());
    EXPECT_EQ(1u, settings.sourceCode3rdPartyPaths.GetCount());
    EXPECT_EQ(1, settings.fhiDebugData.fhiDebugFHI);
    EXPECT_EQ(2u, settings.settingsLoadStatus);
    // and puts the rest back
    EXPECT_EQ(0u, settings.nexorID);
    EXPECT_EQ(0, settings.debugTrace);
    EXPECT_EQ(1u, settings.applicationsToMonitor.GetCount());
}

// The keys belong to the registry operation that opened them; reset does not forget them.
TEST_F(SettingDataObject, ResetLeavesOpenRegistryKeysToTheirOperation)
{
    SettingData settings(false);
    stubString errorText;
    stubString keyPath;
    ASSERT_TRUE(settings.openSettingsKey(nullptr, 0, L"Software", L"Tarnwell", L"Velotracex64", L".DEFAULT",
                                         errorText, keyPath));
    const HKEY product = settings.registryKeys[SettingData::productKey];
    settings.resetToDefaults(true, true, false);
    EXPECT_EQ(product, settings.registryKeys[SettingData::productKey]);
    EXPECT_TRUE(settings.closeRegistryKeys(nullptr));
}

// ---------------------------------------------------------------------------------------
// Copy

TEST_F(SettingDataObject, AssignCopiesEveryValueButTheSourcePathsTheRecordAndTheKeys)
{
    SettingData source(false);
    source.settingsLoadStatus = 2;
    source.nexorID = 11;
    source.hostName = L"copied";
    source.portNumber = 99;
    source.countThreshold = 12;
    source.sourceColour = 0x010203;
    source.symbolSettingsData.symbolServerProxyPort = 3128;
    source.symbolLoadPreferenceData.symbolLoadPreference = 7;
    source.addGlobalHookDll(L"copied.dll", 0);
    source.stubGlobalHookDLLs.addString(L"stub.dll");
    source.stubStartHigh = 5;
    source.resetGuiTabDisplay(3);
    source.addBuiltInTestHostEntry();
    source.wdsPort = 81;
    source.debugSync = 1;
    source.debugLogFile = L"c:\\copied.log";
    source.sourceCodePaths.addString(L"c:\\not-copied");
    source.fhiDebugData.fhiDebugFHI = 1;

    SettingData target(false);
    target.stubGlobalHookDLLs.addString(L"dropped.dll");
    target.sourceCode3rdPartyPaths.addString(L"c:\\kept");
    target.assign(source);

    const auto sourceFields = vxtest::everyField(source);
    const auto targetFields = vxtest::everyField(target);
    ASSERT_EQ(sourceFields.size(), targetFields.size());
    for (size_t i = 0; i < sourceFields.size(); ++i) {
        const std::string& name = sourceFields[i].first;
        if (vxtest::belongsTo(name, "sourceCodePaths") || vxtest::belongsTo(name, "sourceCode3rdPartyPaths") ||
            vxtest::belongsTo(name, "fhiDebugData"))
            continue;
        EXPECT_EQ(sourceFields[i], targetFields[i]) << name;
    }
    EXPECT_EQ(0u, target.sourceCodePaths.GetCount());
    ASSERT_EQ(1u, target.sourceCode3rdPartyPaths.GetCount());
    EXPECT_EQ(0, target.fhiDebugData.fhiDebugFHI);
    // A deep copy: the records are the target's own.
    ASSERT_EQ(2u, target.applicationsToMonitor.GetCount());
    EXPECT_NE(source.applicationsToMonitor.GetAt(0), target.applicationsToMonitor.GetAt(0));
    source.clearApplicationsToMonitor();
    EXPECT_EQ(L"vstest.console.exe", vxtest::text(target.applicationsToMonitor.GetAt(1)->getExe()));
}

TEST_F(SettingDataObject, AssigningAnObjectToItselfChangesNothing)
{
    SettingData settings(false);
    settings.addGlobalHookDll(L"self.dll", 0);
    settings.resetGuiTabDisplay(2);
    const auto before = vxtest::everyField(settings);
    settings.assign(settings);
    EXPECT_EQ(before, vxtest::everyField(settings));
}

// ---------------------------------------------------------------------------------------
// Small queries

TEST_F(SettingDataObject, ColourSignatureFoldsTheFourColoursWithShiftsAndXor)
{
    SettingData settings(false);
    settings.sourceColour = 1;
    settings.sourceAllocColour = 0;
    settings.selectedColour = 0;
    settings.unselectedColour = 0;
    EXPECT_EQ(16u, settings.getColourSignature());
    settings.sourceColour = 0x80000001; // the top bit leaves 32-bit arithmetic
    settings.sourceAllocColour = 1;
    settings.selectedColour = 2;
    settings.unselectedColour = 3;
    // 0x80000001 * 2 = 2 (the top bit goes), ^1 = 3; * 2 = 6, ^2 = 4; * 2 = 8, ^3 = 0xB; * 2 = 0x16.
    EXPECT_EQ(0x16u, settings.getColourSignature());
}

TEST_F(SettingDataObject, DataCollectionQueriesFollowTheCollectionType)
{
    struct row {
        DWORD type;
        BOOL native;
        BOOL dotNet;
        BOOL mixed;
    } const rows[] = {
        {0, TRUE, FALSE, FALSE},
        {1, FALSE, TRUE, FALSE},
        {2, TRUE, TRUE, TRUE},
        {3, FALSE, FALSE, FALSE},
    };
    SettingData settings(false);
    for (const auto& r : rows) {
        settings.dataCollectionType = r.type;
        EXPECT_EQ(r.native, settings.dataCollectionIncludesNative()) << r.type;
        EXPECT_EQ(r.dotNet, settings.dataCollectionIncludesDotNet()) << r.type;
        EXPECT_EQ(r.mixed, settings.dataCollectionIsMixed()) << r.type;
    }
}

TEST_F(SettingDataObject, AccessorsReachTheirFields)
{
    SettingData settings(false);
    settings.setIsGlobalSharedMemory(3);
    EXPECT_EQ(3, settings.isGlobalSharedMemory);
    EXPECT_EQ(3, settings.getIsGlobalSharedMemory());
    settings.setSettingsLoadStatus(2);
    EXPECT_EQ(2u, settings.getSettingsLoadStatus());
    EXPECT_EQ(&settings.settingsLock, settings.getSettingsLock());
    EXPECT_TRUE(settings.acceptsFileName(L"anything.cpp"));
    EXPECT_TRUE(settings.reservedOperation());
}
