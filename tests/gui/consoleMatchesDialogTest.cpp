// The dialog and its console companion leave the same product key: each scenario is played
// once by clicking the real dialog and once by running the console program (a separate process
// in this prefix), each from the same stored state, and the two keys are compared value by
// value (name, type and bytes).
#include "dialogUnderTest.h"
#include "support/ConsoleProgram.h"
#include "support/RegistrySandbox.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <map>
#include <string>

namespace {

using vxgui::Program;

const wchar_t kMakerKey[] = L"Software\\Tarnwell";
const wchar_t kProductKey[] = L"Software\\Tarnwell\\Velotracex64";
const int kSelectAll = 1031, kDeselectAll = 1032, kReset = 1007, kApply = 1038, kLogFile = 1000;
const int kValidateFhi = 1025;

std::string narrow(const std::wstring& text)
{
    std::string result;
    for (wchar_t ch : text)
        result += ch < 128 ? static_cast<char>(ch) : '?';
    return result;
}

std::wstring longPath()
{
    std::wstring path = L"C:\\";
    for (int i = 0; path.size() < 300; ++i)
        path += static_cast<wchar_t>(L'a' + i % 26);
    return path;
}

struct Scenario {
    const char* name;
    std::function<void(Program&)> clicks; // in the dialog, before Apply
    std::vector<std::wstring> command;    // the console's command line
};

class ConsoleMatchesDialog : public ::testing::Test {
protected:
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kMakerKey); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kMakerKey); }

    // The state both runs start from: a few boxes on, among them the two that Select All,
    // Deselect All and Reset keep, a log file, and a value that no box shows.
    static void storeStartingState()
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, kMakerKey);
        const struct {
            const wchar_t* name;
            DWORD value;
        } switches[] = {
            {L"fhiDebugDoDisassembly", 1}, {L"phiTrackFunctionCallsExtra", 1}, {L"phiHideFilenames", 1},
            {L"fhiDebugHeapValidate", 1},  {L"phiDoHeapValidate", 1},          {L"someOtherSetting", 7},
        };
        for (const auto& s : switches)
            ASSERT_EQ(ERROR_SUCCESS,
                      RegSetKeyValueW(HKEY_CURRENT_USER, kProductKey, s.name, REG_DWORD, &s.value, sizeof s.value));
        const std::wstring path = L"C:\\before\\hook.txt";
        ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_CURRENT_USER, kProductKey, L"fhiDebugLogFileName", REG_SZ,
                                                 path.c_str(), static_cast<DWORD>((path.size() + 1) * 2)));
    }

    static std::map<std::wstring, vxtest::RawValue> productKey()
    {
        return vxtest::keyValues(HKEY_CURRENT_USER, kProductKey);
    }

    static std::map<std::wstring, vxtest::RawValue> throughTheDialog(const Scenario& scenario)
    {
        storeStartingState();
        Program dialog;
        dialog.start();
        scenario.clicks(dialog);
        dialog.click(kApply);
        dialog.click(IDCANCEL);
        DWORD exitCode = 99;
        EXPECT_TRUE(dialog.waitForExit(30000, &exitCode)) << "the dialog did not close";
        return productKey();
    }

    static std::map<std::wstring, vxtest::RawValue> throughTheConsole(const Scenario& scenario)
    {
        storeStartingState();
        vxtest::ConsoleRun run = vxtest::runConsole(scenario.command);
        EXPECT_EQ(0u, run.exitCode) << run.output;
        return productKey();
    }
};

TEST_F(ConsoleMatchesDialog, everyScenarioLeavesByteIdenticalProductKeys)
{
    const std::wstring path = longPath();
    const Scenario scenarios[] = {
        {"Select All + Apply", [](Program& d) { d.click(kSelectAll); }, {L"select-all"}},
        {"Deselect All + Apply", [](Program& d) { d.click(kDeselectAll); }, {L"deselect-all"}},
        {"Reset + Apply", [](Program& d) { d.click(kReset); }, {L"reset"}},
        {"a 300-character log path", [&path](Program& d) { d.setText(kLogFile, path); }, {L"log-file", path}},
        {"Validate FHI", [](Program& d) { d.click(kValidateFhi); }, {L"set", L"fhiDebugValidateFHI=on"}},
        {"Validate FHI and two more by name",
         [](Program& d) {
             d.click(kValidateFhi);
             d.click(1041); // Hide filenames: off
             d.click(1036); // Track memory mapped files: on
         },
         {L"set", L"fhiDebugValidateFHI=on", L"phiHideFilenames=off", L"phiTrackMemoryMappedFiles=on"}},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        const std::map<std::wstring, vxtest::RawValue> dialog = throughTheDialog(scenario);
        const std::map<std::wstring, vxtest::RawValue> console = throughTheConsole(scenario);
        ASSERT_FALSE(dialog.empty());
        EXPECT_EQ(dialog.size(), console.size());
        for (const auto& value : dialog) {
            auto other = console.find(value.first);
            ASSERT_NE(console.end(), other) << "the console did not store " << narrow(value.first);
            EXPECT_EQ(value.second.type, other->second.type) << narrow(value.first);
            EXPECT_EQ(value.second.bytes, other->second.bytes) << narrow(value.first);
        }
        for (const auto& value : console)
            EXPECT_NE(dialog.end(), dialog.find(value.first)) << "only the console stored " << narrow(value.first);
    }
}

// The console reads what the dialog stored: its show lists the dialog's state.
TEST_F(ConsoleMatchesDialog, showListsWhatTheDialogStored)
{
    storeStartingState();
    {
        Program dialog;
        dialog.start();
        dialog.click(kSelectAll);
        dialog.setText(kLogFile, L"C:\\from the dialog.txt");
        dialog.click(kApply);
        dialog.click(IDCANCEL);
        DWORD exitCode = 99;
        ASSERT_TRUE(dialog.waitForExit(30000, &exitCode));
    }
    vxtest::ConsoleRun run = vxtest::runConsole({L"show", L"--json"});
    ASSERT_EQ(0u, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("\"hookLogFile\":\"C:\\\\from the dialog.txt\"")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("{\"valueName\":\"fhiDebugScanFail\",\"label\":\"Scan Fail\","
                                                 "\"section\":\"lower\",\"on\":true}"))
        << run.output;
    EXPECT_NE(std::string::npos, run.output.find("{\"valueName\":\"fhiDebugValidateFHI\",\"label\":\"Validate FHI\","
                                                 "\"section\":\"lower\",\"on\":false}"))
        << run.output;
}

} // namespace
