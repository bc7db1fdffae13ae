#include "environment/windowsVersion.h"

#include "platform/support/uniqueHandle.h"
#include "support/BuildPaths.h"
#include "support/ScratchFolder.h"
#include "support/startProcess.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

// The version records are filled once per process, so every case that looks at them runs the
// probe program (built beside this one) in a process of its own. Wine lets each program be told
// a Windows version of its own (HKCU\Software\Wine\AppDefaults\<program>\Version), and a
// stand-in netapi32.dll beside the probe, loaded through a DLL override of that program alone
// (...\AppDefaults\<program>\DllOverrides), answers the workstation query as the case chooses.
// Without the override Wine would load its own netapi32 even with the stand-in beside the
// program. Each run copies the probe under a name of its own, so that cases running at the same
// time do not share these settings.

namespace {

std::wstring artefact(const std::wstring& name)
{
    return vxtest::windowsPathOf(VX_BUILD_DIR "/tests/windowsVersion/") + name;
}

struct probeRun {
    const wchar_t* program = L"versionProbe.exe";
    const wchar_t* wineVersion = nullptr;  // the version Wine tells the probe; null: the prefix's
    const wchar_t* standIn = nullptr;      // folder of the stand-in netapi32.dll; null: Wine's own
    std::vector<std::wstring> environment; // "NAME=value" for the stand-in
    const wchar_t* command = L"records";
};

struct probeAnswers {
    bool ran = false;
    std::map<std::string, std::string> values;
    std::string calls; // the stand-in's call log
    std::string operator[](const std::string& name) const
    {
        auto found = values.find(name);
        return found == values.end() ? "<missing " + name + ">" : found->second;
    }
};

// The current environment with the stand-in's variables added.
std::wstring environmentBlock(const probeRun& run, const std::wstring& callLog)
{
    std::vector<std::wstring> variables;
    wchar_t* block = GetEnvironmentStringsW();
    for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
        if (wcsncmp(entry, L"VX_WKSTA_", 9) != 0)
            variables.push_back(entry);
    }
    FreeEnvironmentStringsW(block);
    variables.push_back(L"VX_WKSTA_LOG=" + callLog);
    for (const std::wstring& variable : run.environment)
        variables.push_back(variable);
    std::wstring result;
    for (const std::wstring& variable : variables)
        result += variable + L'\0';
    return result + L'\0';
}

// Wine's settings for one program: the Windows version it is told and its DLL overrides.
// (Wine drops WINEDLLOVERRIDES from an environment block handed to CreateProcessW, so the
// override is given as the program's own setting.)
class wineProgramSettings {
public:
    wineProgramSettings(const std::wstring& program, const wchar_t* version, bool nativeNetapi)
        : key_(L"Software\\Wine\\AppDefaults\\" + program)
    {
        if (version != nullptr)
            set(key_, L"Version", version);
        if (nativeNetapi)
            set(key_ + L"\\DllOverrides", L"netapi32", L"native");
    }
    ~wineProgramSettings() { RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str()); }
    wineProgramSettings(const wineProgramSettings&) = delete;
    wineProgramSettings& operator=(const wineProgramSettings&) = delete;

private:
    static void set(const std::wstring& key, const wchar_t* name, const wchar_t* value)
    {
        uniqueKey opened;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                                 opened.put(), nullptr));
        EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(opened.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                                static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t))));
    }
    std::wstring key_;
};

probeAnswers runProbe(const probeRun& run)
{
    static int runs = 0;
    probeAnswers answers;
    vxtest::ScratchFolder folder(L"vxVersion");
    const std::wstring name =
        L"versionProbe" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++runs) + L".exe";
    const std::wstring program = folder.file(name);
    if (!CopyFileW(artefact(run.program).c_str(), program.c_str(), FALSE)) {
        ADD_FAILURE() << "cannot copy the probe";
        return answers;
    }
    if (run.standIn != nullptr && !CopyFileW(artefact(std::wstring(run.standIn) + L"\\netapi32.dll").c_str(),
                                             folder.file(L"netapi32.dll").c_str(), FALSE)) {
        ADD_FAILURE() << "cannot copy the stand-in";
        return answers;
    }
    const wineProgramSettings settings(name, run.wineVersion, run.standIn != nullptr);

    const std::wstring output = folder.file(L"answers.txt");
    const std::wstring callLog = folder.file(L"calls.log");
    std::wstring environment = environmentBlock(run, callLog);
    std::wstring commandLine = L"\"" + program + L"\" " + run.command + L" \"" + output + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (vxtest::createProcess(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                              &environment[0], folder.folder().c_str(), &startup, &process)) {
        const uniqueKernelHandle thread(process.hThread);
        const uniqueKernelHandle child(process.hProcess);
        const DWORD waited = WaitForSingleObject(child.get(), 60000);
        DWORD exitCode = 1;
        GetExitCodeProcess(child.get(), &exitCode);
        if (waited != WAIT_OBJECT_0)
            TerminateProcess(child.get(), 1);
        answers.ran = waited == WAIT_OBJECT_0 && exitCode == 0;
    }

    std::istringstream lines(vxtest::readFileBytes(output));
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            answers.values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    answers.calls = vxtest::readFileBytes(callLog);
    EXPECT_TRUE(answers.ran) << "the probe did not finish";
    return answers;
}

// Wine's own workstation service; Windows tells the probe this version.
probeRun toldVersion(const wchar_t* wineVersion, const wchar_t* program = L"versionProbe.exe")
{
    probeRun run;
    run.program = program;
    run.wineVersion = wineVersion;
    return run;
}

// A stand-in answering the workstation query with this version (platform id 500 unless given).
probeRun withWorkstation(const wchar_t* wineVersion, int major, int minor, std::vector<std::wstring> more = {})
{
    probeRun run;
    run.wineVersion = wineVersion;
    run.standIn = L"netapi32";
    run.environment = {L"VX_WKSTA_MAJOR=" + std::to_wstring(major), L"VX_WKSTA_MINOR=" + std::to_wstring(minor)};
    run.environment.insert(run.environment.end(), more.begin(), more.end());
    return run;
}

const char* const kRecordFields[] = {"size", "major",       "minor", "build",       "platform",
                                     "csd",  "servicePack", "suite", "productType", "reserved"};

// The third number of kernel32.dll's product version, read here with the version library itself.
unsigned long kernel32ProductBuild()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(GetModuleHandleW(L"kernel32.dll"), path, MAX_PATH);
    DWORD ignored = 0;
    std::vector<BYTE> block(GetFileVersionInfoSizeW(path, &ignored));
    if (block.empty() || !GetFileVersionInfoW(path, 0, static_cast<DWORD>(block.size()), block.data()))
        return 0;
    WORD* translation = nullptr;
    UINT bytes = 0;
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &bytes) ||
        bytes < 4)
        return 0;
    wchar_t query[64];
    swprintf(query, 64, L"\\StringFileInfo\\%04x%04x\\ProductVersion", translation[0], translation[1]);
    wchar_t* text = nullptr;
    if (!VerQueryValueW(block.data(), query, reinterpret_cast<void**>(&text), &bytes))
        return 0;
    unsigned long a = 0, b = 0, c = 0;
    return swscanf(text, L"%lu.%lu.%lu", &a, &b, &c) == 3 ? (c & 0xFFFF) : 0;
}

} // namespace

// --- the correction path, through the stand-in workstation service ---------------------------

TEST(windowsVersion, AGreaterWorkstationVersionCorrectsTheActualRecordAndTheBuildFromKernel32)
{
    // Windows tells the program 6.2 (as it tells programs without a manifest on later systems);
    // the workstation service knows better.
    const unsigned long kernel32Build = kernel32ProductBuild();
    ASSERT_NE(0ul, kernel32Build) << "kernel32.dll has a product version with a third number";
    const probeAnswers a = runProbe(withWorkstation(L"win8", 10, 0));

    EXPECT_EQ("6.2", a["getVersionText(FALSE)"]);
    EXPECT_EQ("10.0", a["getVersionText(TRUE)"]);
    EXPECT_EQ("Windows 8", a["getCurrentWindowsName(FALSE)"]);
    EXPECT_EQ("Windows 10", a["getCurrentWindowsName(TRUE)"]);
    EXPECT_EQ("9200", a["getBuildNumberText(FALSE)"]);
    EXPECT_EQ(std::to_string(kernel32Build), a["getBuildNumberText(TRUE)"]);
    EXPECT_EQ(std::to_string(kernel32Build), a["actual.build"]);
    EXPECT_EQ("2", a["actual.platform"]);
    // What detection never changes stays the reported record's.
    for (const char* field : {"size", "csd", "servicePack", "suite", "productType", "reserved"})
        EXPECT_EQ(a[std::string("reported.") + field], a[std::string("actual.") + field]) << field;
    EXPECT_EQ(a["getServicePackVersionText(FALSE)"], a["getServicePackVersionText(TRUE)"]);
    EXPECT_EQ("284", a["reported.size"]);
    // The tests read the reported version only.
    EXPECT_EQ("0", a["isVersion10OrLater"]);
    EXPECT_EQ("1", a["isVersion62OrLater"]);
    EXPECT_EQ("1", a["isBeforeVersion10"]);
    // Asked once, at level 100 for the local computer, and the block released.
    EXPECT_EQ("get\nfree\n", a.calls);
}

TEST(windowsVersion, AGreaterMinorVersionAloneIsACorrectionToo)
{
    const probeAnswers a = runProbe(withWorkstation(L"win8", 6, 3, {L"VX_WKSTA_PLATFORM=400"}));
    EXPECT_EQ("6.3", a["getVersionText(TRUE)"]);
    EXPECT_EQ("Windows 8.1", a["getCurrentWindowsName(TRUE)"]);
    EXPECT_EQ(std::to_string(kernel32ProductBuild()), a["actual.build"]);
    // A platform id other than 500 keeps the reported one.
    EXPECT_EQ(a["reported.platform"], a["actual.platform"]);
    EXPECT_EQ("get\nfree\n", a.calls);
}

TEST(windowsVersion, WithoutAGreaterWorkstationVersionTheActualRecordIsTheReportedOne)
{
    const struct {
        const char* what;
        probeRun run;
        const char* calls;
    } cases[] = {
        {"the same version", withWorkstation(L"win8", 6, 2), "get\nfree\n"},
        {"a lower major version", withWorkstation(L"win8", 5, 9), "get\nfree\n"},
        {"the same major, a lower minor version", withWorkstation(L"win8", 6, 1), "get\nfree\n"},
        {"the query fails", withWorkstation(L"win8", 10, 0, {L"VX_WKSTA_RESULT=2102"}), "get\n"},
        {"Wine's own workstation service", toldVersion(L"win8"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const probeAnswers a = runProbe(c.run);
        EXPECT_EQ("6.2", a["getVersionText(TRUE)"]);
        for (const char* field : kRecordFields)
            EXPECT_EQ(a[std::string("reported.") + field], a[std::string("actual.") + field]) << field;
        EXPECT_EQ(a["getBuildNumberText(FALSE)"], a["getBuildNumberText(TRUE)"]);
        EXPECT_EQ(c.calls, a.calls);
    }
}

TEST(windowsVersion, ALibraryWithoutNetApiBufferFreeIsNotAsked)
{
    probeRun run = withWorkstation(L"win8", 10, 0);
    run.standIn = L"netapi32WithoutFree";
    const probeAnswers a = runProbe(run);
    EXPECT_EQ("6.2", a["getVersionText(TRUE)"]);
    EXPECT_EQ(a["reported.build"], a["actual.build"]);
    EXPECT_EQ("", a.calls);
}

TEST(windowsVersion, ThreadsAskingForTheFirstTimeAtOnceAllSeeTheWholeDetection)
{
    // The workstation query takes a while, so every other thread asks while the first one is
    // still detecting; each must wait for the corrected record.
    const probeRun run = withWorkstation(L"win8", 10, 0, {L"VX_WKSTA_DELAY_MS=400"});
    probeRun threads = run;
    threads.command = L"threads";
    const probeAnswers a = runProbe(threads);
    const std::string expected = "10.0." + std::to_string(kernel32ProductBuild());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(expected, a["thread" + std::to_string(i)]) << "thread " << i;
    EXPECT_EQ("get\nfree\n", a.calls); // detected once
}

TEST(windowsVersion, CopiesToNullReturnFalseWithoutDetecting)
{
    probeRun run = withWorkstation(L"win8", 10, 0);
    run.command = L"nulls";
    const probeAnswers a = runProbe(run);
    EXPECT_EQ("0", a["getReportedVersion(null)"]);
    EXPECT_EQ("0", a["getReportedVersionEx(null)"]);
    EXPECT_EQ("0", a["getActualVersionEx(null)"]);
    // The workstation service was asked only after the three copies.
    EXPECT_EQ("nulls\nget\nfree\n", a.calls);
}

TEST(windowsVersion, TheShortRecordCopiesTheVersionAndCsdTextAndKeepsItsSize)
{
    const probeAnswers a = runProbe(toldVersion(L"winxp64"));
    EXPECT_EQ("1", a["getReportedVersion"]);
    EXPECT_EQ("1234", a["short.size"]);
    EXPECT_EQ(a["reported.major"] + "." + a["reported.minor"] + "." + a["reported.build"] + "." +
                  a["reported.platform"],
              a["short.version"]);
    EXPECT_EQ("Service Pack 2", a["short.csd"]);
    EXPECT_EQ("Service Pack 2", a["getServicePackName"]);
    EXPECT_EQ("2.0", a["getServicePackVersionText(FALSE)"]);
    EXPECT_EQ("2.0", a["getServicePackVersionText(TRUE)"]);
}

// --- the reported versions Wine can tell a program ------------------------------------------

struct wineVersionCase {
    const char* label;
    const wchar_t* program;
    const wchar_t* wineVersion;
    DWORD major, minor;
    const char* name;
};

void PrintTo(const wineVersionCase& c, std::ostream* os)
{
    *os << c.label;
}

class windowsVersionReported : public ::testing::TestWithParam<wineVersionCase> {};

TEST_P(windowsVersionReported, TestsNamesAndAccessMasksFollowTheReportedVersion)
{
    const wineVersionCase& c = GetParam();
    const probeAnswers a = runProbe(toldVersion(c.wineVersion, c.program));
    EXPECT_EQ(std::to_string(c.major) + "." + std::to_string(c.minor), a["getVersionText(FALSE)"]);
    EXPECT_EQ(c.name, a["getCurrentWindowsName(FALSE)"]);
    // Wine's workstation service reports what Windows reports: nothing to correct.
    EXPECT_EQ(a["getVersionText(FALSE)"], a["getVersionText(TRUE)"]);
    EXPECT_EQ(a["reported.build"], a["actual.build"]);

    const struct {
        const char* name;
        windowsVersion::versionTest test;
    } tests[] = {
        {"isVersion4Later", windowsVersion::version4Later},
        {"isVersion50", windowsVersion::version50},
        {"isVersion50OrLater", windowsVersion::version50OrLater},
        {"isVersion5Later", windowsVersion::version5Later},
        {"isVersion50OrEarlier", windowsVersion::version50OrEarlier},
        {"isLaterThanVersion50", windowsVersion::laterThanVersion50},
        {"isVersion60", windowsVersion::version60},
        {"isVersion60OrLater", windowsVersion::version60OrLater},
        {"isVersion61", windowsVersion::version61},
        {"isVersion62", windowsVersion::version62},
        {"isVersion6Before62", windowsVersion::version6Before62},
        {"isVersion62OrLater", windowsVersion::version62OrLater},
        {"isVersion63", windowsVersion::version63},
        {"isVersion6Before63", windowsVersion::version6Before63},
        {"isVersion63OrLater", windowsVersion::version63OrLater},
        {"isVersion100", windowsVersion::version100},
        {"isBeforeVersion10", windowsVersion::beforeVersion10},
        {"isVersion10OrLater", windowsVersion::version10OrLater},
    };
    for (const auto& test : tests)
        EXPECT_EQ(windowsVersion::testVersion(test.test, c.major, c.minor) ? "1" : "0", a[test.name]) << test.name;

    const bool limited = c.major >= 6;
    EXPECT_EQ(limited ? "0x1000" : "0x400", a["getProcessQueryAccess(0,0)"]);
    EXPECT_EQ(limited ? "0x1010" : "0x410", a["getProcessQueryAccess(0,1)"]);
    EXPECT_EQ("0x400", a["getProcessQueryAccess(1,0)"]);
    EXPECT_EQ("0x410", a["getProcessQueryAccess(1,1)"]);
    EXPECT_EQ(limited ? "0x800" : "0x40", a["getThreadQueryAccess"]);
}

INSTANTIATE_TEST_SUITE_P(
    wine, windowsVersionReported,
    ::testing::Values(wineVersionCase{"nt351", L"versionProbe.exe", L"nt351", 3, 51, "Windows NT 3.51"},
                      wineVersionCase{"nt40", L"versionProbe.exe", L"nt40", 4, 0, "Windows NT 4"},
                      wineVersionCase{"win2k", L"versionProbe.exe", L"win2k", 5, 0, "Windows 2000"},
                      wineVersionCase{"winxp", L"versionProbe.exe", L"winxp", 5, 1, "Windows XP"},
                      wineVersionCase{"winxp64", L"versionProbe.exe", L"winxp64", 5, 2, "Windows XP"},
                      wineVersionCase{"vista", L"versionProbe.exe", L"vista", 6, 0, "Windows Vista"},
                      wineVersionCase{"win7", L"versionProbe.exe", L"win7", 6, 1, "Windows 7"},
                      wineVersionCase{"win8", L"versionProbe.exe", L"win8", 6, 2, "Windows 8"},
                      // Without a manifest that declares them, later systems tell a program 6.2.
                      wineVersionCase{"win10WithoutManifest", L"versionProbe.exe", L"win10", 6, 2, "Windows 8"},
                      wineVersionCase{"win81", L"versionProbeManifested.exe", L"win81", 6, 3, "Windows 8.1"},
                      wineVersionCase{"win10", L"versionProbeManifested.exe", L"win10", 10, 0, "Windows 10"}),
    [](const ::testing::TestParamInfo<wineVersionCase>& info) { return std::string(info.param.label); });

// --- the pure parts ---------------------------------------------------------------------------

TEST(windowsVersion, EachTestHoldsOnExactlyTheVersionsOfItsRule)
{
    // Every test against a grid of versions; each row lists where the test holds.
    const std::pair<DWORD, DWORD> grid[] = {{0, 0}, {3, 51}, {4, 0}, {4, 1}, {5, 0}, {5, 1},  {5, 2},  {6, 0},
                                            {6, 1}, {6, 2},  {6, 3}, {6, 4}, {7, 0}, {10, 0}, {10, 1}, {11, 0}};
    const struct {
        windowsVersion::versionTest test;
        const char* holdsOn;
    } rows[] = {
        {windowsVersion::version4Later, "4.1"},
        {windowsVersion::version50, "5.0"},
        {windowsVersion::version50OrLater, "5.0 5.1 5.2 6.0 6.1 6.2 6.3 6.4 7.0 10.0 10.1 11.0"},
        {windowsVersion::version5Later, "5.1 5.2"},
        {windowsVersion::version50OrEarlier, "0.0 3.51 4.0 4.1 5.0"},
        {windowsVersion::laterThanVersion50, "5.1 5.2 6.0 6.1 6.2 6.3 6.4 7.0 10.0 10.1 11.0"},
        {windowsVersion::version60, "6.0"},
        {windowsVersion::version60OrLater, "6.0 6.1 6.2 6.3 6.4 7.0 10.0 10.1 11.0"},
        {windowsVersion::version61, "6.1"},
        {windowsVersion::version62, "6.2"},
        {windowsVersion::version6Before62, "6.0 6.1"}, // not 5.1: only major version 6
        {windowsVersion::version62OrLater, "6.2 6.3 6.4 7.0 10.0 10.1 11.0"},
        {windowsVersion::version63, "6.3"},
        {windowsVersion::version6Before63, "6.0 6.1 6.2"},
        {windowsVersion::version63OrLater, "6.3 6.4 7.0 10.0 10.1 11.0"},
        {windowsVersion::version100, "10.0"},
        {windowsVersion::beforeVersion10, "0.0 3.51 4.0 4.1 5.0 5.1 5.2 6.0 6.1 6.2 6.3 6.4 7.0"},
        {windowsVersion::version10OrLater, "10.0 10.1 11.0"},
    };
    for (const auto& row : rows) {
        std::string holds;
        for (const auto& version : grid) {
            if (windowsVersion::testVersion(row.test, version.first, version.second))
                holds +=
                    (holds.empty() ? "" : " ") + std::to_string(version.first) + "." + std::to_string(version.second);
        }
        EXPECT_EQ(row.holdsOn, holds) << "test " << row.test;
    }
}

TEST(windowsVersion, WindowsNames)
{
    const struct {
        DWORD major, minor;
        const wchar_t* name;
    } cases[] = {
        {10, 0, L"Windows 10"},   {8, 0, L"Windows 10"},       {7, 5, L"Windows 10"},      {6, 0, L"Windows Vista"},
        {6, 1, L"Windows 7"},     {6, 2, L"Windows 8"},        {6, 3, L"Windows 8.1"},     {6, 9, L"Windows 8.1"},
        {5, 0, L"Windows 2000"},  {5, 1, L"Windows XP"},       {5, 2, L"Windows XP"},      {4, 0, L"Windows NT 4"},
        {4, 10, L"Windows NT 4"}, {3, 51, L"Windows NT 3.51"}, {3, 1, L"Windows NT 3.01"}, {2, 0, L"Windows NT"},
        {1, 5, L"Windows NT"},    {0, 0, L"Windows NT"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.name, windowsVersion::getWindowsName(c.major, c.minor).GetString()) << c.major << "." << c.minor;
}

TEST(windowsVersion, VersionNumbersStopAtTheEndOfTheText)
{
    // Text that goes on after its terminator: what follows the NUL is not the text's.
    const wchar_t twoThenMore[] = L"10.0\0"
                                  L"77";
    const struct {
        const wchar_t* text;
        int count;
        long numbers[4];
    } cases[] = {
        {twoThenMore, 2, {10, 0}},
        {L"10.0.19041.1", 4, {10, 0, 19041, 1}},
        {L"1.2.3.4.5", 4, {1, 2, 3, 4}}, // at most four
        {L"6,3,9600", 3, {6, 3, 9600}},  // any one separating character
        {L"10.", 1, {10}},               // no digits after the separator
        {L"10..5", 1, {10}},             // two characters between numbers end the reading
        {L"1.2.x.4", 2, {1, 2}},         // a number is counted only where digits were read
        {L"", 0, {}},
        {L"beta", 0, {}},
        {L" 7.1", 2, {7, 1}}, // as wcstol reads: white space first
        {L"1.2.70000", 3, {1, 2, 70000}},
    };
    for (const auto& c : cases) {
        long numbers[4] = {-1, -1, -1, -1};
        EXPECT_EQ(c.count, windowsVersion::readVersionNumbers(c.text, numbers)) << "\"" << c.text << "\"";
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(c.numbers[i], numbers[i]) << "\"" << c.text << "\" number " << i;
        for (int i = c.count; i < 4; ++i)
            EXPECT_EQ(-1, numbers[i]) << "\"" << c.text << "\" number " << i << " untouched";
    }
    long numbers[4] = {};
    EXPECT_EQ(0, windowsVersion::readVersionNumbers(nullptr, numbers));
}

TEST(windowsVersion, ProductBuildNumbersOfFiles)
{
    const struct {
        const wchar_t* module;
        BOOL found;
        DWORD build;
    } cases[] = {
        {L"productVersionOne.dll", TRUE, 19041},            // 10.0.19041.1
        {L"productVersionTwoThirdNumbers.dll", TRUE, 700},  // 1.2.300.4, then 5.6.700: the last wins
        {L"productVersionLastWithoutThird.dll", TRUE, 300}, // 1.2.300, then 5.6
        {L"productVersionLargeBuild.dll", TRUE, 4464},      // 1.2.70000.0: the low 16 bits
        {L"productVersionTwoNumbers.dll", FALSE, 0},        // 10.0
        {L"productVersionMissingText.dll", FALSE, 0},       // a translation without the text
        {L"productVersionNone.dll", FALSE, 0},              // no version information
        {L"noSuchModule.dll", FALSE, 0},
    };
    for (const auto& c : cases) {
        DWORD build = 12345;
        EXPECT_EQ(c.found, windowsVersion::readProductBuildNumber(artefact(c.module).c_str(), &build)) << c.module;
        EXPECT_EQ(c.found ? c.build : 12345u, build) << c.module;
    }
    DWORD build = 0;
    EXPECT_FALSE(windowsVersion::readProductBuildNumber(nullptr, &build));
}

TEST(windowsVersion, DamagedVersionInformationIsReadWithoutCrashing)
{
    // The version block of a module, damaged byte by byte: lengths, keys and texts that lie.
    std::string module = vxtest::readFileBytes(artefact(L"productVersionTwoThirdNumbers.dll"));
    const std::string key(reinterpret_cast<const char*>(L"VS_VERSION_INFO"), 15 * sizeof(wchar_t));
    const size_t found = module.find(key);
    ASSERT_NE(std::string::npos, found);
    const size_t start = found - 6; // the block's length, value length and type come first
    const size_t length = static_cast<unsigned char>(module[start]) | static_cast<unsigned char>(module[start + 1])
                                                                          << 8;
    ASSERT_LT(start + length, module.size());

    vxtest::ScratchFolder folder;
    unsigned int seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 400; ++round) {
        std::string damaged = module;
        const int changes = 1 + static_cast<int>(next() % 4);
        for (int i = 0; i < changes; ++i)
            damaged[start + (next() >> 8) % length] = static_cast<char>(next() >> 16);
        const std::wstring path = folder.file(L"damaged" + std::to_wstring(round % 8) + L".dll");
        ASSERT_TRUE(vxtest::writeFileBytes(path, damaged));
        DWORD build = 12345;
        const BOOL read = windowsVersion::readProductBuildNumber(path.c_str(), &build);
        if (!read)
            EXPECT_EQ(12345u, build) << "round " << round;
        else
            EXPECT_LE(build, 0xFFFFu) << "round " << round;
    }
}
