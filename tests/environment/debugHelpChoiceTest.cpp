#include "environment/debugHelpChoice.h"

#include "discoveryFixture.h"

#include <gtest/gtest.h>

#include <string>

using vxtest::DiscoverySandbox;

namespace {

const wchar_t kProduct[] = L"Velotrace x64";

// Installations are version keys that the registry pass keeps (addRegisteredInstallation).
class DebugHelpChoice : public DiscoverySandbox {
protected:
    std::wstring addInstallation(const wchar_t* version, const wchar_t* standIn)
    {
        return vxtest::addRegisteredInstallation(scratchRoot(), version, standIn);
    }
    std::wstring shippedFolder(const wchar_t* version) const { return programFolder() + L"\\dbgHelp\\vs" + version; }
};

} // namespace

TEST(debugHelpChoiceTexts, SupplierAndWarningTexts)
{
    const struct {
        const wchar_t* prefix;
        const wchar_t* product;
        const wchar_t* expected;
    } cases[] = {
        {L"", L"Velotrace x64", L" (Supplied by  Velotrace x64)"}, // two blanks for the empty prefix
        {L"Tarnwell", L"Velotrace x64", L" (Supplied by Tarnwell Velotrace x64)"},
        {nullptr, L"Velotrace x64", L""},
        {L"Tarnwell", nullptr, L""},
        {nullptr, nullptr, L""},
    };
    for (const auto& row : cases)
        EXPECT_STREQ(row.expected, getSupplierText(row.prefix, row.product));
    EXPECT_STREQ(L" (not recommended - problems with dbgHelp 6.12)", kDebugHelp612Warning);
}

TEST_F(DebugHelpChoice, TheShippedCopyOfTheNewestVersionIsChosen)
{
    addInstallation(L"15.0", L"debugHelp14");
    addInstallation(L"16.0", L"debugHelp16");
    placeDebugHelp(shippedFolder(L"16.0"), L"debugHelpShipped");

    stubString folder = L"old";
    stubString description = L"old";
    chooseDebugHelpLibrary(L"", kProduct, folder, description);
    EXPECT_STREQ(shippedFolder(L"16.0").c_str(), folder);
    EXPECT_STREQ(L"Visual Studio 16.0 (2019) (Supplied by  Velotrace x64)", description);

    // The copy stands directly in front of the installation it was made from.
    const CStubVector<visualStudioInfo*>& list = visualStudioInstallations();
    ASSERT_EQ(3u, list.GetCount());
    EXPECT_STREQ(L"15.0", list.GetAt(0)->version);
    EXPECT_STREQ(shippedFolder(L"16.0").c_str(), list.GetAt(1)->debugHelpFolder);
    EXPECT_STREQ(vxtest::kVersionShipped, list.GetAt(1)->debugHelpVersion);
    EXPECT_STREQ(scratch(L"VS16.0\\Common7\\IDE").c_str(), list.GetAt(2)->debugHelpFolder);
    EXPECT_EQ(3u, getVisualStudioInstallationCount(nullptr, nullptr)) << "the list is filled once";
}

TEST_F(DebugHelpChoice, WithoutAProductTheInstallationsOwnLibraryIsChosen)
{
    addInstallation(L"15.0", L"debugHelp14");
    const std::wstring ide16 = addInstallation(L"16.0", L"debugHelp16");
    placeDebugHelp(shippedFolder(L"16.0"), L"debugHelpShipped");

    stubString folder;
    stubString description;
    chooseDebugHelpLibrary(nullptr, nullptr, folder, description);
    EXPECT_STREQ(ide16.c_str(), folder);
    EXPECT_STREQ(L"Visual Studio 16.0 (2019)", description);
    ASSERT_EQ(3u, visualStudioInstallations().GetCount());
    EXPECT_STREQ(L"", visualStudioInstallations().GetAt(1)->descriptionSuffix) << "the copy has no supplier";

    // The supplier texts are those of the first question: a later one with a product changes nothing.
    chooseDebugHelpLibrary(L"", kProduct, folder, description);
    EXPECT_STREQ(ide16.c_str(), folder);
}

TEST_F(DebugHelpChoice, DebugHelp612OfVisualStudio10GetsTheWarning)
{
    addInstallation(L"10.0", L"debugHelp612");
    stubString folder;
    stubString description;
    chooseDebugHelpLibrary(L"", kProduct, folder, description);
    EXPECT_STREQ(scratch(L"VS10.0\\Common7\\IDE").c_str(), folder);
    EXPECT_STREQ(L"Visual Studio 10.0 (2010) (not recommended - problems with dbgHelp 6.12)", description);
}

TEST_F(DebugHelpChoice, AnotherVersionWith612GetsNoWarning)
{
    addInstallation(L"11.0", L"debugHelp612");
    stubString folder;
    stubString description;
    chooseDebugHelpLibrary(L"", kProduct, folder, description);
    EXPECT_STREQ(L"Visual Studio 11.0 (2012)", description);
}

TEST_F(DebugHelpChoice, NothingFoundGivesEmptyAnswersAndIsNotRemembered)
{
    stubString folder = L"old";
    stubString description = L"old";
    chooseDebugHelpLibrary(L"", kProduct, folder, description);
    EXPECT_STREQ(L"", folder);
    EXPECT_STREQ(L"", description);
    EXPECT_EQ(0u, getVisualStudioInstallationCount(L"", kProduct));

    // An installation that appears later is found by the next question.
    const std::wstring ide = addInstallation(L"14.0", L"debugHelp14");
    EXPECT_EQ(1u, getVisualStudioInstallationCount(L"", kProduct));
    chooseDebugHelpLibrary(L"", kProduct, folder, description);
    EXPECT_STREQ(ide.c_str(), folder);
    EXPECT_STREQ(L"Visual Studio 14.0 (2015)", description);
}

TEST_F(DebugHelpChoice, ProgramFilesAreSearchedOnlyWhenTheRegistryNamesNothing)
{
    const std::wstring vs14 = programFiles() + L"\\Microsoft Visual Studio 14.0";
    vxtest::makeFolders(vs14 + L"\\Common7\\Tools");
    placeDebugHelp(vs14 + L"\\Common7\\IDE", L"debugHelp14");
    EXPECT_EQ(1u, getVisualStudioInstallationCount(nullptr, nullptr));
    emptyVisualStudioInstallations();

    addInstallation(L"16.0", L"debugHelp16");
    EXPECT_EQ(1u, getVisualStudioInstallationCount(nullptr, nullptr));
    EXPECT_STREQ(L"16.0", visualStudioInstallations().GetAt(0)->version);
}

TEST_F(DebugHelpChoice, AnEntryWithoutAFolderLeavesButItsUsableCopyStays)
{
    placeDebugHelp(shippedFolder(L"16.0"), L"debugHelpShipped");
    placeDebugHelp(shippedFolder(L"15.0"), L"debugHelp14");
    vxtest::placeFile(shippedFolder(L"14.0") + L"\\dbgHelp.dll", "not an image"); // unusable copy
    CStubVector<visualStudioInfo*> list;
    for (const wchar_t* version : {L"14.0", L"15.0", L"16.0", L"17.0"}) {
        visualStudioInfo* info = new visualStudioInfo;
        info->version = version;
        info->debugHelpVersion = L"from the installation";
        list.Add(info);
    }
    list.GetAt(1)->debugHelpFolder = L"C:\\VS15\\Common7\\IDE"; // 15.0 stays behind its copy
    addSuppliedDebugHelpCopies(L"", kProduct, list);

    ASSERT_EQ(3u, list.GetCount());
    EXPECT_STREQ(shippedFolder(L"15.0").c_str(), list.GetAt(0)->debugHelpFolder);
    EXPECT_STREQ(vxtest::kVersion14, list.GetAt(0)->debugHelpVersion);
    EXPECT_STREQ(L" (Supplied by  Velotrace x64)", list.GetAt(0)->descriptionSuffix);
    EXPECT_STREQ(L"C:\\VS15\\Common7\\IDE", list.GetAt(1)->debugHelpFolder);
    EXPECT_STREQ(L"", list.GetAt(1)->descriptionSuffix);
    // The removed 16.0's copy keeps its own version text after the entry it came from is gone.
    EXPECT_STREQ(L"16.0", list.GetAt(2)->version);
    EXPECT_STREQ(shippedFolder(L"16.0").c_str(), list.GetAt(2)->debugHelpFolder);
    EXPECT_STREQ(vxtest::kVersionShipped, list.GetAt(2)->debugHelpVersion);
    for (unsigned int i = 0; i < list.GetCount(); ++i)
        delete list.GetAt(i);
}

TEST_F(DebugHelpChoice, ShippedCopiesGetTheSymbolSettingsOfTheirInstallation)
{
    vxtest::placeFile(profile() + L"\\Documents\\Visual Studio 2015\\Settings\\CurrentSettings.vssettings",
                      "<PropertyValue name=\"SymbolPath\">srv*C:\\sym</PropertyValue>");
    addInstallation(L"14.0", L"debugHelp14");
    placeDebugHelp(shippedFolder(L"14.0"), L"debugHelpShipped");
    ASSERT_EQ(2u, getVisualStudioInstallationCount(L"", kProduct));
    for (unsigned int i = 0; i < 2; ++i)
        EXPECT_STREQ(L"srv*C:\\sym", visualStudioInstallations().GetAt(i)->symbolPath) << i;
}

TEST_F(DebugHelpChoice, WithoutTheProgramsFolderNoShippedCopyIsLookedFor)
{
    // A copy that lies where a bare "dbgHelp\vs16.0" would be looked for: the current folder.
    placeDebugHelp(scratchRoot() + L"\\dbgHelp\\vs16.0", L"debugHelpShipped");
    wchar_t current[MAX_PATH] = {};
    ASSERT_NE(0u, GetCurrentDirectoryW(MAX_PATH, current));
    ASSERT_TRUE(SetCurrentDirectoryW(scratchRoot().c_str()));
    // The program's path unknown (empty) or without any separator.
    for (const wchar_t* programFile : {L"", L"vxProfiler.exe"}) {
        discoveryFolders::replaceProgramFile(programFile);
        CStubVector<visualStudioInfo*> list;
        visualStudioInfo* info = new visualStudioInfo;
        info->version = L"16.0";
        info->debugHelpFolder = L"C:\\VS16\\Common7\\IDE";
        list.Add(info);
        addSuppliedDebugHelpCopies(L"", kProduct, list);
        EXPECT_EQ(1u, list.GetCount()) << "program file \"" << programFile << "\"";
        EXPECT_STREQ(L"C:\\VS16\\Common7\\IDE", list.GetAt(0)->debugHelpFolder);
        for (unsigned int i = 0; i < list.GetCount(); ++i)
            delete list.GetAt(i);
    }
    EXPECT_TRUE(SetCurrentDirectoryW(current));
}
