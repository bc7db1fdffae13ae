#include "settings/launchSettingUtilities.h"

#include "platform/support/uniqueHandle.h"
#include "settings/SettingData.h"
#include "settings/settingDataFixture.h"

#include <string>

using vxtest::text;

namespace {

const wchar_t kInetStp[] = L"Software\\Microsoft\\InetStp";

class LaunchSettingUtilities : public vxtest::SettingDataTest {
protected:
    void setWebRoot(DWORD type, const std::wstring& value)
    {
        uniqueKey key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, kInetStp, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                                 key.put(), nullptr));
        ASSERT_EQ(ERROR_SUCCESS,
                  RegSetValueExW(key.get(), L"PathWWWRoot", 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))));
    }
    // The value as raw bytes, as any other program may have stored it.
    void setWebRootBytes(DWORD type, const std::string& bytes)
    {
        uniqueKey key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, kInetStp, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                                 key.put(), nullptr));
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.get(), L"PathWWWRoot", 0, type,
                                                reinterpret_cast<const BYTE*>(bytes.data()),
                                                static_cast<DWORD>(bytes.size())));
    }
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

TEST(LaunchSettingTexts, OnlyTheFirstReferenceIsExpanded)
{
    SetEnvironmentVariableW(L"VX_TEST_ROOT", L"D:\\web");
    struct row {
        const wchar_t* in;
        const wchar_t* out;
        BOOL found;
        BOOL expanded;
    } const rows[] = {
        {L"%VX_TEST_ROOT%\\site", L"D:\\web\\site", TRUE, TRUE},
        {L"a%VX_TEST_ROOT%b%VX_TEST_ROOT%c", L"aD:\\webb%VX_TEST_ROOT%c", TRUE, TRUE},
        {L"$VX_TEST_ROOT$\\x", L"D:\\web\\x", TRUE, TRUE},
        {L"%VX_TEST_UNSET%\\x", L"%VX_TEST_UNSET%\\x", TRUE, FALSE},
        {L"100% sure", L"100% sure", FALSE, FALSE},
        {L"%single$VX_TEST_ROOT$", L"%singleD:\\web", TRUE, TRUE}, // one % only: the $ pair
        {L"", L"", FALSE, FALSE},
    };
    for (const auto& r : rows) {
        stubString out;
        BOOL expanded = 7;
        EXPECT_EQ(r.found, expandFirstEnvironmentVariable(r.in, out, expanded)) << std::wstring(r.in).c_str();
        EXPECT_EQ(r.expanded, expanded) << std::wstring(r.in).c_str();
        EXPECT_EQ(std::wstring(r.out), text(out)) << std::wstring(r.in).c_str();
    }
    SetEnvironmentVariableW(L"VX_TEST_ROOT", nullptr);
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

TEST_F(LaunchSettingUtilities, AnExpandableWebRootStartsWithTheSystemDrive)
{
    wchar_t drive[MAX_PATH] = L"";
    ASSERT_NE(0u, GetEnvironmentVariableW(L"SystemDrive", drive, MAX_PATH));
    setWebRoot(REG_EXPAND_SZ, L"%SystemDrive%\\inetpub\\wwwroot");
    stubString root;
    EXPECT_TRUE(getIisWebRoot(root));
    EXPECT_EQ(std::wstring(drive) + L"\\inetpub\\wwwroot", text(root));
}

TEST_F(LaunchSettingUtilities, AWebRootOfAnotherTypeOrEmptyGivesNothing)
{
    setWebRoot(REG_MULTI_SZ, L"c:\\multi");
    stubString root = L"old";
    EXPECT_FALSE(getIisWebRoot(root));
    EXPECT_EQ(L"", text(root));
    setWebRoot(REG_SZ, L"");
    EXPECT_FALSE(getIisWebRoot(root));
}

// The web root is another program's value: one stored without its NUL, with an odd byte count,
// with text after a NUL or as long as a path can be is read within its bytes.
TEST_F(LaunchSettingUtilities, AWebRootStoredInAnyShapeIsReadWithinItsBytes)
{
    const std::wstring longRoot = L"c:\\" + std::wstring(2000, L'w');
    const struct {
        const char* what;
        std::string bytes;
        std::wstring root;
    } cases[] = {
        {"no NUL", std::string("c\0:\0\\\0w\0", 8), L"c:\\w"},
        {"odd byte count", std::string("c\0:\0\\\0w\0x", 9), L"c:\\wx"}, // the odd byte as a character
        {"one byte", std::string("c", 1), L"c"},
        {"text after a NUL", std::string("a\0\0\0b\0\0\0", 8), L"a"},
        {"long", std::string(reinterpret_cast<const char*>(longRoot.c_str()), longRoot.size() * 2), longRoot},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setWebRootBytes(REG_SZ, c.bytes);
        stubString root = L"old";
        EXPECT_TRUE(getIisWebRoot(root));
        EXPECT_EQ(c.root, text(root));
    }
    setWebRootBytes(REG_SZ, std::string());
    stubString root = L"old";
    EXPECT_FALSE(getIisWebRoot(root));
    EXPECT_EQ(L"", text(root));
}

// Asking must not make the key: installers take its presence to mean that IIS is installed.
TEST_F(LaunchSettingUtilities, AskingForTheWebRootWithoutIisCreatesNoKey)
{
    stubString root = L"old";
    EXPECT_FALSE(getIisWebRoot(root));
    EXPECT_EQ(L"", text(root));
    SettingData settings(false); // resets ask as well
    settings.resetToDefaults(true, true, false);
    EXPECT_FALSE(vxtest::keyExists(HKEY_LOCAL_MACHINE, kInetStp));
    EXPECT_FALSE(vxtest::keyExists(HKEY_LOCAL_MACHINE, L"Software\\Microsoft"));
    EXPECT_EQ(L"", text(settings.iisWebRoot));
}
