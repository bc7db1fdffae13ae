// The option box table that the dialog and the console companion share: its labels against the
// dialog template of the built program, what Select All, Deselect All and Reset do, and that
// each box is stored under the value name the table gives it.
#include "optionBoxes/hookOptionBoxes.h"
#include "location/productRegistryKey.h"
#include "optionBoxes/hookOptionsRoad.h"
#include "settings/MemoryData.h"
#include "support/BuildPaths.h"
#include "support/DialogTemplate.h"
#include "support/ProductFolderSandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>
#include <cstring>
#include <set>
#include <string>

namespace {

const wchar_t kProductKey[] = L"Software\\Tarnwell\\Velotracex64";

std::string narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

std::set<int> checkedIds(const UINT* states)
{
    std::set<int> ids;
    for (const hookOptionBox& box : kHookOptionBoxes) {
        if (states[hookOptionBoxIndex(box)])
            ids.insert(box.id);
    }
    return ids;
}

class HookOptionBoxLabels : public ::testing::Test {
protected:
    void SetUp() override
    {
        module_ = LoadLibraryExW(vxtest::windowsPathOf(VX_PROGRAM_PATH).c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(nullptr, module_) << "cannot load the dialog program, error " << GetLastError();
        ASSERT_TRUE(vxtest::loadTemplate(module_, 103, dialog_));
    }
    void TearDown() override
    {
        if (module_)
            FreeLibrary(module_);
    }
    HMODULE module_ = nullptr;
    vxtest::DialogTemplate dialog_;
};

// The console shows the table's labels: they are the dialog's own box texts, and the table has
// every check box of the dialog exactly once.
TEST_F(HookOptionBoxLabels, everyLabelIsTheDialogsTextForThatBoxAndEveryBoxIsInTheTable)
{
    std::set<int> templateBoxes;
    for (const vxtest::TemplateItem& item : dialog_.items) {
        if (_wcsicmp(item.windowClass.c_str(), L"Button") == 0 && (item.style & 0x0F) == BS_AUTOCHECKBOX)
            templateBoxes.insert(item.id);
    }
    std::set<int> tableBoxes;
    for (const hookOptionBox& box : kHookOptionBoxes) {
        EXPECT_TRUE(tableBoxes.insert(box.id).second) << "box " << box.id << " twice in the table";
        const vxtest::TemplateItem* found = nullptr;
        for (const vxtest::TemplateItem& item : dialog_.items) {
            if (item.id == box.id)
                found = &item;
        }
        ASSERT_NE(nullptr, found) << "no control " << box.id << " on the dialog";
        EXPECT_EQ(std::wstring(box.label), found->text) << "box " << box.id;
    }
    EXPECT_EQ(templateBoxes, tableBoxes);
}

TEST_F(HookOptionBoxLabels, theSectionTitlesAreTheDialogsHeadings)
{
    for (const wchar_t* title : {kHookingSectionTitle, kExecutionSectionTitle}) {
        bool found = false;
        for (const vxtest::TemplateItem& item : dialog_.items)
            found = found || (_wcsicmp(item.windowClass.c_str(), L"Static") == 0 && item.text == title);
        EXPECT_TRUE(found) << narrow(title);
    }
}

// What the dialog's three buttons leave, from three starting states.
TEST(HookOptionBoxButtons, selectAllDeselectAllAndResetLeaveTheDialogsBoxes)
{
    const std::set<int> selectedByAll = {1002, 1003, 1004, 1019, 1042, 1027, 1008, 1026, 1043,
                                         1005, 1006, 1011, 1012, 1014, 1024, 1017, 1035, 1036};
    const std::set<int> kept = {1044, 1034}; // "Track function calls extra" and "... parent list"
    struct Start {
        const char* what;
        UINT state;         // every box
        std::set<int> also; // and these boxes checked
    };
    const Start starts[] = {
        {"all clear", 0, {}},
        {"all checked", 1, {}},
        {"only the calls extra box", 0, {1044}},
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.what);
        UINT initial[kHookOptionBoxCount];
        for (const hookOptionBox& box : kHookOptionBoxes)
            initial[hookOptionBoxIndex(box)] = start.state || start.also.count(box.id) ? 1 : 0;
        std::set<int> keptChecked;
        for (int id : checkedIds(initial)) {
            if (kept.count(id))
                keptChecked.insert(id);
        }

        UINT states[kHookOptionBoxCount];
        std::copy(initial, initial + kHookOptionBoxCount, states);
        selectAllHookOptionStates(states);
        std::set<int> expected = selectedByAll;
        expected.insert(keptChecked.begin(), keptChecked.end());
        EXPECT_EQ(expected, checkedIds(states)) << "Select All";

        std::copy(initial, initial + kHookOptionBoxCount, states);
        deselectAllHookOptionStates(states);
        EXPECT_EQ(keptChecked, checkedIds(states)) << "Deselect All";

        // Reset clears the boxes as Deselect All does (the log text is the caller's).
        std::copy(initial, initial + kHookOptionBoxCount, states);
        setAllHookOptionStates(states, 1);
        expected = selectedByAll;
        expected.insert({1013, 1015, 1025, 1010}); // setAllOptionBoxes(1) alone sets these too
        expected.insert(keptChecked.begin(), keptChecked.end());
        EXPECT_EQ(expected, checkedIds(states)) << "setAllOptionBoxes(1)";
    }
}

TEST(HookOptionBoxLookup, valueNamesAreFoundWithoutRegardToCaseAndOnlyBoxesAreFound)
{
    struct Case {
        const wchar_t* name;
        int id; // 0: no box
    };
    const Case cases[] = {
        {L"fhiDebugDoDisassembly", 1002},
        {L"FHIDEBUGDODISASSEMBLY", 1002},
        {L"debugDllMainHook", 1035},
        {L"phiTrackFunctionCallParentList", 1034},
        {L"fhiDebugHeapValidate", 1010},
        {L"phiDoHeapValidate", 0},      // follows "Validate FHI", no box of its own
        {L"fhiDebugLogFileName", 0},    // the log file, not a box
        {L"fhiDebugDoDisassembly ", 0}, // a trailing space is another name
        {L"", 0},
        {nullptr, 0},
    };
    for (const Case& c : cases) {
        const hookOptionBox* box = findHookOptionBoxByValueName(c.name);
        EXPECT_EQ(c.id, box ? box->id : 0) << (c.name ? narrow(c.name) : "null");
    }
    for (const hookOptionBox& box : kHookOptionBoxes)
        EXPECT_EQ(&box, findHookOptionBoxById(box.id));
    EXPECT_EQ(nullptr, findHookOptionBoxById(1030));
}

TEST(HookLogPathRule, aTextIsCutTo259CharactersAndTheFieldEndsInNuls)
{
    const size_t lengths[] = {0, 1, 258, 259, 260, 300};
    for (size_t length : lengths) {
        std::wstring text;
        for (size_t i = 0; i < length; ++i)
            text += static_cast<wchar_t>(L'a' + i % 26);
        wchar_t field[260];
        std::fill(field, field + 260, L'#');
        copyLogPath(field, 260, text.c_str(), text.size());
        const size_t kept = length < kLogPathMaxChars ? length : kLogPathMaxChars;
        EXPECT_EQ(text.substr(0, kept), std::wstring(field, kept)) << length;
        for (size_t i = kept; i < 260; ++i)
            ASSERT_EQ(L'\0', field[i]) << "length " << length << ", character " << i;
    }
    wchar_t field[4] = {L'x', L'x', L'x', L'x'};
    copyLogPath(field, 4, nullptr, 10); // no text: an empty path
    EXPECT_EQ(std::wstring(4, L'\0'), std::wstring(field, 4));
}

class HookOptionsRoad : public vxtest::ProductFolderSandbox {
protected:
    static void save(const UINT* states, const std::wstring& logText)
    {
        MemoryData settings(0);
        copyHookOptionsToSettings(states, logText.c_str(), logText.size(), settings);
        HKEY keys[3] = {};
        std::wstring errorText;
        ASSERT_TRUE(openProductKeyLevels(1, keys, errorText));
        writeHookOptions(keys[0], settings);
        for (HKEY key : keys)
            RegCloseKey(key);
    }
    static void load(UINT* states, std::wstring& logText)
    {
        MemoryData settings(0);
        HKEY keys[3] = {};
        std::wstring errorText;
        ASSERT_TRUE(openProductKeyLevels(0, keys, errorText));
        readHookOptions(keys[0], settings);
        for (HKEY key : keys)
            RegCloseKey(key);
        hookOptionStatesFromSettings(settings, states);
        logText = hookLogFileFromSettings(settings);
    }
    static DWORD storedDword(const wchar_t* name)
    {
        vxtest::RawValue raw = vxtest::queryRawValue(HKEY_CURRENT_USER, kProductKey, name);
        EXPECT_TRUE(raw.present) << narrow(name);
        EXPECT_EQ(static_cast<DWORD>(REG_DWORD), raw.type) << narrow(name);
        DWORD value = 0xFFFFFFFF;
        if (raw.bytes.size() == sizeof(value))
            memcpy(&value, raw.bytes.data(), sizeof(value));
        return value;
    }
};

// One box at a time: exactly the value the table names holds 1, and a load shows that box only.
TEST_F(HookOptionsRoad, eachBoxIsStoredUnderItsValueNameAndLoadsBackIntoItsBox)
{
    for (const hookOptionBox& only : kHookOptionBoxes) {
        SCOPED_TRACE("box " + std::to_string(only.id));
        UINT states[kHookOptionBoxCount] = {};
        states[hookOptionBoxIndex(only)] = 1;
        save(states, L"C:\\hook.txt");
        for (const hookOptionBox& box : kHookOptionBoxes)
            EXPECT_EQ(&box == &only ? 1u : 0u, storedDword(box.valueName)) << narrow(box.valueName);
        EXPECT_EQ(only.id == 1025 ? 1u : 0u, storedDword(L"phiDoHeapValidate"));

        UINT loaded[kHookOptionBoxCount];
        std::fill(loaded, loaded + kHookOptionBoxCount, 7u);
        std::wstring logText;
        load(loaded, logText);
        EXPECT_EQ(std::set<int>({only.id}), checkedIds(loaded));
        EXPECT_EQ(L"C:\\hook.txt", logText);
    }
}

TEST_F(HookOptionsRoad, theLogTextGoesToBothPathsCutTo259Characters)
{
    std::wstring text = L"C:\\";
    while (text.size() < 300)
        text += L'p';
    UINT states[kHookOptionBoxCount] = {};
    save(states, text);
    for (const wchar_t* name : {L"fhiDebugLogFileName", L"phiBreakpointLogFile"}) {
        vxtest::RawValue raw = vxtest::queryRawValue(HKEY_CURRENT_USER, kProductKey, name);
        ASSERT_TRUE(raw.present) << narrow(name);
        EXPECT_EQ(static_cast<DWORD>(REG_SZ), raw.type);
        EXPECT_EQ(vxtest::wideBytes(text.substr(0, 259), 260), raw.bytes) << narrow(name);
    }
}

// A load into the records alone shows what a load into a whole MemoryData shows, for every
// shape of the product key: empty, one box on, everything on, odd values, a long path.
TEST_F(HookOptionsRoad, aLoadIntoTheRecordsShowsWhatALoadIntoAMemoryDataShows)
{
    {
        // The defaults: the records' fields are a fresh MemoryData's (the log path aside, which
        // every load replaces).
        const hookOptionRecords records;
        const MemoryData settings(0);
        EXPECT_EQ(0, std::memcmp(&records.phdd, &settings.phdd, sizeof records.phdd));
        const size_t pathBytes = sizeof records.fhiDebugData.fhiDebugLogFileName;
        EXPECT_EQ(0, std::memcmp(reinterpret_cast<const char*>(&records.fhiDebugData) + pathBytes,
                                 reinterpret_cast<const char*>(&settings.fhiDebugData) + pathBytes,
                                 sizeof records.fhiDebugData - pathBytes));
        EXPECT_EQ(settings.debugDllMainHook, records.debugDllMainHook);
        EXPECT_EQ(std::wstring(), records.fhiDebugData.fhiDebugLogFileName);
    }
    const auto setRaw = [](const wchar_t* name, DWORD type, const std::string& bytes) {
        ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_CURRENT_USER, kProductKey, name, type, bytes.data(),
                                                 static_cast<DWORD>(bytes.size())));
    };
    const auto setDword = [&](const wchar_t* name, DWORD value) {
        setRaw(name, REG_DWORD, std::string(reinterpret_cast<const char*>(&value), sizeof value));
    };
    const struct {
        const char* what;
        std::function<void()> store;
    } shapes[] = {
        {"an empty key", [] {}},
        {"one box", [&] { setDword(L"fhiDebugScanFail", 1); }},
        {"every box and the log path",
         [&] {
             UINT all[kHookOptionBoxCount];
             std::fill(all, all + kHookOptionBoxCount, 1u);
             save(all, L"C:\\logs\\hook.txt");
         }},
        {"values other than 0 and 1, and the DllMain flag", [&] {
             setDword(L"phiTrackFunctionHooking", 7);
             setDword(L"fhiDebugHeapValidate", 0x80000000u);
             setDword(L"debugDllMainHook", 2);
         }},
        {"a text where a switch belongs, and a path of 300 characters", [&] {
             setRaw(L"fhiDebugCheckCalls", REG_SZ, vxtest::wideBytes(L"1", 2));
             setRaw(L"fhiDebugLogFileName", REG_SZ, vxtest::wideBytes(std::wstring(300, L'p'), 301));
         }},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.what);
        RegDeleteTreeW(HKEY_CURRENT_USER, kProductKey);
        HKEY keys[3] = {};
        std::wstring errorText;
        ASSERT_TRUE(openProductKeyLevels(1, keys, errorText));
        for (HKEY key : keys)
            RegCloseKey(key);
        shape.store();

        UINT whole[kHookOptionBoxCount], records[kHookOptionBoxCount];
        std::wstring wholeLog;
        load(whole, wholeLog);
        hookOptionRecords loaded;
        ASSERT_TRUE(openProductKeyLevels(0, keys, errorText));
        readHookOptions(keys[0], loaded);
        for (HKEY key : keys)
            RegCloseKey(key);
        hookOptionStatesFromSettings(loaded, records);
        EXPECT_EQ(std::vector<UINT>(whole, whole + kHookOptionBoxCount),
                  std::vector<UINT>(records, records + kHookOptionBoxCount));
        EXPECT_EQ(wholeLog, std::wstring(hookLogFileFromSettings(loaded)));
    }
}

TEST_F(HookOptionsRoad, theDefaultLogPathIsTheHookLogInTheProductFolder)
{
    EXPECT_EQ(appDataPath() + L"\\Tarnwell\\Velotrace x64\\twlVXFunctionHookerLog_x64.txt",
              std::wstring(defaultHookLogPath()));
}

} // namespace
