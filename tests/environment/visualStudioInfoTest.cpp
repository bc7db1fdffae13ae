#include "environment/visualStudioInfo.h"

#include "discoveryFixture.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using vxtest::DiscoverySandbox;

TEST(visualStudioInstallations, EmptyingAnEmptyListIsANoOp)
{
    emptyVisualStudioInstallations();
    EXPECT_EQ(0u, visualStudioInstallations().GetCount());
    EXPECT_EQ(0u, visualStudioInstallations().GetCapacity());
}

TEST(visualStudioInstallations, EmptyingFreesEveryEntryAndThePointerArray)
{
    for (const wchar_t* version : {L"14.0", L"16.0", L"17.0"}) {
        visualStudioInfo* info = new visualStudioInfo;
        info->version = version;
        ASSERT_EQ(4, visualStudioInstallations().Add(info));
    }
    EXPECT_EQ(3u, visualStudioInstallations().GetCount());
    emptyVisualStudioInstallations();
    EXPECT_EQ(0u, visualStudioInstallations().GetCount());
    EXPECT_EQ(0u, visualStudioInstallations().GetCapacity());
}

TEST(visualStudioInfo, VersionYearsNeedTheExactVersion)
{
    const struct {
        const wchar_t* version;
        int year;
    } cases[] = {
        {L"6.0", 1996},  {L"7.0", 2002},  {L"7.1", 2003},  {L"8.0", 2005},  {L"9.0", 2008},
        {L"10.0", 2010}, {L"11.0", 2012}, {L"12.0", 2013}, {L"14.0", 2015}, {L"15.0", 2017},
        {L"16.0", 2019}, {L"17.0", 2022}, {L"13.0", 0}, // never released
        {L"18.0", 0},                                   // not known yet
        {L"16", 0},                                     // the major number alone
        {L"16.00", 0},                                  // the same number written differently
        {L" 16.0", 0},                                  // a leading blank
        {L"16.0 ", 0},                                  // a trailing blank
        {L"", 0},        {nullptr, 0},
    };
    for (const auto& row : cases)
        EXPECT_EQ(row.year, getVersionYear(row.version)) << (row.version ? row.version : L"(null)");
}

TEST(visualStudioInfo, DisplayNamesShowTheYearWhenKnownAndTheSuffix)
{
    const struct {
        const wchar_t* version;
        const wchar_t* suffix;
        const wchar_t* expected;
    } cases[] = {
        {L"16.0", L"", L"Visual Studio 16.0 (2019)"},
        {L"6.0", L"", L"Visual Studio 6.0 (1996)"},
        {L"13.0", L"", L"Visual Studio 13.0"}, // no year
        {L"", L"", L"Visual Studio "},         // no version at all
        {L"16.0", L" (Supplied by  Velotrace x64)", L"Visual Studio 16.0 (2019) (Supplied by  Velotrace x64)"},
        {L"10.0", L" (not recommended - problems with dbgHelp 6.12)",
         L"Visual Studio 10.0 (2010) (not recommended - problems with dbgHelp 6.12)"},
        {L"VisualStudio_1a2b", L" x", L"Visual Studio VisualStudio_1a2b x"},
    };
    for (const auto& row : cases) {
        visualStudioInfo info;
        info.version = row.version;
        info.descriptionSuffix = row.suffix;
        EXPECT_STREQ(row.expected, info.getDisplayName()) << row.version;
    }
}

TEST(visualStudioInfo, ACopyHasEveryField)
{
    visualStudioInfo info;
    info.version = L"1";
    info.installFolder = L"2";
    info.debugHelpFolder = L"3";
    info.debugHelpVersion = L"4";
    info.descriptionSuffix = L"5";
    info.symbolCacheDir = L"6";
    info.symbolPath = L"7";
    info.symbolPathState = L"8";
    const std::unique_ptr<visualStudioInfo> copy(new visualStudioInfo(info));
    const stubString visualStudioInfo::*fields[] = {
        &visualStudioInfo::version,          &visualStudioInfo::installFolder,     &visualStudioInfo::debugHelpFolder,
        &visualStudioInfo::debugHelpVersion, &visualStudioInfo::descriptionSuffix, &visualStudioInfo::symbolCacheDir,
        &visualStudioInfo::symbolPath,       &visualStudioInfo::symbolPathState,
    };
    for (const auto field : fields)
        EXPECT_STREQ(info.*field, (*copy).*field);
}

// ---------------------------------------------------------------------------------------------
// Image kinds

namespace {

std::string dosHeader(unsigned relocationTable, unsigned long newHeader, size_t bytes)
{
    std::string data(bytes, '\0');
    data[0] = 'M';
    data[1] = 'Z';
    data[24] = static_cast<char>(relocationTable & 0xFF);
    data[25] = static_cast<char>(relocationTable >> 8);
    for (int i = 0; i < 4; ++i)
        data[60 + i] = static_cast<char>((newHeader >> (8 * i)) & 0xFF);
    return data;
}

std::string withMagic(std::string data, size_t at, unsigned magic)
{
    data[at] = static_cast<char>(magic & 0xFF);
    data[at + 1] = static_cast<char>(magic >> 8);
    return data;
}

// The bytes at the very end of a committed page with an inaccessible page behind it: a read past
// the data ends the test program.
class guardedBytes {
public:
    explicit guardedBytes(const std::string& data)
    {
        const SIZE_T page = 4096;
        pages_ = (data.size() + page - 1) / page + 1;
        base_ =
            static_cast<unsigned char*>(VirtualAlloc(nullptr, pages_ * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        VirtualProtect(base_ + (pages_ - 1) * page, page, PAGE_NOACCESS, &old);
        data_ = base_ + (pages_ - 1) * page - data.size();
        memcpy(data_, data.data(), data.size());
    }
    ~guardedBytes() { VirtualFree(base_, 0, MEM_RELEASE); }
    const unsigned char* data() const { return data_; }

private:
    unsigned char* base_ = nullptr;
    unsigned char* data_ = nullptr;
    SIZE_T pages_ = 0;
};

} // namespace

TEST_F(DiscoverySandbox, ImageKindsOfFiles)
{
    const std::string pe32 = vxtest::pe32ImageBytes();
    const struct {
        const wchar_t* name;
        std::string bytes;
        int kind;
    } cases[] = {
        {L"pe32.dll", pe32, 32},                                         // hand-made 32-bit image
        {L"dos.exe", dosHeader(0x1C, 0, 64), 16},                        // relocation table at 0x1C
        {L"dosNewHeader64.exe", dosHeader(0x1C, 64, 128), 16},           // below 64, non-zero
        {L"zeroRelocationOtherHeader.exe", dosHeader(0, 0x80, 256), 16}, // zero, new header not at 64
        {L"zeroRelocationHeader64.exe", withMagic(dosHeader(0, 64, 128), 88, 0x20B), 64},
        {L"relocation64.exe", withMagic(dosHeader(0x40, 0x80, 256), 0x98, 0x10B), 32},
        {L"otherMagic.exe", withMagic(dosHeader(0x40, 0x80, 256), 0x98, 0x107), 0},
        {L"short.dll", pe32.substr(0, 30), 0},                         // shorter than the DOS header
        {L"headerPastEnd.dll", dosHeader(0x40, 0x1000, 256), 0},       // new header beyond the end
        {L"magicCut.dll", pe32.substr(0, 0x98 + 1), 0},                // magic's second byte missing
        {L"hugeNewHeader.dll", dosHeader(0x40, 0xFFFFFFF0UL, 256), 0}, // offset that wraps
        {L"empty.dll", std::string(), 0},
    };
    for (const auto& row : cases) {
        const std::wstring path = scratch(row.name);
        ASSERT_TRUE(vxtest::writeFileBytes(path, row.bytes));
        EXPECT_EQ(row.kind, getImageKind(path.c_str())) << row.name;
    }
    EXPECT_EQ(64, getImageKind(vxtest::standInPath(L"debugHelp14").c_str())) << "a real x64 DLL";
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    EXPECT_EQ(64, getImageKind(program)) << "this test program";
    EXPECT_EQ(0, getImageKind(scratch(L"missing.dll").c_str()));
    EXPECT_EQ(0, getImageKind(scratch(L"").c_str())) << "a folder";
    EXPECT_EQ(0, getImageKind(nullptr));
}

TEST(visualStudioInfo, ImageKindOfMutatedHeadersReadsNothingPastTheData)
{
    // Headers of a real x64 DLL and of the hand-made 32-bit one, damaged at random (most often
    // in the fields that decide) and cut at random lengths; each lies directly in front of an
    // inaccessible page.
    std::vector<std::string> seeds = {vxtest::readFileBytes(vxtest::standInPath(L"debugHelp14")),
                                      vxtest::pe32ImageBytes()};
    ASSERT_GT(seeds[0].size(), 512u);
    std::mt19937 random(20261218);
    const size_t decisive[] = {24, 25, 60, 61, 62, 63};
    for (int round = 0; round < 4000; ++round) {
        std::string data = seeds[round % seeds.size()].substr(0, 1024);
        const int damage = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < damage; ++i) {
            const size_t at = (random() % 2) ? decisive[random() % 6] : random() % data.size();
            data[at] = static_cast<char>(random());
        }
        if (random() % 3 == 0)
            data.resize(random() % (data.size() + 1));
        const guardedBytes guarded(data);
        const int kind = getImageKindOfBytes(guarded.data(), data.size());
        EXPECT_TRUE(kind == 0 || kind == 16 || kind == 32 || kind == 64) << kind;
        if (data.size() < 64) {
            EXPECT_EQ(0, kind);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Folders of an installation

TEST_F(DiscoverySandbox, DebugHelpFolderFromTheInstallFolder)
{
    const std::wstring root = scratch(L"VS");
    const std::wstring devenvFolder = root + L"\\Common7\\IDE";
    vxtest::placeFile(devenvFolder + L"\\DevEnv.EXE", "x");
    const struct {
        std::wstring installFolder;
        BOOL testWindow;
        std::wstring expected;
    } cases[] = {
        {root + L"\\Common7\\Tools", FALSE, root + L"\\Common7\\IDE"},
        {root + L"\\Common7\\Tools", TRUE, root + L"\\Common7\\IDE\\CommonExtensions\\Microsoft\\TestWindow\\VsTest"},
        // Without "\Tools": the folder that holds the devenv.exe found below, not the file.
        {root, FALSE, devenvFolder},
        {root + L"\\", TRUE, devenvFolder},
        // Nothing found: empty, and the test tools' folder is not appended to nothing.
        {scratch(L"elsewhere"), TRUE, L""},
        {L"", TRUE, L""},
    };
    for (const auto& row : cases) {
        visualStudioInfo info;
        info.installFolder = row.installFolder.c_str();
        info.debugHelpFolder = L"before";
        info.deriveDebugHelpFolder(row.testWindow);
        EXPECT_STREQ(row.expected.c_str(), info.debugHelpFolder) << row.installFolder << " " << row.testWindow;
    }
}

TEST_F(DiscoverySandbox, InstallFolderIsTheTextBeforeCommon)
{
    const struct {
        const wchar_t* debugHelpFolder;
        const wchar_t* expected;
    } cases[] = {
        {L"C:\\VS\\Common7\\IDE", L"C:\\VS"},
        {L"C:\\VS\\CommonExtensions", L"C:\\VS"},
        {L"C:\\VS\\common7\\IDE", L"kept"}, // the test is case-sensitive
        {L"", L"kept"},
    };
    for (const auto& row : cases) {
        visualStudioInfo info;
        info.installFolder = L"kept";
        info.debugHelpFolder = row.debugHelpFolder;
        info.deriveInstallFolder();
        EXPECT_STREQ(row.expected, info.installFolder) << row.debugHelpFolder;
    }
}

TEST_F(DiscoverySandbox, FolderSearchesStopAtTheirDepthBound)
{
    std::wstring deep = scratch(L"deep");
    std::wstring shallow = scratch(L"shallow");
    for (int level = 0; level < 30; ++level)
        deep += L"\\d";
    for (int level = 0; level < 5; ++level)
        shallow += L"\\d";
    vxtest::placeFile(deep + L"\\devenv.exe", "x");
    vxtest::placeFile(shallow + L"\\devenv.exe", "x");
    visualStudioInfo info;
    info.installFolder = scratch(L"shallow").c_str();
    info.deriveDebugHelpFolder(FALSE);
    EXPECT_STREQ(shallow.c_str(), info.debugHelpFolder);
    info.installFolder = scratch(L"deep").c_str();
    info.deriveDebugHelpFolder(FALSE);
    EXPECT_STREQ(L"", info.debugHelpFolder);
}

TEST_F(DiscoverySandbox, FolderSearchesDoNotEnterReparsePoints)
{
    // A junction back to the folder above would make the search go round for ever.
    const std::wstring start = scratch(L"start");
    const std::wstring target = scratch(L"target");
    vxtest::placeFile(target + L"\\IDE\\devenv.exe", "x");
    vxtest::makeFolders(start);
    const std::wstring link = start + L"\\link";
    if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) ||
        (GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        RemoveDirectoryW(link.c_str());
        GTEST_SKIP() << "this system makes no directory links";
    }
    visualStudioInfo info;
    info.installFolder = start.c_str();
    info.deriveDebugHelpFolder(FALSE);
    EXPECT_STREQ(L"", info.debugHelpFolder);
    info.installFolder = target.c_str();
    info.deriveDebugHelpFolder(FALSE);
    EXPECT_STREQ((target + L"\\IDE").c_str(), info.debugHelpFolder);
    RemoveDirectoryW(link.c_str()); // the link, not the folder it points at
}

// ---------------------------------------------------------------------------------------------
// The debug help library of an installation

TEST_F(DiscoverySandbox, DebugHelpVersionIsTheProductVersionOfTheFolder)
{
    const std::wstring folder = scratch(L"IDE");
    placeDebugHelp(folder, L"debugHelp14");
    visualStudioInfo info;
    info.debugHelpFolder = folder.c_str();
    EXPECT_TRUE(info.readDebugHelpVersion());
    EXPECT_STREQ(vxtest::kVersion14, info.debugHelpVersion);

    // No file, no folder, a file without version information: FALSE and the text stays.
    for (const std::wstring& other : {scratch(L"none"), std::wstring(), scratch(L"pe32")}) {
        if (other == scratch(L"pe32"))
            placePe32DebugHelp(other);
        visualStudioInfo without;
        without.debugHelpFolder = other.c_str();
        without.debugHelpVersion = L"kept";
        EXPECT_FALSE(without.readDebugHelpVersion()) << other;
        EXPECT_STREQ(L"kept", without.debugHelpVersion);
    }
}

TEST_F(DiscoverySandbox, UsableDebugHelpLibrariesAndWhereTheyAreLookedFor)
{
    const struct {
        const wchar_t* folder;   // the debug help folder, below the scratch folder
        const wchar_t* placedIn; // where the library lies (null: nowhere)
        bool x64;                // the x64 stand-in or the hand-made 32-bit image
        bool usable;
    } cases[] = {
        {L"a\\IDE", L"a\\IDE", true, true},
        {L"b\\IDE", L"b\\IDE", false, true}, // x86 is usable too
        {L"c\\IDE", L"c\\IDE\\x64", true, true},
        {L"d\\VsTest\\x64", L"d\\VsTest\\x64\\x64", true, false}, // no x64 below the x64 test tools
        {L"e\\IDE", L"e\\IDE\\Remote Debugger\\x64", true, true},
        {L"f\\IDE", L"f\\Packages\\Debugger\\x64", true, true},
        {L"g\\Other", L"g\\Packages\\Debugger\\x64", true, false}, // only below an IDE folder
        {L"h\\IDE", L"h\\IDE\\Remote Debugger\\x86", true, false}, // not looked for there
        {L"i\\IDE", nullptr, true, false},
    };
    for (const auto& row : cases) {
        if (row.placedIn != nullptr && row.x64)
            placeDebugHelp(scratch(row.placedIn), L"debugHelp14");
        if (row.placedIn != nullptr && !row.x64)
            placePe32DebugHelp(scratch(row.placedIn));
        visualStudioInfo info;
        info.debugHelpFolder = scratch(row.folder).c_str();
        EXPECT_EQ(row.usable, info.isUsableDebugHelp() != FALSE) << row.folder;
        EXPECT_STREQ(scratch(row.folder).c_str(), info.debugHelpFolder) << "the entry is not changed";
    }
    // Not an image at all, and no folder.
    vxtest::placeFile(scratch(L"j\\IDE\\dbgHelp.dll"), "not an image");
    visualStudioInfo notImage;
    notImage.debugHelpFolder = scratch(L"j\\IDE").c_str();
    EXPECT_FALSE(notImage.isUsableDebugHelp());
    EXPECT_FALSE(visualStudioInfo().isUsableDebugHelp());
}

TEST_F(DiscoverySandbox, DebugHelpOfAKindBesideBelowOrOutsideProgramFilesX86)
{
    // The 32-bit copy of the remote debugger.
    placeDebugHelp(scratch(L"a\\IDE"), L"debugHelp14");
    placePe32DebugHelp(scratch(L"a\\IDE\\remote debugger\\x86"));
    visualStudioInfo beside;
    beside.debugHelpFolder = scratch(L"a\\IDE").c_str();
    EXPECT_TRUE(beside.hasDebugHelpOfKind(32));
    EXPECT_TRUE(beside.hasDebugHelpOfKind(64));
    EXPECT_FALSE(beside.hasDebugHelpOfKind(16));
    EXPECT_STREQ(scratch(L"a\\IDE").c_str(), beside.debugHelpFolder);

    // Found by the search below: the folder moves to the one that holds it.
    placePe32DebugHelp(scratch(L"b\\IDE\\deeper\\x86"));
    visualStudioInfo below;
    below.debugHelpFolder = scratch(L"b\\IDE").c_str();
    EXPECT_TRUE(below.hasDebugHelpOfKind(32));
    EXPECT_STREQ(scratch(L"b\\IDE\\deeper\\x86").c_str(), below.debugHelpFolder);

    // Named below "Program Files (x86)" but lying in "Program Files".
    const std::wstring inX86 = programFilesX86() + L"\\VS\\IDE";
    std::wstring outside = programFiles() + L"\\VS\\IDE";
    placePe32DebugHelp(outside);
    visualStudioInfo moved;
    moved.debugHelpFolder = inX86.c_str();
    EXPECT_TRUE(moved.hasDebugHelpOfKind(32));
    EXPECT_STREQ(inX86.c_str(), moved.debugHelpFolder) << "the direct test changes nothing";
    placePe32DebugHelp(programFiles() + L"\\VS2\\IDE\\sub");
    visualStudioInfo searched;
    searched.debugHelpFolder = (programFilesX86() + L"\\VS2\\IDE").c_str();
    EXPECT_TRUE(searched.hasDebugHelpOfKind(32));
    stubString expected = (programFiles() + L"\\VS2\\IDE\\sub").c_str();
    expected.MakeLower();
    EXPECT_STREQ(expected, searched.debugHelpFolder) << "the search outside (x86) gives the lower-cased folder";

    visualStudioInfo none;
    none.debugHelpFolder = scratch(L"nothing").c_str();
    EXPECT_FALSE(none.hasDebugHelpOfKind(32));
    EXPECT_STREQ(scratch(L"nothing").c_str(), none.debugHelpFolder);
}

// ---------------------------------------------------------------------------------------------
// Symbol settings

namespace {

std::string settingsText(const char* cache, const char* path, const char* state)
{
    std::string text = "<UserSettings><Category name=\"Debugger\">";
    text += std::string("<PropertyValue name=\"SymbolCacheDir\">") + cache + "</PropertyValue>";
    text += std::string("<PropertyValue name=\"SymbolPath\">") + path + "</PropertyValue>";
    text += std::string("<PropertyValue name=\"SymbolPathState\">") + state + "</PropertyValue>";
    return text + "</Category></UserSettings>";
}

} // namespace

TEST(visualStudioInfo, SettingsPropertiesAreTheTextBetweenTheTags)
{
    const struct {
        const wchar_t* text;
        const wchar_t* name;
        const wchar_t* expected;
    } cases[] = {
        {L"<PropertyValue name=\"SymbolPath\">a;b</PropertyValue>", L"SymbolPath", L"a;b"},
        {L"<PropertyValue name=\"SymbolPathState\">1</PropertyValue>", L"SymbolPath", L""}, // another name
        {L"<PropertyValue name=\"SymbolPath\">a;b", L"SymbolPath", L""},                    // no end tag
        {L"x</PropertyValue><PropertyValue name=\"SymbolPath\"></PropertyValue>", L"SymbolPath", L""},
        {L"<PropertyValue name=\"SymbolPath\">a</PropertyValue>b</PropertyValue>", L"SymbolPath", L"a"},
        {L"", L"SymbolPath", L""},
    };
    for (const auto& row : cases)
        EXPECT_STREQ(row.expected, readSettingsProperty(row.text, row.name)) << row.text;
}

TEST_F(DiscoverySandbox, SymbolSettingsFromTheSettingsFileOfTheVersion)
{
    vxtest::placeFile(profile() + L"\\Documents\\Visual Studio 2015\\Settings\\CurrentSettings.vssettings",
                      settingsText("C:\\cache", "srv*C:\\s", "1"));
    const std::wstring local = profile() + L"\\AppData\\Local\\Microsoft\\VisualStudio\\";
    vxtest::placeFile(local + L"16.0_1a2b3c4d\\Settings\\CurrentSettings.vssettings",
                      settingsText("D:\\cache16", "p16", "2"));
    vxtest::placeFile(local + L"16.0_1a2b3c4dExp\\Settings\\CurrentSettings.vssettings",
                      settingsText("experimental", "x", "x"));
    vxtest::placeFile(local + L"17.0_9f8e\\Settings\\CurrentSettings.vssettings", "no properties at all");

    const struct {
        const wchar_t* version;
        const wchar_t* cache;
        const wchar_t* path;
        const wchar_t* state;
    } cases[] = {
        {L"14.0", L"C:\\cache", L"srv*C:\\s", L"1"},
        {L"16.0", L"D:\\cache16", L"p16", L"2"}, // the instance folder, not the experimental one
        {L"17.0", L"", L"", L""},
        {L"12.0", L"", L"", L""}, // no settings file of 2013
    };
    for (const auto& row : cases) {
        visualStudioInfo info;
        info.version = row.version;
        info.symbolCacheDir = L"old";
        info.symbolPath = L"old";
        info.symbolPathState = L"old";
        info.readSymbolSettings();
        EXPECT_STREQ(row.cache, info.symbolCacheDir) << row.version;
        EXPECT_STREQ(row.path, info.symbolPath) << row.version;
        EXPECT_STREQ(row.state, info.symbolPathState) << row.version;
    }
}

TEST_F(DiscoverySandbox, DamagedSettingsFilesAreReadSafely)
{
    const std::string seed = settingsText("C:\\cache", "srv*C:\\symbols*https://example.invalid", "1");
    const std::wstring file = profile() + L"\\Documents\\Visual Studio 2015\\Settings\\CurrentSettings.vssettings";
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        std::string data = seed;
        for (int i = 0; i < 1 + static_cast<int>(random() % 8); ++i)
            data[random() % data.size()] = static_cast<char>(random());
        if (random() % 4 == 0)
            data.resize(random() % data.size());
        vxtest::placeFile(file, data);
        visualStudioInfo info;
        info.version = L"14.0";
        info.readSymbolSettings();
        EXPECT_LE(info.symbolCacheDir.GetLength() + info.symbolPath.GetLength() + info.symbolPathState.GetLength(),
                  static_cast<int>(data.size()));
    }
}

TEST_F(DiscoverySandbox, ImageKindOfAMutatedFileIsThatOfItsBytes)
{
    const std::string seed = vxtest::readFileBytes(vxtest::standInPath(L"debugHelp16"));
    ASSERT_GT(seed.size(), 512u);
    const std::wstring path = scratch(L"mutated.dll");
    std::mt19937 random(1218);
    for (int round = 0; round < 200; ++round) {
        std::string data = seed;
        for (int i = 0; i < 1 + static_cast<int>(random() % 4); ++i)
            data[random() % 256] = static_cast<char>(random());
        if (random() % 3 == 0)
            data.resize(random() % (data.size() + 1));
        ASSERT_TRUE(vxtest::writeFileBytes(path, data));
        const guardedBytes guarded(data);
        EXPECT_EQ(getImageKindOfBytes(guarded.data(), data.size()), getImageKind(path.c_str())) << round;
    }
}
