// The application records: applicationToMonitor, its list, applicationToMonitorInfo, and the
// applications to monitor of SettingData (load, save, upgrade, lookup).
#include "settings/SettingData.h"
#include "settings/applicationToMonitorInfo.h"

#include "platform/support/uniqueHandle.h"
#include "settings/settingDataFixture.h"
#include "storage/readWriteSettingsToFile.h"
#include "storage/readWriteSettingsToRegistry.h"
#include "storage/readWriteSettingsToRegistryCopy.h"
#include "support/RegistrySandbox.h"
#include "support/ScratchFolder.h"

#include <string>
#include <vector>

using vxtest::text;

namespace {

const wchar_t kProductPath[] = L"Software\\Tarnwell\\Velotracex64";

std::vector<std::wstring> exes(const applicationToMonitorList& list)
{
    std::vector<std::wstring> out;
    for (unsigned int i = 0; i < list.getApplicationCount(); ++i)
        out.push_back(text(list.getApplication(i).getExe()));
    return out;
}

std::vector<std::wstring> childExes(const applicationToMonitorInfo& info)
{
    return exes(info.getApplications());
}

void touch(const std::wstring& path)
{
    ASSERT_TRUE(vxtest::writeFileBytes(path, "x"));
}

class ApplicationRecords : public vxtest::SettingDataTest {
protected:
    void SetUp() override
    {
        SettingDataTest::SetUp();
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kProductPath, 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, key_.put(), nullptr));
        reader_.setKey(key_.get());
    }
    void TearDown() override
    {
        key_.close();
        SettingDataTest::TearDown();
    }
    void storeText(const std::wstring& name, const std::wstring& value)
    {
        RegSetValueExW(key_.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
    void storeDword(const std::wstring& name, DWORD value)
    {
        RegSetValueExW(key_.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    }
    // One stored application to monitor under "applicationToMonitor_<i>:".
    void storeEntry(int index, DWORD type, const std::wstring& exe, const std::vector<std::wstring>& children)
    {
        const std::wstring p = L"applicationToMonitor_" + std::to_wstring(index) + L":";
        storeText(p + L"ApplicationToLaunchEXE", exe);
        storeDword(p + L"ProgramType", type);
        storeDword(p + L"NumApplications", static_cast<DWORD>(children.size()));
        for (size_t k = 0; k < children.size(); ++k)
            storeText(p + L"Applications" + std::to_wstring(k) + L"EXE", children[k]);
    }
    readWriteSettingsToRegistry& reader() { return reader_; }

private:
    uniqueKey key_;
    readWriteSettingsToRegistry reader_;
};

const std::vector<std::wstring> kOldTestChildren = {L"TE.ProcessHost.Managed.exe", L"TE.ProcessHost.Managed.Clr20.exe",
                                                    L"TE.ProcessHost.exe", L"dotnet.exe"};
const std::vector<std::wstring> kEngines = {L"vstest.executionengine.exe", L"vstest.executionengine.clr20.exe",
                                            L"vstest.executionengine.x86.clr20.exe",
                                            L"vstest.executionengine.x86.exe"};

std::string narrowed(const wchar_t* text)
{
    std::string out;
    for (; *text; ++text)
        out += static_cast<char>(*text);
    return out;
}

std::vector<std::wstring> joined(std::vector<std::wstring> a, const std::vector<std::wstring>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// ---------------------------------------------------------------------------------------
// applicationToMonitor

TEST_F(ApplicationRecords, ARecordSplitsItsPathAtTheLaterSeparator)
{
    struct row {
        const wchar_t* exe;
        const wchar_t* fileName;
        bool hasPath;
    } const rows[] = {
        {L"c:\\bin\\tool.exe", L"tool.exe", true},
        {L"c:/bin/tool.exe", L"tool.exe", true},
        {L"c:\\bin/sub\\tool.exe", L"tool.exe", true},
        {L"c:/bin\\sub/tool.exe", L"tool.exe", true},
        {L"tool.exe", L"tool.exe", false},
        {L"", L"", false},
    };
    for (const auto& r : rows) {
        const applicationToMonitor record(2, r.exe, nullptr);
        EXPECT_EQ(r.fileName, text(record.getExeFileName())) << r.exe;
        EXPECT_EQ(r.hasPath, record.exeHasPath() != FALSE) << r.exe;
    }
}

TEST_F(ApplicationRecords, ARecordExistsOnlyWithAPathToAFileThatIsThere)
{
    vxtest::ScratchFolder folder;
    touch(folder.file(L"present.exe"));
    EXPECT_TRUE(applicationToMonitor(2, folder.file(L"present.exe").c_str(), nullptr).exeExists());
    EXPECT_FALSE(applicationToMonitor(2, folder.file(L"missing.exe").c_str(), nullptr).exeExists());
    EXPECT_FALSE(applicationToMonitor(2, L"present.exe", nullptr).exeExists()); // no separator
}

TEST_F(ApplicationRecords, ARecordsTextsMarkersAndOrder)
{
    applicationToMonitor record(2, L"c:\\bin\\host.exe", L"c:\\lib\\  plugin.dll ");
    EXPECT_EQ(L"c:\\bin\\host.exe [c:\\lib\\  plugin.dll ]", text(record.getDisplayText()));
    EXPECT_EQ(L"c:\\bin\\host.exe plugin.dll", text(record.getShortDisplayText()));
    record.setDll(L"c:\\lib/sub/ extra.dll");
    EXPECT_EQ(L"c:\\bin\\host.exe extra.dll", text(record.getShortDisplayText())); // the later separator
    record.setDll(nullptr);
    EXPECT_EQ(L"c:\\bin\\host.exe", text(record.getDisplayText()));
    EXPECT_EQ(L"c:\\bin\\host.exe", text(record.getShortDisplayText()));

    EXPECT_TRUE(applicationToMonitor(2, getNoDefaultApplicationText(), nullptr).isNoDefaultApplication());
    EXPECT_TRUE(applicationToMonitor(2, getAnyApplicationText(), nullptr).isAnyApplication());
    EXPECT_FALSE(applicationToMonitor(2, L"<<no default application>>", nullptr).isNoDefaultApplication());
    EXPECT_EQ(L"<<No default application>>", std::wstring(getNoDefaultApplicationText()));
    EXPECT_EQ(L"<<Any application that is launched>>", std::wstring(getAnyApplicationText()));

    const applicationToMonitor a(2, L"a.exe", L"x.dll");
    const applicationToMonitor b(0, L"a.exe", L"y.dll");
    const applicationToMonitor c(2, L"b.exe", L"");
    EXPECT_TRUE(a < b && b < c && a <= a && c > a && c >= b && a != b);
    EXPECT_TRUE(a == applicationToMonitor(5, L"a.exe", L"x.dll")); // the program type does not count

    applicationToMonitor reset(4, L"x", L"y");
    reset.reset();
    EXPECT_EQ(2u, reset.getProgramType());
    EXPECT_TRUE(reset.isExeEmpty());
    EXPECT_EQ(L"", text(reset.getDll()));
}

TEST_F(ApplicationRecords, ARecordReadsItsBareNameWhenTheExeValueIsMissing)
{
    storeText(L"p:", L"legacy.exe");
    storeText(L"p:DLL", L"l.dll");
    storeDword(L"p:ProgramType", 1);
    applicationToMonitor record(4, L"held.exe", L"held.dll");
    record.loadFromSettings(&reader(), L"p:");
    EXPECT_EQ(L"legacy.exe", text(record.getExe()));
    EXPECT_EQ(L"l.dll", text(record.getDll()));
    EXPECT_EQ(1u, record.getProgramType());
    record.loadFromSettings(nullptr, L"p:"); // reset, nothing read
    EXPECT_TRUE(record.isExeEmpty());
    EXPECT_EQ(2u, record.getProgramType());
}

// ---------------------------------------------------------------------------------------
// The application list

TEST_F(ApplicationRecords, TheListRefusesMissingFilesAndKeepsOneOfEqualRecords)
{
    vxtest::ScratchFolder folder;
    touch(folder.file(L"there.exe"));
    applicationToMonitorList list;
    EXPECT_FALSE(list.addApplication(applicationToMonitor(2, folder.file(L"gone.exe").c_str(), nullptr)));
    EXPECT_TRUE(list.addApplication(applicationToMonitor(2, folder.file(L"there.exe").c_str(), nullptr)));
    EXPECT_TRUE(list.addApplication(applicationToMonitor(2, L"bare.exe", L"a.dll")));
    EXPECT_TRUE(list.addApplication(applicationToMonitor(0, L"bare.exe", L"a.dll"))); // equal: not added again
    EXPECT_TRUE(list.addApplication(applicationToMonitor(2, L"bare.exe", L"b.dll")));
    EXPECT_EQ((std::vector<std::wstring>{folder.file(L"there.exe"), L"bare.exe", L"bare.exe"}), exes(list));
    const applicationToMonitor beyond = list.getApplication(3);
    EXPECT_TRUE(beyond.isExeEmpty());
    EXPECT_EQ(2u, beyond.getProgramType());
}

TEST_F(ApplicationRecords, TheListReadsItsCountOfRecordsAndDropsThoseWithoutExe)
{
    storeDword(L"p:NumApplications", 3);
    storeText(L"p:Applications0EXE", L"one.exe");
    storeText(L"p:Applications1DLL", L"lonely.dll"); // no EXE: dropped
    storeText(L"p:Applications2", L"three.exe");     // the bare prefix stands in for the EXE
    storeText(L"p:Applications3EXE", L"beyond.exe"); // beyond the count
    applicationToMonitorList list;
    list.addApplication(applicationToMonitor(2, L"held.exe", nullptr));
    list.loadFromSettings(&reader(), L"p:");
    EXPECT_EQ((std::vector<std::wstring>{L"one.exe", L"three.exe"}), exes(list));
}

// The stored counts are outside input: a huge one must not make the load run on for hours.
TEST_F(ApplicationRecords, HugeStoredCountsReadNoMoreThanTheLongestList)
{
    storeDword(L"numApplicationsToMonitor", 0xFFFFFFFF);
    storeEntry(0, 2, L"host.exe", {L"child.exe"});
    storeDword(L"applicationToMonitor_0:NumApplications", 0xFFFFFFFF);
    SettingData settings(false);
    const ULONGLONG start = GetTickCount64();
    settings.loadApplicationsToMonitor(reader());
    EXPECT_LT(GetTickCount64() - start, 60000u);
    ASSERT_EQ(1u, settings.applicationsToMonitor.GetCount());
    EXPECT_EQ((std::vector<std::wstring>{L"child.exe"}), childExes(*settings.applicationsToMonitor.GetAt(0)));
}

// ---------------------------------------------------------------------------------------
// applicationToMonitorInfo

TEST_F(ApplicationRecords, CompletenessDependsOnTheProgramType)
{
    struct row {
        DWORD type;
        const wchar_t* exe;
        const wchar_t* dll;
        bool incomplete;
    } const rows[] = {
        {0, L"a.exe", L"", true},          {0, L"a.exe", L"a.dll", true},   {1, L"a.exe", L"", true},
        {2, L"a.exe", L"", false},         {2, L"", L"a.dll", true},        {3, L"a.exe", L"a.dll", true},
        {4, L"dotnet.exe", L"", true},     {4, L"dotnet.exe", L"a.dll", false}, {5, L"a.exe", L"a.dll", false},
        {5, L"", L"a.dll", true},          {6, L"a.exe", L"a.dll", true},   {99, L"a.exe", L"", true},
    };
    for (const auto& r : rows) {
        applicationToMonitorInfo info;
        info.setProgramType(r.type);
        info.setExe(r.exe);
        info.setDll(r.dll);
        EXPECT_EQ(r.incomplete, info.isIncomplete() != FALSE) << r.type << " " << text(stubString(r.exe)).size();
    }
}

TEST_F(ApplicationRecords, ALaunchMatchesARecordByItsFileNameNotByAPartOfIt)
{
    applicationToMonitorInfo bare;
    bare.setExe(L"testhost.exe");
    applicationToMonitorInfo shortName;
    shortName.setExe(L"host.exe");
    applicationToMonitorInfo full;
    full.setExe(L"c:\\tools\\Run.exe");
    struct row {
        const applicationToMonitorInfo* record;
        const wchar_t* launched;
        bool matches;
    } const rows[] = {
        {&bare, L"C:\\x\\TESTHOST.EXE", true},
        {&bare, L"c:/x/testhost.exe", true},
        {&bare, L"testhost.exe", true},
        {&shortName, L"C:\\x\\testhost.exe", false}, // a name that only ends like the record's
        {&shortName, L"C:\\x\\host.exe", true},
        {&bare, L"C:\\testhost.exe\\other.exe", false},
        {&full, L"C:\\TOOLS\\run.exe", true},
        {&full, L"d:\\tools\\run.exe", false},
        {&full, L"run.exe", false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.matches, r.record->matchesLaunch(r.launched, nullptr) != FALSE)
            << text(r.record->getExe()).c_str() << " / " << std::wstring(r.launched).c_str();
}

TEST_F(ApplicationRecords, FileNameMatchingAlsoComparesTheDlls)
{
    applicationToMonitorInfo info;
    info.setExe(L"c:\\a\\Dotnet.exe");
    info.setDll(L"c:\\a\\App.dll");
    EXPECT_TRUE(info.matchesFileNames(L"d:\\b\\DOTNET.EXE", L"x/app.DLL"));
    EXPECT_FALSE(info.matchesFileNames(L"d:\\b\\dotnet.exe", L"other.dll"));
    EXPECT_FALSE(info.matchesFileNames(L"d:\\b\\dotnet.exe", nullptr));
    info.setDll(nullptr);
    EXPECT_TRUE(info.matchesFileNames(L"dotnet.exe", L""));
    EXPECT_TRUE(info.matchesExactly(L"C:\\A\\DOTNET.EXE", L"whatever.dll"));
    EXPECT_FALSE(info.matchesExactly(L"dotnet.exe", nullptr));
}

TEST_F(ApplicationRecords, ChildrenResolveBesideTheLaunchedProgramWhenThere)
{
    vxtest::ScratchFolder folder;
    touch(folder.file(L"testhost.exe"));
    applicationToMonitorInfo info;
    info.setExe(L"vstest.console.exe");
    info.addApplicationByName(0, L"testhost.exe", nullptr);
    info.addApplicationByName(0, L"dotnet.exe", nullptr);
    info.setDefaultApplication(L"testhost.exe", nullptr);

    applicationToMonitorList list;
    applicationToMonitor defaultApp;
    info.resolveApplications(folder.file(L"vstest.console.exe").c_str(), nullptr, list, defaultApp);
    EXPECT_EQ((std::vector<std::wstring>{folder.file(L"testhost.exe"), L"dotnet.exe"}), exes(list));
    EXPECT_EQ(folder.file(L"testhost.exe"), text(defaultApp.getExe()));

    // Launched from a folder without the file: the bare name.
    vxtest::ScratchFolder empty;
    info.resolveApplications(empty.file(L"vstest.console.exe").c_str(), nullptr, list, defaultApp);
    EXPECT_EQ((std::vector<std::wstring>{L"testhost.exe", L"dotnet.exe"}), exes(list));
    EXPECT_EQ(L"testhost.exe", text(defaultApp.getExe()));

    // A DLL given: its folder counts, with either separator.
    std::wstring forward = folder.file(L"app.dll");
    for (auto& c : forward)
        if (c == L'\\')
            c = L'/';
    info.resolveApplications(L"c:\\elsewhere\\dotnet.exe", forward.c_str(), list, defaultApp);
    EXPECT_EQ(2u, list.getApplicationCount());
    EXPECT_EQ(L"testhost.exe", text(fileNamePart(list.getApplication(0).getExe())));
    EXPECT_TRUE(list.getApplication(0).exeHasPath());
}

// A child given by its path that is the default application gives the record's own default
// application (program type 2), not the child with the record's program type.
TEST_F(ApplicationRecords, AChildWithAPathThatIsTheDefaultGivesTheRecordsDefaultApplication)
{
    vxtest::ScratchFolder folder;
    const std::wstring child = folder.file(L"worker.exe");
    touch(child);
    applicationToMonitorInfo info;
    info.setProgramType(4);
    info.setExe(L"dotnet.exe");
    info.addApplicationByName(0, child.c_str(), nullptr);
    info.setDefaultApplication(child.c_str(), nullptr);

    applicationToMonitorList list;
    applicationToMonitor defaultApp;
    info.resolveApplications(L"c:\\elsewhere\\dotnet.exe", nullptr, list, defaultApp);
    ASSERT_EQ(1u, list.getApplicationCount());
    EXPECT_EQ(4u, list.getApplication(0).getProgramType());
    EXPECT_EQ(info.getDefaultApplication(), defaultApp);
    EXPECT_EQ(2u, defaultApp.getProgramType());
}

// A launched program without a folder has nothing beside it: the children stay bare names
// rather than stand for files at the root of the current drive.
TEST_F(ApplicationRecords, ALaunchWithoutAFolderLeavesTheChildrenBare)
{
    applicationToMonitorInfo info;
    info.addApplicationByName(0, L"child.exe", nullptr);
    info.setDefaultApplication(L"other.exe", nullptr);
    applicationToMonitorList list;
    applicationToMonitor defaultApp;
    info.resolveApplications(L"launched.exe", nullptr, list, defaultApp);
    EXPECT_EQ((std::vector<std::wstring>{L"child.exe"}), exes(list));
    EXPECT_EQ(L"other.exe", text(defaultApp.getExe())); // not among the children: the record's own
}

TEST_F(ApplicationRecords, DisplayTextBracketsTheDefaultChild)
{
    applicationToMonitorInfo info;
    info.setExe(L"c:\\bin/tools\\runner.exe");
    info.setDll(L"c:\\x\\app.dll");
    info.addApplicationByName(0, L"one.exe", nullptr);
    info.addApplicationByName(0, L"TWO.exe", nullptr);
    EXPECT_EQ(L"runner.exe:app.dll one.exe TWO.exe", text(info.getDisplayText()));
    info.setDefaultApplication(L"c:\\q\\two.EXE", nullptr);
    EXPECT_EQ(L"runner.exe:app.dll one.exe [TWO.exe]", text(info.getDisplayText()));
    EXPECT_FALSE(info.isDefaultApplication(0));
    EXPECT_TRUE(info.isDefaultApplication(1));
    EXPECT_FALSE(info.isDefaultApplication(2));
}

TEST_F(ApplicationRecords, ChildrenTakeTheRecordsProgramType)
{
    applicationToMonitorInfo info;
    info.setProgramType(5);
    info.addApplicationByName(1, L"c.exe", L"c.dll");
    EXPECT_EQ(5u, info.getApplication(0).getProgramType());
    EXPECT_EQ(L"c.dll", text(info.getApplication(0).getDll()));
    info.clear();
    EXPECT_EQ(5u, info.getProgramType());
    EXPECT_EQ(0u, info.getApplicationCount());
    EXPECT_TRUE(info.getExe().IsEmpty());
}

TEST_F(ApplicationRecords, CopiesAreDeep)
{
    applicationToMonitorInfo info;
    info.setExe(L"a.exe");
    info.addApplicationByName(0, L"child.exe", nullptr);
    applicationToMonitorInfo copy(info);
    applicationToMonitorInfo assigned;
    assigned = info;
    info.clear();
    EXPECT_EQ((std::vector<std::wstring>{L"child.exe"}), childExes(copy));
    EXPECT_EQ((std::vector<std::wstring>{L"child.exe"}), childExes(assigned));
    EXPECT_EQ(L"a.exe", text(assigned.getExe()));
}

// A path longer than any fixed buffer is read whole; the older value name is read only when the
// newer one is missing, so a stale older value never replaces the path.
TEST_F(ApplicationRecords, ALongPathIsReadWholeAndAStaleOlderValueIsIgnored)
{
    const std::wstring longPath = L"c:\\" + std::wstring(1500, L'p') + L"\\host.exe";
    storeText(L"q:ApplicationToLaunchEXE", longPath);
    storeText(L"q:ApplicationToLaunch", L"stale.exe");
    applicationToMonitorInfo info;
    info.loadFromSettings(&reader(), L"q:");
    EXPECT_EQ(longPath, text(info.getExe()));

    storeText(L"r:ApplicationToLaunch", L"older.exe");
    info.loadFromSettings(&reader(), L"r:");
    EXPECT_EQ(L"older.exe", text(info.getExe()));
}

TEST_F(ApplicationRecords, ARecordRoundTripsThroughBothBackEnds)
{
    applicationToMonitorInfo saved;
    saved.setProgramType(4);
    saved.setExe((L"c:\\" + std::wstring(1200, L'a') + L"\\dotnet.exe").c_str());
    saved.setDll(L"c:\\app\\svc.dll");
    saved.addApplicationByName(0, L"w.exe", L"w.dll");
    saved.addApplicationByName(0, L"h.exe", nullptr);
    saved.setDefaultApplication(L"w.exe", L"w.dll");
    auto same = [&](const applicationToMonitorInfo& loaded) {
        EXPECT_EQ(saved.getProgramType(), loaded.getProgramType());
        EXPECT_EQ(text(saved.getExe()), text(loaded.getExe()));
        EXPECT_EQ(text(saved.getDll()), text(loaded.getDll()));
        EXPECT_EQ(saved.getDefaultApplication(), loaded.getDefaultApplication());
        EXPECT_EQ(childExes(saved), childExes(loaded));
        EXPECT_EQ(L"w.dll", text(loaded.getApplication(0).getDll()));
        EXPECT_EQ(4u, loaded.getApplication(1).getProgramType());
    };
    {
        readWriteSettingsToRegistry writer;
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, kProductPath, 0, KEY_ALL_ACCESS, &key));
        writer.setKey(key);
        saved.saveToSettings(nullptr, &writer, L"s:");
        RegCloseKey(key);
        applicationToMonitorInfo loaded;
        loaded.loadFromSettings(&reader(), L"s:");
        same(loaded);
    }
    {
        readWriteSettingsToFile file;
        saved.saveToSettings(nullptr, &file, L"s:");
        applicationToMonitorInfo loaded;
        loaded.loadFromSettings(&file, L"s:");
        same(loaded);
    }
}

// The paths to launch go out as buffers of the text's own length, without the NUL: the settings
// file adds one NUL after the buffer; the registry takes the NUL that follows a non-empty text
// and keeps an empty one as no bytes; a registry copy replayed by the update service leaves the
// same bytes as the direct write.
TEST_F(ApplicationRecords, PathsToLaunchAreWrittenAsBuffersOfTheirOwnLengthByEveryRoute)
{
    applicationToMonitorInfo withDll;
    withDll.setProgramType(4);
    withDll.setExe(L"c:\\app\\dotnet.exe");
    withDll.setDll(L"c:\\app\\svc.dll");
    applicationToMonitorInfo withoutDll;
    withoutDll.setExe(L"vstest.console.exe");

    const std::wstring exe = L"c:\\app\\dotnet.exe";
    const std::wstring dll = L"c:\\app\\svc.dll";
    const std::wstring bare = L"vstest.console.exe";
    auto withNul = [](const std::wstring& t) { return vxtest::wideBytes(t, t.size() + 1); };

    // The settings file: the buffer and one NUL.
    readWriteSettingsToFile file;
    withDll.saveToSettings(nullptr, &file, L"a:");
    withoutDll.saveToSettings(nullptr, &file, L"b:");
    const struct {
        const wchar_t* name;
        std::string bytes;
    } fileCases[] = {
        {L"a:ApplicationToLaunchEXE", withNul(exe)},
        {L"a:ApplicationToLaunchDLL", withNul(dll)},
        {L"b:ApplicationToLaunchEXE", withNul(bare)},
        {L"b:ApplicationToLaunchDLL", std::string(2, '\0')},
    };
    for (const auto& c : fileCases) {
        const readWriteSettingsToFile::valueEntry* entry = file.findValue(c.name);
        ASSERT_NE(nullptr, entry) << narrowed(c.name);
        EXPECT_EQ(static_cast<DWORD>(REG_SZ), entry->type) << narrowed(c.name);
        EXPECT_EQ(c.bytes, entry->data) << narrowed(c.name);
    }

    // The direct write.
    {
        uniqueKey key;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, kProductPath, 0, KEY_ALL_ACCESS, key.put()));
        readWriteSettingsToRegistry writer;
        writer.setKey(key.get());
        withDll.saveToSettings(nullptr, &writer, L"a:");
        withoutDll.saveToSettings(nullptr, &writer, L"b:");
    }
    const auto direct = vxtest::keyValues(HKEY_CURRENT_USER, kProductPath);
    EXPECT_EQ(withNul(exe), direct.at(L"a:ApplicationToLaunchEXE").bytes);
    EXPECT_EQ(withNul(dll), direct.at(L"a:ApplicationToLaunchDLL").bytes);
    EXPECT_EQ(withNul(bare), direct.at(L"b:ApplicationToLaunchEXE").bytes);
    EXPECT_EQ(std::string(), direct.at(L"b:ApplicationToLaunchDLL").bytes);
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), direct.at(L"b:ApplicationToLaunchDLL").type);

    // The copy, replayed into another key as the update service replays it.
    vxtest::ScratchFolder folder;
    const std::wstring copyFile = folder.file(L"VXXcopy.tmp");
    {
        readWriteSettingsToRegistryCopy copy;
        ASSERT_TRUE(copy.setFileName(copyFile.c_str()));
        withDll.saveToSettings(nullptr, &copy, L"a:");
        withoutDll.saveToSettings(nullptr, &copy, L"b:");
        ASSERT_TRUE(copy.flush());
    }
    const std::wstring copyPath = L"Software\\Tarnwell\\CopyTarget";
    {
        uniqueKey target;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, copyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, target.put(), nullptr));
        const std::string bytes = vxtest::readFileBytes(copyFile);
        DWORD applied = 0;
        EXPECT_TRUE(readWriteSettingsToRegistryCopy::applyToKey(reinterpret_cast<const BYTE*>(bytes.data()),
                                                                bytes.size(), target.get(), applied));
    }
    const auto copied = vxtest::keyValues(HKEY_CURRENT_USER, copyPath);
    ASSERT_EQ(direct.size(), copied.size());
    for (const auto& value : direct) {
        const auto found = copied.find(value.first);
        ASSERT_NE(copied.end(), found) << narrowed(value.first.c_str());
        EXPECT_EQ(value.second.type, found->second.type) << narrowed(value.first.c_str());
        EXPECT_EQ(value.second.bytes, found->second.bytes) << narrowed(value.first.c_str());
    }
}

// ---------------------------------------------------------------------------------------
// SettingData's applications to monitor

TEST_F(ApplicationRecords, IncompleteStoredEntriesAreDropped)
{
    storeDword(L"numApplicationsToMonitor", 3);
    storeEntry(0, 0, L"native.exe", {}); // program type 0: incomplete
    storeEntry(1, 2, L"kept.exe", {L"child.exe"});
    storeEntry(2, 4, L"dotnet.exe", {}); // type 4 without a DLL: incomplete
    SettingData settings(false);
    settings.loadApplicationsToMonitor(reader());
    ASSERT_EQ(1u, settings.applicationsToMonitor.GetCount());
    EXPECT_EQ(L"kept.exe", text(settings.applicationsToMonitor.GetAt(0)->getExe()));
}

TEST_F(ApplicationRecords, ASingleEntryOfProgramTypeZeroLeavesNoApplications)
{
    storeDword(L"numApplicationsToMonitor", 1);
    storeEntry(0, 0, L"native.exe", {L"child.exe"});
    SettingData settings(false);
    settings.loadApplicationsToMonitor(reader());
    EXPECT_EQ(0u, settings.applicationsToMonitor.GetCount());
}

TEST_F(ApplicationRecords, AnOldTestConsoleEntryGainsTheEnginesAndTheTestHost)
{
    storeDword(L"numApplicationsToMonitor", 2);
    storeEntry(0, 2, L"vstest.console.exe", kOldTestChildren);
    storeEntry(1, 2, L"c:\\tools\\vstest.console.exe", kOldTestChildren); // not reached: the upgrade stops
    SettingData settings(false);
    settings.loadApplicationsToMonitor(reader());
    ASSERT_EQ(2u, settings.applicationsToMonitor.GetCount());
    EXPECT_EQ(joined(joined(kOldTestChildren, kEngines), {L"testhost.exe"}),
              childExes(*settings.applicationsToMonitor.GetAt(0)));
    EXPECT_EQ(kOldTestChildren, childExes(*settings.applicationsToMonitor.GetAt(1)));
}

TEST_F(ApplicationRecords, AnEntryWithATestHostButNoX86EngineGainsTheEnginesAndTheScanGoesOn)
{
    const auto withHost = joined(kOldTestChildren, {L"testhost.exe"});
    storeDword(L"numApplicationsToMonitor", 2);
    storeEntry(0, 2, L"vstest.console.exe", withHost);
    storeEntry(1, 2, L"d:\\vs\\vstest.console.exe", kOldTestChildren);
    SettingData settings(false);
    settings.loadApplicationsToMonitor(reader());
    ASSERT_EQ(2u, settings.applicationsToMonitor.GetCount());
    EXPECT_EQ(joined(withHost, kEngines), childExes(*settings.applicationsToMonitor.GetAt(0)));
    EXPECT_EQ(joined(joined(kOldTestChildren, kEngines), {L"testhost.exe"}),
              childExes(*settings.applicationsToMonitor.GetAt(1)));
}

TEST_F(ApplicationRecords, CustomisedOrOtherEntriesAreNotUpgraded)
{
    const auto customised = joined(kOldTestChildren, {L"mine.exe"});
    storeDword(L"numApplicationsToMonitor", 3);
    storeEntry(0, 2, L"vstest.console.exe", customised);
    storeEntry(1, 2, L"VSTEST.CONSOLE.EXE", kOldTestChildren); // the comparison is exact
    storeEntry(2, 2, L"vstest.console.exe", {L"dotnet.exe"});  // one known name only
    SettingData settings(false);
    settings.loadApplicationsToMonitor(reader());
    ASSERT_EQ(3u, settings.applicationsToMonitor.GetCount());
    EXPECT_EQ(customised, childExes(*settings.applicationsToMonitor.GetAt(0)));
    EXPECT_EQ(kOldTestChildren, childExes(*settings.applicationsToMonitor.GetAt(1)));
    EXPECT_EQ((std::vector<std::wstring>{L"dotnet.exe"}), childExes(*settings.applicationsToMonitor.GetAt(2)));
}

TEST_F(ApplicationRecords, TheBuiltInEntryNeedsNoUpgrade)
{
    SettingData saved(false);
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, kProductPath, 0, KEY_ALL_ACCESS, &key));
        readWriteSettingsToRegistry writer;
        writer.setKey(key);
        saved.saveApplicationsToMonitor(nullptr, writer);
        RegCloseKey(key);
    }
    SettingData loaded(false);
    loaded.loadApplicationsToMonitor(reader());
    ASSERT_EQ(1u, loaded.applicationsToMonitor.GetCount());
    EXPECT_EQ(childExes(*saved.applicationsToMonitor.GetAt(0)), childExes(*loaded.applicationsToMonitor.GetAt(0)));
}

TEST_F(ApplicationRecords, ALaunchWithoutAMatchingRecordMonitorsTheLaunchedProgramAlone)
{
    SettingData settings(false);
    applicationToMonitorList list;
    list.addApplication(applicationToMonitor(2, L"stale.exe", nullptr));
    applicationToMonitor defaultApp;
    settings.getApplicationsToMonitor(1, L"c:\\app\\other.exe", L"c:\\app\\x.dll", list, defaultApp);
    EXPECT_EQ(0u, list.getApplicationCount());
    EXPECT_EQ(1u, defaultApp.getProgramType());
    EXPECT_EQ(L"c:\\app\\other.exe", text(defaultApp.getExe()));
    EXPECT_EQ(L"c:\\app\\x.dll", text(defaultApp.getDll()));
}

TEST_F(ApplicationRecords, ALaunchOfTheTestConsoleFindsTheBuiltInEntry)
{
    vxtest::ScratchFolder folder;
    touch(folder.file(L"testhost.exe"));
    SettingData settings(false);
    EXPECT_EQ(settings.applicationsToMonitor.GetAt(0),
              settings.findApplicationToMonitorInfo(folder.file(L"VSTest.Console.exe").c_str(), L""));
    EXPECT_EQ(nullptr, settings.findApplicationToMonitorInfo(L"c:\\x\\console.exe", L""));
    applicationToMonitorList list;
    applicationToMonitor defaultApp;
    settings.getApplicationsToMonitor(2, folder.file(L"vstest.console.exe").c_str(), L"", list, defaultApp);
    EXPECT_EQ(9u, list.getApplicationCount());
    EXPECT_EQ(folder.file(L"testhost.exe"), text(defaultApp.getExe()));
}
