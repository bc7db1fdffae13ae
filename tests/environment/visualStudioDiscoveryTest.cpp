#include "environment/visualStudioDiscovery.h"

#include "discoveryFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vxtest::DiscoverySandbox;

namespace {

struct entryText {
    std::wstring version;
    std::wstring installFolder;
    std::wstring debugHelpFolder;
    std::wstring debugHelpVersion;
};

std::vector<entryText> entriesOf(const CStubVector<visualStudioInfo*>& list)
{
    std::vector<entryText> entries;
    for (unsigned int i = 0; i < list.GetCount(); ++i) {
        const visualStudioInfo* info = list.GetAt(i);
        entries.push_back({info->version.c_str(), info->installFolder.c_str(), info->debugHelpFolder.c_str(),
                           info->debugHelpVersion.c_str()});
    }
    return entries;
}

std::wstring versionsOf(const CStubVector<visualStudioInfo*>& list)
{
    std::wstring versions;
    for (unsigned int i = 0; i < list.GetCount(); ++i)
        versions += (i ? L" " : L"") + list.GetAt(i)->version.str();
    return versions;
}

// A list the test owns.
struct ownedList {
    CStubVector<visualStudioInfo*> list;
    ~ownedList()
    {
        for (unsigned int i = 0; i < list.GetCount(); ++i)
            delete list.GetAt(i);
    }
};

} // namespace

TEST(visualStudioDiscovery, ProgramFilesFolderTableInItsOrder)
{
    const std::vector<programFilesFolder>& rows = programFilesFolders();
    ASSERT_EQ(72u, rows.size());
    const struct {
        size_t index;
        const wchar_t* folderName;
        const wchar_t* version;
        const wchar_t* subFolder;
    } expected[] = {
        {0, L"Microsoft Visual Studio", L"6.0", L""},
        {1, L"Microsoft Visual Studio 7", L"7.0", L""},
        {2, L"Microsoft Visual Studio 7.0", L"7.0", L""},
        {3, L"Microsoft Visual Studio .Net 2002", L"7.0", L""},
        {4, L"Microsoft Visual Studio 7.1", L"7.1", L""},
        {5, L"Microsoft Visual Studio .Net 2003", L"7.1", L""},
        {6, L"Microsoft Visual Studio 8", L"8.0", L""},
        {7, L"Microsoft Visual Studio 8.0", L"8.0", L""},
        {8, L"Microsoft Visual Studio 2005", L"8.0", L""},
        {9, L"Microsoft Visual Studio 9", L"9.0", L""},
        {12, L"Microsoft Visual Studio 10", L"10.0", L""},
        {21, L"Microsoft Visual Studio 14", L"14.0", L""},
        {22, L"Microsoft Visual Studio 14.0", L"14.0", L""},
        {23, L"Microsoft Visual Studio 2015", L"14.0", L""},
        {24, L"Microsoft Visual Studio 15", L"15.0", L"2017\\Community"},
        {25, L"Microsoft Visual Studio 15.0", L"15.0", L"2017\\Community"},
        {26, L"Microsoft Visual Studio 2017", L"15.0", L"2017\\Community"},
        {27, L"Microsoft Visual Studio", L"15.0", L"2017\\Community"},
        {28, L"Microsoft Visual Studio 15", L"15.0", L"2017\\Professional"},
        {36, L"Microsoft Visual Studio 15", L"15.0", L"2017\\Ultimate"},
        {40, L"Microsoft Visual Studio 16", L"16.0", L"2019\\Community"},
        {50, L"Microsoft Visual Studio 2019", L"16.0", L"2019\\Enterprise"},
        {56, L"Microsoft Visual Studio 17", L"17.0", L"2022\\Community"},
        {71, L"Microsoft Visual Studio", L"17.0", L"2022\\Ultimate"},
    };
    for (const auto& row : expected) {
        EXPECT_STREQ(row.folderName, rows[row.index].folderName) << row.index;
        EXPECT_STREQ(row.version, rows[row.index].version) << row.index;
        EXPECT_STREQ(row.subFolder, rows[row.index].subFolder) << row.index;
    }
    for (size_t i = 0; i < 24; ++i)
        EXPECT_TRUE(rows[i].subFolder.IsEmpty()) << i;
}

TEST(visualStudioDiscovery, ProgramFilesFolderTableEveryRow)
{
    // The whole table as it is looked at: folder name, version, sub-folder.
    const struct {
        const wchar_t* folderName;
        const wchar_t* version;
        const wchar_t* subFolder;
    } expected[] = {
        {L"Microsoft Visual Studio", L"6.0", L""},
        {L"Microsoft Visual Studio 7", L"7.0", L""},
        {L"Microsoft Visual Studio 7.0", L"7.0", L""},
        {L"Microsoft Visual Studio .Net 2002", L"7.0", L""},
        {L"Microsoft Visual Studio 7.1", L"7.1", L""},
        {L"Microsoft Visual Studio .Net 2003", L"7.1", L""},
        {L"Microsoft Visual Studio 8", L"8.0", L""},
        {L"Microsoft Visual Studio 8.0", L"8.0", L""},
        {L"Microsoft Visual Studio 2005", L"8.0", L""},
        {L"Microsoft Visual Studio 9", L"9.0", L""},
        {L"Microsoft Visual Studio 9.0", L"9.0", L""},
        {L"Microsoft Visual Studio 2008", L"9.0", L""},
        {L"Microsoft Visual Studio 10", L"10.0", L""},
        {L"Microsoft Visual Studio 10.0", L"10.0", L""},
        {L"Microsoft Visual Studio 2010", L"10.0", L""},
        {L"Microsoft Visual Studio 11", L"11.0", L""},
        {L"Microsoft Visual Studio 11.0", L"11.0", L""},
        {L"Microsoft Visual Studio 2012", L"11.0", L""},
        {L"Microsoft Visual Studio 12", L"12.0", L""},
        {L"Microsoft Visual Studio 12.0", L"12.0", L""},
        {L"Microsoft Visual Studio 2013", L"12.0", L""},
        {L"Microsoft Visual Studio 14", L"14.0", L""},
        {L"Microsoft Visual Studio 14.0", L"14.0", L""},
        {L"Microsoft Visual Studio 2015", L"14.0", L""},
        {L"Microsoft Visual Studio 15", L"15.0", L"2017\\Community"},
        {L"Microsoft Visual Studio 15.0", L"15.0", L"2017\\Community"},
        {L"Microsoft Visual Studio 2017", L"15.0", L"2017\\Community"},
        {L"Microsoft Visual Studio", L"15.0", L"2017\\Community"},
        {L"Microsoft Visual Studio 15", L"15.0", L"2017\\Professional"},
        {L"Microsoft Visual Studio 15.0", L"15.0", L"2017\\Professional"},
        {L"Microsoft Visual Studio 2017", L"15.0", L"2017\\Professional"},
        {L"Microsoft Visual Studio", L"15.0", L"2017\\Professional"},
        {L"Microsoft Visual Studio 15", L"15.0", L"2017\\Enterprise"},
        {L"Microsoft Visual Studio 15.0", L"15.0", L"2017\\Enterprise"},
        {L"Microsoft Visual Studio 2017", L"15.0", L"2017\\Enterprise"},
        {L"Microsoft Visual Studio", L"15.0", L"2017\\Enterprise"},
        {L"Microsoft Visual Studio 15", L"15.0", L"2017\\Ultimate"},
        {L"Microsoft Visual Studio 15.0", L"15.0", L"2017\\Ultimate"},
        {L"Microsoft Visual Studio 2017", L"15.0", L"2017\\Ultimate"},
        {L"Microsoft Visual Studio", L"15.0", L"2017\\Ultimate"},
        {L"Microsoft Visual Studio 16", L"16.0", L"2019\\Community"},
        {L"Microsoft Visual Studio 16.0", L"16.0", L"2019\\Community"},
        {L"Microsoft Visual Studio 2019", L"16.0", L"2019\\Community"},
        {L"Microsoft Visual Studio", L"16.0", L"2019\\Community"},
        {L"Microsoft Visual Studio 16", L"16.0", L"2019\\Professional"},
        {L"Microsoft Visual Studio 16.0", L"16.0", L"2019\\Professional"},
        {L"Microsoft Visual Studio 2019", L"16.0", L"2019\\Professional"},
        {L"Microsoft Visual Studio", L"16.0", L"2019\\Professional"},
        {L"Microsoft Visual Studio 16", L"16.0", L"2019\\Enterprise"},
        {L"Microsoft Visual Studio 16.0", L"16.0", L"2019\\Enterprise"},
        {L"Microsoft Visual Studio 2019", L"16.0", L"2019\\Enterprise"},
        {L"Microsoft Visual Studio", L"16.0", L"2019\\Enterprise"},
        {L"Microsoft Visual Studio 16", L"16.0", L"2019\\Ultimate"},
        {L"Microsoft Visual Studio 16.0", L"16.0", L"2019\\Ultimate"},
        {L"Microsoft Visual Studio 2019", L"16.0", L"2019\\Ultimate"},
        {L"Microsoft Visual Studio", L"16.0", L"2019\\Ultimate"},
        {L"Microsoft Visual Studio 17", L"17.0", L"2022\\Community"},
        {L"Microsoft Visual Studio 17.0", L"17.0", L"2022\\Community"},
        {L"Microsoft Visual Studio 2022", L"17.0", L"2022\\Community"},
        {L"Microsoft Visual Studio", L"17.0", L"2022\\Community"},
        {L"Microsoft Visual Studio 17", L"17.0", L"2022\\Professional"},
        {L"Microsoft Visual Studio 17.0", L"17.0", L"2022\\Professional"},
        {L"Microsoft Visual Studio 2022", L"17.0", L"2022\\Professional"},
        {L"Microsoft Visual Studio", L"17.0", L"2022\\Professional"},
        {L"Microsoft Visual Studio 17", L"17.0", L"2022\\Enterprise"},
        {L"Microsoft Visual Studio 17.0", L"17.0", L"2022\\Enterprise"},
        {L"Microsoft Visual Studio 2022", L"17.0", L"2022\\Enterprise"},
        {L"Microsoft Visual Studio", L"17.0", L"2022\\Enterprise"},
        {L"Microsoft Visual Studio 17", L"17.0", L"2022\\Ultimate"},
        {L"Microsoft Visual Studio 17.0", L"17.0", L"2022\\Ultimate"},
        {L"Microsoft Visual Studio 2022", L"17.0", L"2022\\Ultimate"},
        {L"Microsoft Visual Studio", L"17.0", L"2022\\Ultimate"},
    };
    const std::vector<programFilesFolder>& rows = programFilesFolders();
    ASSERT_EQ(sizeof expected / sizeof expected[0], rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_STREQ(expected[i].folderName, rows[i].folderName) << i;
        EXPECT_STREQ(expected[i].version, rows[i].version) << i;
        EXPECT_STREQ(expected[i].subFolder, rows[i].subFolder) << i;
    }
}

TEST(visualStudioDiscovery, SortingByVersionAsANumber)
{
    ownedList owned;
    for (const wchar_t* version : {L"9.0", L"15.0", L"10.0", L"not a number", L"14.0", L"9.0"}) {
        visualStudioInfo* info = new visualStudioInfo;
        info->version = version;
        owned.list.Add(info);
    }
    sortInstallationsByVersion(owned.list);
    EXPECT_EQ(L"not a number 9.0 9.0 10.0 14.0 15.0", versionsOf(owned.list));
}

// ---------------------------------------------------------------------------------------------
// The registry

TEST_F(DiscoverySandbox, VersionKeysKeepUsableDebugHelpWithItsRemoteDebuggerCopy)
{
    const std::wstring vs = L"Software\\Microsoft\\VisualStudio\\";
    // 14.0: x64 library and the 32-bit remote debugger copy - kept.
    const std::wstring ide14 = scratch(L"VS14\\Common7\\IDE");
    placeDebugHelp(ide14, L"debugHelp14");
    placePe32DebugHelp(ide14 + L"\\remote debugger\\x86");
    setStrings(vs + L"14.0\\Setup", {{L"DbgHelp_path", ide14}});
    // 9.0: only a 32-bit library, usable itself - kept; sorted in front.
    const std::wstring ide9 = scratch(L"VS9\\Common7\\IDE");
    placePe32DebugHelp(ide9);
    setStrings(vs + L"9.0\\Setup", {{L"DbgHelp_path", ide9}});
    // 11.0: an x64 library without any 32-bit copy - not kept.
    const std::wstring ide11 = scratch(L"VS11\\Common7\\IDE");
    placeDebugHelp(ide11, L"debugHelp16");
    setStrings(vs + L"11.0\\Setup", {{L"DbgHelp_path", ide11}});
    // 12.0: the install folder only, and other keys that never make a kept entry.
    setStrings(vs + L"12.0", {{L"InstallDir", scratch(L"VS14\\Common7\\IDE")}});
    setStrings(vs + L"12.0\\Debugger", {{L"FEQARuntimeImplDll", ide14 + L"\\x.dll"}});
    setStrings(vs + L"12.0\\Capabilities", {{L"ApplicationName", L"Microsoft Visual Studio 2013"}});
    // 10.0: a folder that holds nothing.
    setStrings(vs + L"10.0\\Setup", {{L"DbgHelp_path", scratch(L"VS10\\Common7\\IDE")}});

    ownedList owned;
    findInstallationsInRegistry(owned.list);
    const std::vector<entryText> entries = entriesOf(owned.list);
    ASSERT_EQ(2u, entries.size()) << versionsOf(owned.list);
    EXPECT_EQ(L"9.0", entries[0].version);
    EXPECT_EQ(L"14.0", entries[1].version);
    EXPECT_EQ(ide14, entries[1].debugHelpFolder);
    EXPECT_EQ(scratch(L"VS14"), entries[1].installFolder);
    EXPECT_EQ(vxtest::kVersion14, entries[1].debugHelpVersion);
    EXPECT_EQ(L"", entries[0].debugHelpVersion) << "the hand-made image has no version information";
}

TEST_F(DiscoverySandbox, TheWow6432NodeKeysAreReadWhenTheyExist)
{
    const std::wstring ide = scratch(L"VS\\Common7\\IDE");
    placePe32DebugHelp(ide);
    setStrings(L"Software\\Microsoft\\VisualStudio\\9.0\\Setup", {{L"DbgHelp_path", ide}});
    setStrings(L"Software\\Wow6432Node\\Microsoft\\VisualStudio\\12.0\\Setup", {{L"DbgHelp_path", ide}});
    ownedList owned;
    findInstallationsInRegistry(owned.list);
    EXPECT_EQ(L"12.0", versionsOf(owned.list));
}

TEST_F(DiscoverySandbox, ApplicationKeysOf2017AndLater)
{
    // <root>\Microsoft Visual Studio\2019\Professional with the IDE, its tools folder and the
    // debug help libraries.
    const std::wstring root2019 = programFiles() + L"\\Microsoft Visual Studio\\2019\\Professional";
    placeDebugHelp(root2019 + L"\\Common7\\IDE", L"debugHelp16");
    placePe32DebugHelp(root2019 + L"\\Common7\\IDE\\Remote Debugger\\x86");
    vxtest::makeFolders(root2019 + L"\\Common7\\Tools");
    setStrings(L"Software\\Microsoft\\VisualStudio_5e1f2a3b\\Capabilities",
               {{L"ApplicationName", L"Microsoft Visual Studio 2019"},
                {L"ApplicationDescription", L"@" + root2019 + L"\\Common7\\IDE\\devenv.exe,-1004"}});
    // 2022 without a tools folder: the IDE folder of the devenv.exe found below "Common7\".
    const std::wstring root2022 = programFiles() + L"\\Microsoft Visual Studio\\2022\\Community";
    placeDebugHelp(root2022 + L"\\Common7\\IDE", L"debugHelp16");
    placePe32DebugHelp(root2022 + L"\\Common7\\IDE\\Remote Debugger\\x86");
    vxtest::placeFile(root2022 + L"\\Common7\\IDE\\devenv.exe", "x");
    setStrings(L"Software\\Microsoft\\VisualStudio_0c0d\\Capabilities",
               {{L"ApplicationName", L"Microsoft Visual Studio 2022"},
                {L"ApplicationDescription", L"@@" + root2022 + L"\\COMMON7\\IDE\\devenv.exe"}});
    // Skipped: another application name, a year that names no version, a key name in another case.
    setStrings(L"Software\\Microsoft\\VisualStudio_2015aa\\Capabilities",
               {{L"ApplicationName", L"Microsoft Visual Studio 2015"},
                {L"ApplicationDescription", L"@" + root2019 + L"\\Common7\\IDE\\devenv.exe,-1"}});
    setStrings(L"Software\\Microsoft\\VisualStudio_2018aa\\Capabilities",
               {{L"ApplicationName", L"Microsoft Visual Studio 2019"},
                {L"ApplicationDescription",
                 programFiles() + L"\\Microsoft Visual Studio\\2018\\Professional\\Common7\\IDE\\devenv.exe"}});
    setStrings(L"Software\\Microsoft\\visualstudio_lower\\Capabilities",
               {{L"ApplicationName", L"Microsoft Visual Studio 2019"},
                {L"ApplicationDescription", L"@" + root2019 + L"\\Common7\\IDE\\devenv.exe,-1"}});

    ownedList owned;
    findInstallationsInRegistry(owned.list);
    const std::vector<entryText> entries = entriesOf(owned.list);
    ASSERT_EQ(2u, entries.size()) << versionsOf(owned.list);
    EXPECT_EQ(L"16.0", entries[0].version);
    EXPECT_EQ(root2019 + L"\\Common7\\Tools", entries[0].installFolder);
    EXPECT_EQ(root2019 + L"\\Common7\\IDE", entries[0].debugHelpFolder);
    EXPECT_EQ(vxtest::kVersion16, entries[0].debugHelpVersion);
    EXPECT_EQ(L"17.0", entries[1].version);
    EXPECT_EQ(root2022 + L"\\COMMON7\\", entries[1].installFolder);
    EXPECT_EQ(root2022 + L"\\COMMON7\\IDE", entries[1].debugHelpFolder);
}

TEST_F(DiscoverySandbox, ApplicationNamesOnlyGateTheVersionIsThatOfThePath)
{
    // Named 2017, installed in the 2019 folder: version 16.0, from the path.
    const std::wstring root = programFiles() + L"\\Microsoft Visual Studio\\2019\\Enterprise";
    placeDebugHelp(root + L"\\Common7\\IDE", L"debugHelp16");
    placePe32DebugHelp(root + L"\\Common7\\IDE\\Remote Debugger\\x86");
    vxtest::makeFolders(root + L"\\Common7\\Tools");
    setStrings(L"Software\\Microsoft\\VisualStudio_77\\Capabilities",
               {{L"ApplicationName", L"Microsoft Visual Studio 2017"},
                {L"ApplicationDescription", root + L"\\Common7\\IDE\\devenv.exe,-1004"}});
    ownedList owned;
    findInstallationsInRegistry(owned.list);
    const std::vector<entryText> entries = entriesOf(owned.list);
    ASSERT_EQ(1u, entries.size()) << versionsOf(owned.list);
    EXPECT_EQ(L"16.0", entries[0].version);
    EXPECT_EQ(root + L"\\Common7\\IDE", entries[0].debugHelpFolder);
}

TEST_F(DiscoverySandbox, LongRegistryStringsAreNotRead)
{
    // A value longer than the 260-character buffer and one without its NUL.
    const std::wstring ide = scratch(L"VS\\Common7\\IDE");
    placePe32DebugHelp(ide);
    setStrings(L"Software\\Microsoft\\VisualStudio\\9.0\\Setup", {{L"DbgHelp_path", ide + std::wstring(300, L'x')}});
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\VisualStudio\\10.0\\Setup", 0,
                                             nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    RegSetValueExW(key, L"DbgHelp_path", 0, REG_SZ, reinterpret_cast<const BYTE*>(ide.c_str()),
                   static_cast<DWORD>(ide.size() * sizeof(wchar_t)));
    RegCloseKey(key);
    ownedList owned;
    findInstallationsInRegistry(owned.list);
    const std::vector<entryText> entries = entriesOf(owned.list);
    ASSERT_EQ(1u, entries.size()) << versionsOf(owned.list);
    EXPECT_EQ(L"10.0", entries[0].version);
    EXPECT_EQ(ide, entries[0].debugHelpFolder) << "ended after the text that was read";
}

// ---------------------------------------------------------------------------------------------
// Program Files

TEST_F(DiscoverySandbox, ProgramFilesFoldersInTableOrderWithoutSorting)
{
    // 64-bit Program Files: 14.0 (the IDE folder beside Tools) and 2019 Community.
    const std::wstring vs14 = programFiles() + L"\\Microsoft Visual Studio 14.0";
    vxtest::makeFolders(vs14 + L"\\Common7\\Tools");
    placeDebugHelp(vs14 + L"\\Common7\\IDE", L"debugHelp14");
    const std::wstring vs2019 = programFiles() + L"\\Microsoft Visual Studio\\2019\\Community";
    vxtest::makeFolders(vs2019 + L"\\Common7\\Tools");
    placeDebugHelp(vs2019 + L"\\Common7\\IDE", L"debugHelp16");
    // 32-bit Program Files: 9.0, found after the 64-bit ones although older.
    const std::wstring vs9 = programFilesX86() + L"\\Microsoft Visual Studio 9.0";
    vxtest::makeFolders(vs9 + L"\\Common7\\Tools");
    placeDebugHelp(vs9 + L"\\Common7\\IDE", L"debugHelp14");
    // Not kept: no Common7\Tools folder; a tools folder without any library.
    placeDebugHelp(programFiles() + L"\\Microsoft Visual Studio 12.0\\Common7\\IDE", L"debugHelp14");
    vxtest::makeFolders(programFiles() + L"\\Microsoft Visual Studio 11.0\\Common7\\Tools");

    ownedList owned;
    findInstallationsInProgramFiles(owned.list);
    const std::vector<entryText> entries = entriesOf(owned.list);
    ASSERT_EQ(3u, entries.size()) << versionsOf(owned.list);
    EXPECT_EQ(L"14.0", entries[0].version);
    EXPECT_EQ(vs14, entries[0].installFolder);
    EXPECT_EQ(vs14 + L"\\Common7\\IDE", entries[0].debugHelpFolder);
    EXPECT_EQ(vxtest::kVersion14, entries[0].debugHelpVersion);
    EXPECT_EQ(L"16.0", entries[1].version);
    EXPECT_EQ(vs2019, entries[1].installFolder);
    EXPECT_EQ(vs2019 + L"\\Common7\\IDE", entries[1].debugHelpFolder);
    EXPECT_EQ(L"9.0", entries[2].version);
    EXPECT_EQ(vs9, entries[2].installFolder);
}

TEST_F(DiscoverySandbox, VisualStudio6KeepsItsFolder)
{
    // 6.0 needs no Common7\Tools: the folder itself, searched for devenv.exe.
    const std::wstring vs6 = programFilesX86() + L"\\Microsoft Visual Studio";
    vxtest::placeFile(vs6 + L"\\Common\\MSDev98\\Bin\\devenv.exe", "x");
    placePe32DebugHelp(vs6 + L"\\Common\\MSDev98\\Bin");
    ownedList owned;
    findInstallationsInProgramFiles(owned.list);
    const std::vector<entryText> entries = entriesOf(owned.list);
    ASSERT_EQ(1u, entries.size()) << versionsOf(owned.list);
    EXPECT_EQ(L"6.0", entries[0].version);
    EXPECT_EQ(vs6 + L"\\Common\\MSDev98\\Bin", entries[0].debugHelpFolder);
    EXPECT_EQ(vs6, entries[0].installFolder);
}
