#include "settings/MemoryData.h"

#include "settingDataFixture.h"
#include "support/DiscoveryScratch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Construction with the debug help discovery, in the scratch surroundings of the discovery (the
// sandbox's HKEY_LOCAL_MACHINE, scratch program files, profile and program folders).
class MemoryDataDiscovery : public vxtest::SettingDataTest {
protected:
    void SetUp() override
    {
        SettingDataTest::SetUp();
        discovery_.reset(new vxtest::DiscoveryScratch);
    }
    void TearDown() override
    {
        discovery_.reset();
        SettingDataTest::TearDown();
    }
    vxtest::DiscoveryScratch& discovery() { return *discovery_; }

private:
    std::unique_ptr<vxtest::DiscoveryScratch> discovery_;
};

TEST_F(MemoryDataDiscovery, TheChosenLibrarysFolderBecomesTheDebugHelpDefaults)
{
    vxtest::addRegisteredInstallation(discovery().file(L"r"), L"15.0", L"debugHelp14");
    vxtest::addRegisteredInstallation(discovery().file(L"r"), L"16.0", L"debugHelp16");
    const std::wstring shipped = discovery().programFolder() + L"\\dbgHelp\\vs16.0";
    vxtest::placeDebugHelp(shipped, L"debugHelpShipped");

    const MemoryData data(TRUE);
    EXPECT_EQ(shipped, vxtest::text(data.visualStudioDbgHelp)) << "the product's own copy, as supplied";
    EXPECT_EQ(shipped, vxtest::text(data.symServerDbgHelp));
    EXPECT_EQ(L"", vxtest::text(data.visualStudioVCPath));
    EXPECT_EQ(L"", vxtest::text(data.specificDbgHelp));
    // The choice was made with the product's supplier text.
    ASSERT_EQ(3u, visualStudioInstallations().GetCount());
    EXPECT_STREQ(L" (Supplied by  Velotrace x64)", visualStudioInstallations().GetAt(1)->descriptionSuffix);
}

TEST_F(MemoryDataDiscovery, NoInstallationLeavesTheDebugHelpDefaultsEmpty)
{
    const MemoryData data(TRUE);
    EXPECT_EQ(L"", vxtest::text(data.visualStudioDbgHelp));
    EXPECT_EQ(L"", vxtest::text(data.symServerDbgHelp));
}

TEST_F(MemoryDataDiscovery, WithoutDiscoveryNothingIsLookedFor)
{
    vxtest::addRegisteredInstallation(discovery().file(L"r"), L"16.0", L"debugHelp16");
    const MemoryData data(FALSE);
    EXPECT_EQ(L"", vxtest::text(data.visualStudioDbgHelp));
    EXPECT_EQ(L"", vxtest::text(data.symServerDbgHelp));
    EXPECT_EQ(0u, visualStudioInstallations().GetCount());
}
