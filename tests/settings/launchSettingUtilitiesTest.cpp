#include "settings/launchSettingUtilities.h"

#include "environment/iisWebRoot.h"
#include "settings/SettingData.h"
#include "settings/settingDataFixture.h"
#include "support/IisWebRootValue.h"

#include <string>

using vxtest::text;

namespace {

using vxtest::kInetStpKey;

class LaunchSettingUtilities : public vxtest::SettingDataTest {
protected:
    void setWebRoot(DWORD type, const std::wstring& value) { vxtest::setIisWebRoot(type, value); }
};

} // namespace

TEST(LaunchSettingTexts, ProgramTypeNamesAndTheirIndexes)
{
    const wchar_t* const names[] = {L"Native",
                                    L".Net",
                                    L"Native and .Net",
                                    L".Net Core",
                                    L".Net Core (Framework Dependent)",
                                    L".Net Core (Self Contained)"};
    for (DWORD i = 0; i < 6; ++i) {
        ASSERT_NE(nullptr, programTypeName(i));
        EXPECT_EQ(std::wstring(names[i]), programTypeName(i));
        EXPECT_EQ(i, programTypeFromName(names[i]));
    }
    EXPECT_EQ(nullptr, programTypeName(6));
    EXPECT_EQ(nullptr, programTypeName(7));
    EXPECT_EQ(nullptr, programTypeName(0xFFFFFFFF));
    EXPECT_EQ(2u, programTypeFromName(L"native")); // exact comparison
    EXPECT_EQ(2u, programTypeFromName(L""));
    EXPECT_EQ(2u, programTypeFromName(nullptr));
}

TEST(LaunchSettingTexts, BrowserChoiceTexts)
{
    EXPECT_EQ(std::wstring(L"I'll start the browser myself"), getStartBrowserMyselfText());
    EXPECT_EQ(std::wstring(L"I will use the default browser"), getUseDefaultBrowserText());
    EXPECT_EQ(1u, getBrowserChoice(L"I'll start the browser myself"));
    EXPECT_EQ(0u, getBrowserChoice(L"I will use the default browser"));
    EXPECT_EQ(2u, getBrowserChoice(L"c:\\Program Files\\browser.exe"));
    EXPECT_EQ(2u, getBrowserChoice(L"i will use the default browser"));
    EXPECT_EQ(2u, getBrowserChoice(nullptr));
}

TEST_F(LaunchSettingUtilities, TheWebRootComesFromInetStp)
{
    setWebRoot(REG_SZ, L"c:\\inetpub\\wwwroot");
    stubString root = L"old";
    EXPECT_TRUE(getIisWebRoot(root));
    EXPECT_EQ(L"c:\\inetpub\\wwwroot", text(root));
    SettingData settings(false);
    EXPECT_EQ(L"c:\\inetpub\\wwwroot", text(settings.iisWebRoot));
    EXPECT_EQ(L"c:\\inetpub\\wwwroot", text(settings.iisDiskDirectory));
}

// Asking must not make the key: installers take its presence to mean that IIS is installed.
TEST_F(LaunchSettingUtilities, AskingForTheWebRootWithoutIisCreatesNoKey)
{
    stubString root = L"old";
    EXPECT_FALSE(getIisWebRoot(root));
    EXPECT_EQ(L"", text(root));
    SettingData settings(false); // resets ask as well
    settings.resetToDefaults(true, true, false);
    EXPECT_FALSE(vxtest::keyExists(HKEY_LOCAL_MACHINE, kInetStpKey));
    EXPECT_FALSE(vxtest::keyExists(HKEY_LOCAL_MACHINE, L"Software\\Microsoft"));
    EXPECT_EQ(L"", text(settings.iisWebRoot));
}
