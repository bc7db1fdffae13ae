// The console's commands in the registry sandbox: what show reports for stored options, what
// each write command stores, and a product key that cannot be opened.
#include "appConsole/consoleCommands.h"
#include "consoleTestFixture.h"
#include "optionBoxes/hookOptionBoxes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// Each test stores raw values below HKEY_CURRENT_USER, runs one console command in this process
// and then checks three things: the exit code, the two texts and the raw bytes left in the
// registry. The run() calls replace out_ and err_, so one test can run several commands and see
// just the latest texts. Expected states are given as box ids, and loops over kHookOptionBoxes
// turn them into value names, so boxes that a test doesn't name are checked as well. Tests for the
// failing path first put the registry into a state where the product key can't be created.
const wchar_t kMakerKey[] = L"Software\\Tarnwell";
const wchar_t kProductKey[] = L"Software\\Tarnwell\\Velotracex64";
const wchar_t kRegistryError[] = L"Error writing to registry, try again as administrator\r\n";

class ConsoleCommands : public vxtest::ConsoleTestFixture {
protected:
    // Creates the product key if it is missing, so it also works straight after the maker key was
    // deleted. A failed ASSERT leaves just this helper, and the calling test goes on.
    static void store(const wchar_t* name, DWORD value)
    {
        ASSERT_EQ(ERROR_SUCCESS,
                  RegSetKeyValueW(HKEY_CURRENT_USER, kProductKey, name, REG_DWORD, &value, sizeof value));
    }
    static void storePath(const wchar_t* name, const std::wstring& path)
    {
        // The size is in bytes and includes the terminating null: C:\hook.txt has 11 characters
        // and is stored as 24 bytes.
        ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_CURRENT_USER, kProductKey, name, REG_SZ, path.c_str(),
                                                 static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t))));
    }
    // Uses EXPECT because gtest's ASSERT macros need a function that returns void.
    static DWORD stored(const wchar_t* name)
    {
        vxtest::RawValue raw = vxtest::queryRawValue(HKEY_CURRENT_USER, kProductKey, name);
        EXPECT_TRUE(raw.present) << vxtest::narrowText(name);
        EXPECT_EQ(static_cast<DWORD>(REG_DWORD), raw.type) << vxtest::narrowText(name);
        // Neither 0 nor 1, so a missing value or one of the wrong size can't pass for an option's
        // state.
        DWORD value = 0xFFFFFFFF;
        if (raw.bytes.size() == sizeof value)
            memcpy(&value, raw.bytes.data(), sizeof value);
        return value;
    }
    // The product key below a volatile maker key: the system refuses to create it.
    static void makeProductKeyUnopenable()
    {
        // The maker key has to go first: RegCreateKeyExW merely opens a key that exists and
        // ignores the volatile option, and the product key could then be created. The result is
        // ignored because the key may be absent already.
        RegDeleteTreeW(HKEY_CURRENT_USER, kMakerKey);
        uniqueKey maker;
        // A volatile key outlives its handle, so it is still there for the command after maker
        // closes on return.
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kMakerKey, 0, nullptr, REG_OPTION_VOLATILE,
                                                 KEY_ALL_ACCESS, nullptr, maker.put(), nullptr));
    }
};

TEST_F(ConsoleCommands, showJsonReportsTheStoredOptionsAndTheEscapedLogFile)
{
    store(L"fhiDebugScanFail", 1);
    store(L"phiTrackFunctionCallsExtra", 1);
    store(L"debugDllMainHook", 1);
    // A stored 0 must read as off, just like a value that is absent.
    store(L"fhiDebugHeapValidate", 0);
    // Holds one of each kind: backslashes and quotes that need a backslash, a tab that becomes \t,
    // and a non-ASCII letter that stays as it is.
    storePath(L"fhiDebugLogFileName", L"C:\\logs\\\"quoted\"\t\x00e9.txt");
    // The prefix expected below has "options" directly after hookLogFile, so this second path
    // can't appear there or be taken for the first.
    storePath(L"phiBreakpointLogFile", L"C:\\not shown.txt");

    ASSERT_EQ(exitDone, run({L"show", L"--json"})) << vxtest::narrowText(err_.text());
    const std::wstring json = out_.text();
    EXPECT_EQ(L"", err_.text());
    EXPECT_EQ(0u, json.find(L"{\"productKey\":\"HKEY_CURRENT_USER\\\\Software\\\\Tarnwell\\\\Velotracex64\","
                            L"\"productKeyOpened\":true,"
                            L"\"hookLogFile\":\"C:\\\\logs\\\\\\\"quoted\\\"\\t\x00e9.txt\",\"options\":["))
        << vxtest::narrowText(json);
    // The closing text is four characters long, so it must start at size - 4 with nothing after
    // it.
    EXPECT_EQ(json.size() - 4, json.rfind(L"]}\r\n")) << "one object, then the line end";
    for (const hookOptionBox& box : kHookOptionBoxes) {
        const bool on = box.id == 1014 || box.id == 1044 || box.id == 1035;
        const std::wstring entry =
            std::wstring(L"{\"valueName\":\"") + box.valueName + L"\",\"label\":\"" + box.label + L"\",\"section\":\"";
        const size_t at = json.find(entry);
        ASSERT_NE(std::wstring::npos, at) << vxtest::narrowText(box.valueName);
        // The entry text stops inside the section string, so the next closing brace ends this
        // box's object.
        const size_t end = json.find(L'}', at);
        // The state is the object's last member: ,"on":true has 10 characters and ,"on":false has
        // 11, counted back from the brace.
        EXPECT_EQ(on ? L",\"on\":true" : L",\"on\":false", json.substr(end - (on ? 10 : 11), on ? 10 : 11))
            << vxtest::narrowText(box.valueName);
    }
}

TEST_F(ConsoleCommands, showTextListsEveryOptionWithItsStateValueNameAndLabel)
{
    store(L"phiHideFilenames", 1);
    storePath(L"fhiDebugLogFileName", L"C:\\hook.txt");
    ASSERT_EQ(exitDone, run({L"show"}));
    const std::wstring text = out_.text();
    EXPECT_NE(std::wstring::npos, text.find(L"Hook log file: C:\\hook.txt\r\n"));
    EXPECT_NE(std::wstring::npos, text.find(L"\r\nAffects hooking speed\r\n"));
    EXPECT_NE(std::wstring::npos, text.find(L"\r\nAffects execution speed once hooking is complete\r\n"));
    for (const hookOptionBox& box : kHookOptionBoxes) {
        const std::wstring state = box.id == 1041 ? L"  on   " : L"  off  ";
        // The space after the name keeps a value name from matching a longer one that starts with
        // it.
        const size_t at = text.find(state + box.valueName + L" ");
        ASSERT_NE(std::wstring::npos, at) << vxtest::narrowText(box.valueName);
        // Two characters more than the label are taken, so the label must be the last thing on its
        // line.
        EXPECT_EQ(std::wstring(box.label) + L"\r\n", text.substr(text.find(box.label, at), wcslen(box.label) + 2))
            << vxtest::narrowText(box.valueName);
    }
}

// Each write command from the same stored state: what it stores for every box.
TEST_F(ConsoleCommands, eachWriteCommandStoresWhatTheDialogsButtonsWouldAndKeepsTheRest)
{
    // The set case traced: from 1002, 1044 and 1025 it switches 1002 off and adds 1040 and 1010,
    // so value names match in any letter case and =1 means on. Box 1044 stays on in all cases,
    // even after deselect-all and reset, while select-all switches 1025 off.
    struct Case {
        std::vector<std::wstring> arguments;
        std::vector<int> on;    // the boxes stored as on afterwards
        const wchar_t* logFile; // null: the default hook log path
    };
    // Stored before every case: 1002, 1044 and 1025 on, the log file C:\before.txt.
    const Case cases[] = {
        {{L"set", L"fhiDebugDoDisassembly=off", L"phiHideSymbolNames=on", L"FHIDEBUGHEAPVALIDATE=1"},
         {1044, 1025, 1040, 1010},
         L"C:\\before.txt"},
        {{L"select-all"},
         {1002, 1003, 1004, 1019, 1042, 1027, 1008, 1026, 1043, 1005, 1006, 1011, 1012, 1014, 1024, 1017, 1035, 1036,
          1044},
         L"C:\\before.txt"},
        {{L"deselect-all"}, {1044}, L"C:\\before.txt"},
        {{L"reset"}, {1044}, nullptr},
        {{L"log-file", L"D:\\after.txt"}, {1002, 1044, 1025}, L"D:\\after.txt"},
        {{L"log-file", L""}, {1002, 1044, 1025}, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(vxtest::narrowText(c.arguments[0]));
        // Without this, the values written by the previous case would still be there.
        RegDeleteTreeW(HKEY_CURRENT_USER, kMakerKey);
        store(L"fhiDebugDoDisassembly", 1);
        store(L"phiTrackFunctionCallsExtra", 1);
        store(L"fhiDebugValidateFHI", 1);
        storePath(L"fhiDebugLogFileName", L"C:\\before.txt");

        ASSERT_EQ(exitDone, run(c.arguments)) << vxtest::narrowText(err_.text());
        EXPECT_EQ(L"", err_.text());
        EXPECT_EQ(L"Saved to HKEY_CURRENT_USER\\Software\\Tarnwell\\Velotracex64.\r\n", out_.text());
        for (const hookOptionBox& box : kHookOptionBoxes) {
            const bool on = std::find(c.on.begin(), c.on.end(), box.id) != c.on.end();
            // Boxes that were never stored must be there as 0 afterwards, since stored() fails on
            // an absent value.
            EXPECT_EQ(on ? 1u : 0u, stored(box.valueName)) << vxtest::narrowText(box.valueName);
        }
        // This value follows box 1025: 1 after set and log-file, 0 after the other three commands.
        const bool validate = std::find(c.on.begin(), c.on.end(), 1025) != c.on.end();
        EXPECT_EQ(validate ? 1u : 0u, stored(L"phiDoHeapValidate"));
        // A null pointer and an empty string differ here: reset brings the default path back,
        // while log-file with an empty argument stores an empty path.
        const std::wstring logFile =
            c.logFile ? c.logFile : appDataPath() + L"\\Tarnwell\\Velotrace x64\\twlVXFunctionHookerLog_x64.txt";
        // Both values get the same path. Raw bytes are compared, so the stored length counts as
        // well as the text.
        for (const wchar_t* name : {L"fhiDebugLogFileName", L"phiBreakpointLogFile"})
            EXPECT_EQ(vxtest::wideBytes(logFile, 260),
                      vxtest::queryRawValue(HKEY_CURRENT_USER, kProductKey, name).bytes)
                << vxtest::narrowText(name);
    }
}

TEST_F(ConsoleCommands, aLogFileLongerThan259CharactersIsCutWithAWarning)
{
    std::wstring path = L"C:\\";
    // The letters change with the position, starting with d at index 3, so a cut in the wrong
    // place or a shifted copy shows up.
    while (path.size() < 300)
        path += static_cast<wchar_t>(L'a' + path.size() % 26);
    // Cutting the path is a warning, so the command still succeeds.
    ASSERT_EQ(exitDone, run({L"log-file", path}));
    EXPECT_EQ(L"warning: the hook log file has 300 characters; its first 259 are stored.\r\n", err_.text());
    EXPECT_EQ(vxtest::wideBytes(path.substr(0, 259), 260),
              vxtest::queryRawValue(HKEY_CURRENT_USER, kProductKey, L"fhiDebugLogFileName").bytes);

    // The longest path that is stored whole; with its terminating null it fills 260 characters.
    ASSERT_EQ(exitDone, run({L"log-file", path.substr(0, 259)}));
    EXPECT_EQ(L"", err_.text()) << "259 characters fit";
}

TEST_F(ConsoleCommands, aProductKeyThatCannotBeOpenedGivesTheDialogsMessageAndWritesNothing)
{
    const std::vector<std::vector<std::wstring>> writes = {
        {L"set", L"fhiDebugScanFail=on"}, {L"select-all"}, {L"deselect-all"}, {L"reset"}, {L"log-file", L"C:\\x.txt"},
    };
    for (const std::vector<std::wstring>& arguments : writes) {
        SCOPED_TRACE(vxtest::narrowText(arguments[0]));
        makeProductKeyUnopenable();
        EXPECT_EQ(exitRegistryError, run(arguments));
        EXPECT_EQ(L"", out_.text());
        // Position 0 means that the dialog's message comes first; the detail about the failing key
        // follows it.
        EXPECT_EQ(0u, err_.text().find(kRegistryError)) << vxtest::narrowText(err_.text());
        EXPECT_NE(std::wstring::npos, err_.text().find(L"Failure accessing registry key:")) << "the level that failed";
        EXPECT_FALSE(vxtest::keyExists(HKEY_CURRENT_USER, kProductKey));
    }

    // show: the dialog's defaults, with a warning.
    makeProductKeyUnopenable();
    // Reading differs from writing here: show still succeeds and reports the default log path with
    // every box off.
    EXPECT_EQ(exitDone, run({L"show", L"--json"}));
    EXPECT_NE(std::wstring::npos, out_.text().find(L"\"productKeyOpened\":false"));
    EXPECT_NE(std::wstring::npos, out_.text().find(L"twlVXFunctionHookerLog_x64.txt\""));
    EXPECT_EQ(std::wstring::npos, out_.text().find(L"\"on\":true"));
    EXPECT_EQ(0u, err_.text().find(L"warning: ")) << vxtest::narrowText(err_.text());
    EXPECT_FALSE(vxtest::keyExists(HKEY_CURRENT_USER, kProductKey));
}

} // namespace
