// SettingData's load and save through both back-ends: what is stored, byte for byte, in which
// order, what is not stored, and what comes back.
#include "settings/SettingData.h"

#include "platform/support/uniqueHandle.h"
#include "settings/recordingSettings.h"
#include "settings/settingDataFields.h"
#include "settings/settingDataFixture.h"
#include "settings/settingDataStoreTables.h"
#include "settings/settingDataValues.h"
#include "storage/readWriteSettingsToFile.h"
#include "storage/readWriteSettingsToRegistry.h"
#include "support/ScratchFolder.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

using vxtest::queryRawValue;
using vxtest::setEverySavedValue;
using vxtest::storedValue;

namespace {

const wchar_t kProductPath[] = L"Software\\Tarnwell\\Velotracex64";

class SettingDataStore : public vxtest::SettingDataTest {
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

    std::vector<std::wstring> storedNames() const
    {
        std::vector<std::wstring> names;
        for (DWORD index = 0;; ++index) {
            wchar_t name[2048];
            DWORD chars = 2048;
            if (RegEnumValueW(key(), index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            names.push_back(name);
        }
        return names;
    }
    void setRaw(const std::wstring& name, DWORD type, const void* data, DWORD bytes)
    {
        ASSERT_EQ(ERROR_SUCCESS,
                  RegSetValueExW(key(), name.c_str(), 0, type, static_cast<const BYTE*>(data), bytes));
    }
    void setDword(const std::wstring& name, DWORD value) { setRaw(name, REG_DWORD, &value, sizeof value); }
    void setText(const std::wstring& name, const std::wstring& text)
    {
        setRaw(name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }

    vxtest::freshObjectFacts facts() const
    {
        wchar_t computer[16] = L"";
        DWORD size = 16;
        GetComputerNameW(computer, &size);
        wchar_t system[MAX_PATH] = L"";
        GetSystemDirectoryW(system, MAX_PATH);
        return {computer, dataTransferFolderPath(), system, symbolSettings::defaultSymbolServer()};
    }

    void loadFromKey(SettingData& settings)
    {
        readWriteSettingsToRegistry reader;
        reader.setKey(key());
        EXPECT_TRUE(settings.loadSettings(reader));
    }
    BOOL saveToKey(SettingData& settings)
    {
        readWriteSettingsToRegistry writer;
        writer.setKey(key());
        return settings.saveSettings(nullptr, writer);
    }

private:
    uniqueKey key_;
};

// Values that saveSettings does not write: after a load into a fresh object they keep the
// fresh object's values.
const char* const kUnsavedFields[] = {
    "nexorID",          "stubStartLow",     "stubStartHigh",      "stubGlobalHookDLLs",
    "uiGlobalHookDLLs", "uiGlobalHookDisallow", "sourceCodePaths", "sourceCode3rdPartyPaths",
    "fhiDebugData",     "debugLogFile",     "debugLogFile_WriteNewFile", "debugDataTransfer",
    "debugStartupOrder", "debugHookControl", "debugBreakpoint",   "debugTrace",
    "debugDelayLoad",   "debugSendPackage", "debugStubReceive",   "debugDllMainHook",
    "debugHookCoordinator", "debugImportDescriptor", "debugDoAfterHook", "debugEnableBreakpoints",
    "debugLogComputerInfo", "debugResetLogFileAtStartup", "debugLastError", "debugSync",
    "debugReportIATFunctionsThatHaveBeenHooked", "guiTabDisplay", "settingsLoadStatus",
};

void setEveryUnsavedValue(SettingData& s)
{
    s.nexorID = 77;
    s.stubStartLow = 1;
    s.stubStartHigh = 2;
    s.stubGlobalHookDLLs.addString(L"stub.dll");
    s.addGlobalHookDll(L"ui.dll", 0);
    s.sourceCodePaths.addString(L"c:\\src");
    s.sourceCode3rdPartyPaths.addString(L"c:\\lib");
    s.fhiDebugData.fhiDebugDoDisassembly = 1;
    s.debugLogFile = L"c:\\debug.log";
    s.debugLogFile_WriteNewFile = 0;
    s.debugDataTransfer = 5;
    s.debugStartupOrder = s.debugHookControl = s.debugBreakpoint = s.debugTrace = s.debugDelayLoad = 1;
    s.debugSendPackage = s.debugStubReceive = s.debugDllMainHook = s.debugHookCoordinator = 1;
    s.debugImportDescriptor = s.debugDoAfterHook = s.debugEnableBreakpoints = s.debugLogComputerInfo = 1;
    s.debugResetLogFileAtStartup = s.debugLastError = s.debugSync = 1;
    s.debugReportIATFunctionsThatHaveBeenHooked = 1;
    s.resetGuiTabDisplay(3);
    s.settingsLoadStatus = 2;
}

bool isUnsaved(const std::string& rendered)
{
    for (const char* field : kUnsavedFields)
        if (vxtest::belongsTo(rendered, field))
            return true;
    return false;
}

vxtest::fieldTexts only(const vxtest::fieldTexts& fields, bool unsaved, const char* leftOut = nullptr)
{
    vxtest::fieldTexts out;
    for (const auto& field : fields)
        if (isUnsaved(field.first) == unsaved && (leftOut == nullptr || !vxtest::belongsTo(field.first, leftOut)))
            out.push_back(field);
    return out;
}

// `loaded` holds what `saved` held in every saved field and what `fresh` holds in every other.
// The function hook information debug record's path is read by its own load, which the
// registry back-end leaves empty when the key has none: it is checked by the caller.
void expectSavedValuesCameBack(const SettingData& saved, const SettingData& loaded, const SettingData& fresh)
{
    const vxtest::fieldTexts savedFields = only(vxtest::everyField(saved), false);
    const vxtest::fieldTexts loadedSaved = only(vxtest::everyField(loaded), false);
    for (const auto& name : vxtest::differences(savedFields, loadedSaved))
        ADD_FAILURE() << "saved, but came back otherwise: " << name;
    const vxtest::fieldTexts freshUnsaved = only(vxtest::everyField(fresh), true, "fhiDebugData.path");
    const vxtest::fieldTexts loadedUnsaved = only(vxtest::everyField(loaded), true, "fhiDebugData.path");
    for (const auto& name : vxtest::differences(freshUnsaved, loadedUnsaved))
        ADD_FAILURE() << "not saved, but not as fresh: " << name;
    // The values set really were others than the fresh ones.
    EXPECT_FALSE(vxtest::differences(savedFields, only(vxtest::everyField(fresh), false)).empty());
}

std::vector<std::wstring> names(const std::vector<storedValue>& values)
{
    std::vector<std::wstring> out;
    for (const auto& value : values)
        out.push_back(value.name);
    return out;
}

std::string narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
        out += ' ';
    }
    return out;
}

} // namespace

TEST_F(SettingDataStore, SaveStoresEveryValueWithItsRegistryTypeAndExactBytes)
{
    SettingData settings(false);
    ASSERT_TRUE(saveToKey(settings));
    const std::vector<storedValue> expected = vxtest::freshObjectSave(facts());
    for (const auto& value : expected) {
        SCOPED_TRACE(std::string(value.name.begin(), value.name.end()));
        const auto stored = queryRawValue(HKEY_CURRENT_USER, kProductPath, value.name);
        ASSERT_TRUE(stored.present);
        EXPECT_EQ(value.type, stored.type);
        EXPECT_EQ(hex(value.bytes), hex(stored.bytes));
    }
    // Nothing else is in the key.
    std::vector<std::wstring> stored = storedNames();
    std::vector<std::wstring> wanted = names(expected);
    std::sort(stored.begin(), stored.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(wanted, stored);
}

TEST_F(SettingDataStore, SaveSpellsOutTheWidthsOfPortsHandlesAndFlags)
{
    SettingData settings(false);
    ASSERT_TRUE(saveToKey(settings));
    const auto port = queryRawValue(HKEY_CURRENT_USER, kProductPath, L"portNumber");
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), port.type);
    EXPECT_EQ(std::string("\x1C\xB1", 2), port.bytes);
    const auto handle = queryRawValue(HKEY_CURRENT_USER, kProductPath, L"stubProcessHandle");
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), handle.type);
    EXPECT_EQ(std::string(8, '\xFF'), handle.bytes);
    const auto flag = queryRawValue(HKEY_CURRENT_USER, kProductPath, L"collectEnabled");
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), flag.type);
    EXPECT_EQ(std::string(1, '\1'), flag.bytes);
    const auto text = queryRawValue(HKEY_CURRENT_USER, kProductPath, L"wdsVirtualPath");
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), text.type);
    EXPECT_EQ(std::string("/\0\0\0", 4), text.bytes);
}

TEST_F(SettingDataStore, SaveWritesInItsOrderWithTheWriteOperationOfEachValue)
{
    SettingData settings(false);
    recordingRegistrySettings writer;
    writer.setKey(key());
    ASSERT_TRUE(settings.saveSettings(nullptr, writer));
    std::vector<std::wstring> written;
    for (const auto& call : writer.calls)
        written.push_back(call.substr(call.find(L' ') + 1));
    EXPECT_EQ(names(vxtest::freshObjectSave(facts())), written);
    // The one DWORD that goes out through writeInt.
    const auto ints = writer.callsOf(L"writeInt");
    EXPECT_NE(ints.end(), std::find(ints.begin(), ints.end(), L"uiReceiveThresholdForAutoDataTransferDelay"));
}

TEST_F(SettingDataStore, SaveDoesNotWriteTheListsDebugValuesIdOrStubStart)
{
    SettingData settings(false);
    setEveryUnsavedValue(settings);
    ASSERT_TRUE(saveToKey(settings));
    for (const wchar_t* name : vxtest::kNotSavedBySaveSettings)
        EXPECT_FALSE(queryRawValue(HKEY_CURRENT_USER, kProductPath, name).present)
            << std::wstring(name).c_str();
}

TEST_F(SettingDataStore, SaveReportsAFailedWriteAndStillWritesTheRest)
{
    SettingData settings(false);
    // A key opened for reading only: every write fails.
    uniqueKey readOnly;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, kProductPath, 0, KEY_READ, readOnly.put()));
    recordingRegistrySettings writer;
    writer.setKey(readOnly.get());
    EXPECT_FALSE(settings.saveSettings(nullptr, writer));
    std::vector<std::wstring> written;
    for (const auto& call : writer.calls)
        written.push_back(call.substr(call.find(L' ') + 1));
    EXPECT_EQ(names(vxtest::freshObjectSave(facts())), written);
}

TEST_F(SettingDataStore, LoadReadsEveryValueInItsOrderWithTheReadOperationOfEachValue)
{
    SettingData settings(false);
    recordingRegistrySettings reader;
    reader.setKey(key());
    ASSERT_TRUE(settings.loadSettings(reader));

    std::vector<std::wstring> expected = {
        L"readDword ipcType", L"readStubString hostName", L"readChar useHostName", L"readDword ipAddress",
        L"readWord portNumber", L"readChar enableDelayLoadedHooks", L"readInt isGlobalSharedMemory",
        L"readDword uiReceiveWorkerQueueThreshold", L"readDword uiReceiveWorkerQueueThresholdHysterisis",
        L"readDword countThreshold", L"readDword processSleepThreshold", L"readDword workerTimeout",
        L"readDword dataFileSize", L"readDword sendThresholdTimeout", L"readDword sendThreshold",
        L"readDword sendCountTimeout", L"readDword sendProcessQueueThreshold", L"readChar allowDelayedDataTransfer",
        L"readChar autoAllowDelayedDataTransfer", L"readDword uiReceiveThresholdForAutoDataTransferDelay",
        L"readDword contextLinesBefore", L"readDword contextLinesAfter", L"readChar displayWholeFunction",
        L"readDword numLinesBefore", L"readDword numLinesAfter", L"readDword tabSize", L"readDword editingStyle",
        L"readChar editInNewMsDevProcess", L"readChar allowDiagnostics", L"readDword sourceColour",
        L"readDword sourceAllocColour", L"readDword selectedColour", L"readDword unselectedColour",
        L"readChar collectEnabled", L"readChar feedbackWhilstInjecting", L"readChar suppressPipeWarnings",
        L"readChar terminatePipeWarnings",
        // the symbol settings
        L"readStubString pdbSearchPath", L"readInt allowModifyPDBSearchPath", L"readChar symEnvVarChosen",
        L"readChar symEnvVarNTSymbolPath", L"readChar symEnvVarAltSymbolPath",
        L"readChar symEnvVarAlternateSymbolPath", L"readChar symEnvVarSymCachePath"};
    for (int i = 0; i < 4; ++i) {
        const std::wstring n = std::to_wstring(i);
        for (const std::wstring& read : {L"readChar enableSymbolServer" + n, L"readStubString symbolServerDLL" + n,
                                         L"readStubString localSymbolStoreDirectory" + n,
                                         L"readStubString symbolServer" + n, L"readStubString exeDllDirectory" + n})
            expected.push_back(read);
    }
    for (const wchar_t* read :
         {L"readDword symbolServerLookupBehaviour", L"readStubString pathToSymChk",
          L"readChar collectDbgHelpDebugMessages", L"readChar debugTwlDbgHelpSymbolReader",
          L"readChar useSymbolServerProxy", L"readStubString symbolServerProxyName",
          L"readDword symbolServerProxyPort"})
        expected.push_back(read);
    for (const wchar_t* flag : vxtest::kLoadFlagNames)
        expected.push_back(std::wstring(L"readChar symbolLoadPreferences") + flag);
    for (const wchar_t* read :
         {L"readUIntArray uiGlobalHookDisallow", L"readChar unloadResidentGlobalHookDLLs",
          L"readStringArray stubGlobalHookDLLs", L"readUInt64 stubProcessHandle",
          L"readUInt64 stubProcessMainThreadHandle", L"readDword stubProcessMainThreadId",
          L"readChar findFuncMatchCase", L"readChar findFuncWholeFunction", L"readStubString findFuncName",
          L"readUIntArray guiTabDisplay", L"readDword numApplicationsToMonitor", L"readChar dontDisplayTabWarning",
          L"readChar dontDisplayTutorialTabWarning", L"readStubString iisDiskDirectory",
          L"readStubString diskDirectory", L"readStubString iisWebRoot", L"readStubString iisIsapiDLL",
          L"readStubString iisProcess", L"readStubString iisUrl", L"readStubString iisWebBrowser",
          L"readChar iisDontShowDebugInfoMissingAgain", L"readChar iisDontShowNotLinkedToServiceAPIAgain",
          L"readChar nativeServicesDontShowNotLinkedToServiceAPIAgain",
          L"readChar visualStudioSettingsVsLinkerUsedDontShowAgain",
          L"readChar stopIISWebDevelopmentServerWhenBrowserClosed", L"readStubString wdsServer",
          L"readStubString wdsWebBrowser", L"readStubString wdsPath", L"readStubString wdsVirtualPath",
          L"readStubString wdsURL", L"readWord wdsPort", L"readDword defaultCoInit",
          L"readInt dontReportCoInitErrors", L"readDword dataCollectionType", L"readDword dotNetType",
          L"readChar collectDotNetRuntimeData", L"readDword symbolLoadPreference"})
        expected.push_back(read);
    for (int set = 1; set <= 4; ++set)
        for (const wchar_t* flag : vxtest::kLoadFlagNames)
            expected.push_back(L"readChar symbolLoadPreferenceCustom" + std::to_wstring(set) + L"_" + flag);
    for (const wchar_t* read :
         {L"readDword uxTheme", L"readInt doNotInteractWithUser", L"readInt dontReportWrongArchitectureDLLs",
          L"readStubString debugLogFile", L"readInt debugLogFile_WriteNewFile", L"readDword debugDataTransfer",
          // the function hook information debug record, in its own order
          L"readWCharBuffer fhiDebugLogFileName", L"readInt fhiDebugDoDisassembly",
          L"readInt fhiDebugWriteDisassemblyToLog", L"readInt fhiDebugShowDisassembly", L"readInt fhiDebugCheckCalls",
          L"readInt fhiDebugLogVMProtect", L"readInt fhiDebugHeapValidate", L"readInt fhiDebugChangedEpilogueOrder",
          L"readInt fhiDebugDumpHookedMemoryAddresses", L"readInt fhiDebugRetCodeBreakpoint",
          L"readInt fhiDebugScanFail", L"readInt fhiDebugEnableBreakpoints", L"readInt fhiDebugTrackExceptions",
          L"readInt fhiDebugFHI", L"readInt fhiDebugTrackFHIInLogFile", L"readInt fhiDebugValidateFHI",
          L"readInt debugStartupOrder", L"readInt debugHookControl", L"readInt debugBreakpoint",
          L"readInt debugLastError", L"readInt debugStubReceive", L"readInt debugTrace", L"readInt debugDelayLoad",
          L"readInt debugSendPackage", L"readInt debugDllMainHook", L"readInt debugHookCoordinator",
          L"readInt debugImportDescriptor", L"readInt debugDoAfterHook", L"readInt debugEnableBreakpoints",
          L"readInt debugLogComputerInfo", L"readInt debugResetLogFileAtStartup", L"readInt debugSync",
          L"readInt debugReportIATFunctionsThatHaveBeenHooked"})
        expected.push_back(read);

    // The name walks of the list reads are left out (they depend on the back-end).
    std::vector<std::wstring> reads;
    for (const auto& call : reader.calls)
        if (call.compare(0, 15, L"enumValueNames ") != 0)
            reads.push_back(call);
    EXPECT_EQ(expected, reads);
}

// The applications list is the one exception: a key without numApplicationsToMonitor loads no
// applications, not the built-in one.
TEST_F(SettingDataStore, LoadFromAnEmptyKeyKeepsEveryDefaultAndLeavesNoApplications)
{
    SettingData fresh(false);
    SettingData settings(false);
    loadFromKey(settings);
    vxtest::fieldTexts expected;
    vxtest::fieldTexts actual;
    for (const auto& field : vxtest::everyField(fresh))
        if (!vxtest::belongsTo(field.first, "applicationsToMonitor") && field.first != "fhiDebugData.path")
            expected.push_back(field);
    for (const auto& field : vxtest::everyField(settings))
        if (!vxtest::belongsTo(field.first, "applicationsToMonitor") && field.first != "fhiDebugData.path")
            actual.push_back(field);
    EXPECT_EQ(expected, actual);
    EXPECT_EQ(0u, settings.applicationsToMonitor.GetCount());
    EXPECT_EQ(L'\0', settings.fhiDebugData.fhiDebugLogFileName[0]); // its own load clears a missing path
    EXPECT_EQ(5u, settings.uiGlobalHookDLLs.GetCount());
}

TEST_F(SettingDataStore, RoundTripThroughTheRegistryGivesBackEverySavedValue)
{
    SettingData saved(false);
    setEverySavedValue(saved);
    setEveryUnsavedValue(saved);
    ASSERT_TRUE(saveToKey(saved));

    SettingData fresh(false);
    SettingData loaded(false);
    loadFromKey(loaded);
    expectSavedValuesCameBack(saved, loaded, fresh);
    EXPECT_EQ(L'\0', loaded.fhiDebugData.fhiDebugLogFileName[0]); // not in the key: cleared by its load
}

TEST_F(SettingDataStore, RoundTripThroughASettingsFileGivesBackEverySavedValue)
{
    vxtest::ScratchFolder folder;
    const std::wstring file = folder.file(L"settings.bin");
    SettingData saved(false);
    setEverySavedValue(saved);
    setEveryUnsavedValue(saved);
    {
        readWriteSettingsToFile writer;
        writer.setFileName(file.c_str());
        ASSERT_TRUE(saved.saveSettings(nullptr, writer));
        ASSERT_TRUE(writer.flush());
    }
    readWriteSettingsToFile reader;
    ASSERT_TRUE(reader.loadFromFile(file.c_str()));
    SettingData fresh(false);
    SettingData loaded(false);
    ASSERT_TRUE(loaded.loadSettings(reader));
    expectSavedValuesCameBack(saved, loaded, fresh);
    EXPECT_STREQ(fresh.fhiDebugData.fhiDebugLogFileName, loaded.fhiDebugData.fhiDebugLogFileName);
}

// The whole-object operations, which open and close the key themselves, give the same back.
TEST_F(SettingDataStore, RoundTripThroughSaveToRegistryAndLoadFromRegistryGivesBackEverySavedValue)
{
    SettingData saved(false);
    setEverySavedValue(saved);
    setEveryUnsavedValue(saved);
    ASSERT_TRUE(saved.saveToRegistry(0, L"Software", L"Tarnwell", L"Velotracex64", L".DEFAULT", nullptr));

    SettingData fresh(false);
    SettingData loaded(false);
    EXPECT_TRUE(loaded.loadFromRegistry(L"Software", L"Tarnwell", L"Velotracex64", L".DEFAULT", nullptr));
    expectSavedValuesCameBack(saved, loaded, fresh);
}

TEST_F(SettingDataStore, LoadFromRegistryOfAKeyThatCannotBeOpenedChangesNoField)
{
    // A product key cannot be made below a volatile maker key.
    uniqueKey maker;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\VolatileMaker", 0, nullptr,
                                             REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, maker.put(), nullptr));
    SettingData settings(false);
    setEverySavedValue(settings);
    setEveryUnsavedValue(settings);
    const vxtest::fieldTexts before = vxtest::everyField(settings);
    EXPECT_FALSE(settings.loadFromRegistry(L"Software", L"VolatileMaker", L"Velotracex64", L".DEFAULT", nullptr));
    for (const auto& name : vxtest::differences(before, vxtest::everyField(settings)))
        ADD_FAILURE() << "changed by a load that could not open its key: " << name;
}

// ---------------------------------------------------------------------------------------
// The data-transfer ranges, on load and on save.

struct rangeCase {
    const wchar_t* name;
    DWORD SettingData::*field;
    DWORD stored;
    DWORD expected;
};

const rangeCase kRangeCases[] = {
    {L"countThreshold", &SettingData::countThreshold, 5, 1000},       // below
    {L"countThreshold", &SettingData::countThreshold, 9, 1000},       // just below
    {L"countThreshold", &SettingData::countThreshold, 10, 10},        // lowest
    {L"countThreshold", &SettingData::countThreshold, 10000, 10000},  // highest
    {L"countThreshold", &SettingData::countThreshold, 10001, 1000},   // just above
    {L"countThreshold", &SettingData::countThreshold, 20000, 1000},   // above
    {L"uiReceiveWorkerQueueThreshold", &SettingData::uiReceiveWorkerQueueThreshold, 0, 0},
    {L"uiReceiveWorkerQueueThreshold", &SettingData::uiReceiveWorkerQueueThreshold, 1000000, 1000000},
    {L"uiReceiveWorkerQueueThreshold", &SettingData::uiReceiveWorkerQueueThreshold, 2000000, 1000000},
    {L"uiReceiveWorkerQueueThresholdHysterisis", &SettingData::uiReceiveWorkerQueueThresholdHysterisis, 0, 10000},
    {L"uiReceiveWorkerQueueThresholdHysterisis", &SettingData::uiReceiveWorkerQueueThresholdHysterisis, 1, 1},
    {L"uiReceiveWorkerQueueThresholdHysterisis", &SettingData::uiReceiveWorkerQueueThresholdHysterisis, 10000000,
     10000000},
    {L"uiReceiveWorkerQueueThresholdHysterisis", &SettingData::uiReceiveWorkerQueueThresholdHysterisis, 10000001,
     10000},
    {L"processSleepThreshold", &SettingData::processSleepThreshold, 10000, 10000},
    {L"processSleepThreshold", &SettingData::processSleepThreshold, 10001, 100},
    {L"workerTimeout", &SettingData::workerTimeout, 0, 0},
    {L"workerTimeout", &SettingData::workerTimeout, 10000, 10000},
    {L"workerTimeout", &SettingData::workerTimeout, 10001, 50},
    {L"dataFileSize", &SettingData::dataFileSize, 49999, 100000},
    {L"dataFileSize", &SettingData::dataFileSize, 50000, 50000},
    {L"dataFileSize", &SettingData::dataFileSize, 100000000, 100000000},
    {L"dataFileSize", &SettingData::dataFileSize, 100000001, 100000},
    {L"sendThresholdTimeout", &SettingData::sendThresholdTimeout, 20000, 20000},
    {L"sendThresholdTimeout", &SettingData::sendThresholdTimeout, 20001, 10},
    {L"sendThreshold", &SettingData::sendThreshold, 1000000, 1000000},
    {L"sendThreshold", &SettingData::sendThreshold, 1000001, 10000},
    {L"sendCountTimeout", &SettingData::sendCountTimeout, 0, 0},
    {L"sendCountTimeout", &SettingData::sendCountTimeout, 20000, 20000},
    {L"sendCountTimeout", &SettingData::sendCountTimeout, 20001, 10},
    {L"sendProcessQueueThreshold", &SettingData::sendProcessQueueThreshold, 100000, 100000},
    {L"sendProcessQueueThreshold", &SettingData::sendProcessQueueThreshold, 100001, 1000},
    {L"sendProcessQueueThreshold", &SettingData::sendProcessQueueThreshold, 0xFFFFFFFF, 1000}, // unsigned
};

TEST_F(SettingDataStore, LoadReplacesAStoredDataTransferValueOutsideItsRange)
{
    for (const auto& c : kRangeCases) {
        SCOPED_TRACE(narrow(c.name) + " " + std::to_string(c.stored));
        setDword(c.name, c.stored);
        SettingData settings(false);
        loadFromKey(settings);
        EXPECT_EQ(c.expected, settings.*c.field);
    }
}

TEST_F(SettingDataStore, SaveReplacesADataTransferValueOutsideItsRangeInTheObjectAndTheStore)
{
    for (const auto& c : kRangeCases) {
        SCOPED_TRACE(narrow(c.name) + " " + std::to_string(c.stored));
        SettingData settings(false);
        settings.*c.field = c.stored;
        ASSERT_TRUE(saveToKey(settings));
        EXPECT_EQ(c.expected, settings.*c.field);
        EXPECT_EQ(vxtest::dwordBytes(c.expected), queryRawValue(HKEY_CURRENT_USER, kProductPath, c.name).bytes);
    }
}

TEST_F(SettingDataStore, TheDelayedTransferValuesAreNotValidated)
{
    setDword(L"uiReceiveThresholdForAutoDataTransferDelay", 0xFFFFFFFF);
    SettingData settings(false);
    loadFromKey(settings);
    EXPECT_EQ(0xFFFFFFFFu, settings.uiReceiveThresholdForAutoDataTransferDelay);
}
