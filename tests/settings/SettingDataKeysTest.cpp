#include "settings/MemoryData.h"

#include "diagnostics/logFile.h"
#include "location/productRegistryKey.h"
#include "platform/serviceHelper/accountHelper.h"
#include "support/ProductFolderSandbox.h"

#include <string>

namespace {

const wchar_t kFailurePrefix[] = L"Failure accessing registry key:\r\n";

std::wstring failureText(const std::wstring& path)
{
    return kFailurePrefix + path + L"\r\n\r\n " + vxtest::trimmedSystemMessage(ERROR_CHILD_MUST_BE_VOLATILE);
}

void makeVolatileKey(HKEY root, const wchar_t* path)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    RegCloseKey(key);
}

bool isOpenKey(HKEY key)
{
    DWORD values = 0;
    return key != nullptr && RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                                              nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

class SettingDataKeys : public vxtest::ProductFolderSandbox {
protected:
    void SetUp() override
    {
        ProductFolderSandbox::SetUp();
        settings_ = new MemoryData(FALSE);
    }
    void TearDown() override
    {
        delete settings_;
        ProductFolderSandbox::TearDown();
    }
    HKEY* keys() { return settings_->registryKeys; }

    MemoryData* settings_ = nullptr;
};

} // namespace

TEST_F(SettingDataKeys, CurrentUserKeyOpensIntoTheLastThreeSlotsAndNamesThePath)
{
    stubString errorText = L"untouched";
    stubString keyPath;
    ASSERT_TRUE(settings_->openSettingsKey(nullptr, 1, L"Software", L"Tarnwell", L"Velotracex64", L".DEFAULT",
                                           errorText, keyPath));
    EXPECT_EQ(std::wstring(L"untouched"), static_cast<const wchar_t*>(errorText));
    EXPECT_EQ(std::wstring(L"HKEY_CURRENT_USER\\Software\\Tarnwell\\Velotracex64"),
              static_cast<const wchar_t*>(keyPath));
    EXPECT_EQ(nullptr, keys()[0]);
    EXPECT_EQ(nullptr, keys()[1]);
    EXPECT_TRUE(isOpenKey(keys()[2]));
    EXPECT_EQ(nullptr, keys()[3]);
    EXPECT_TRUE(isOpenKey(keys()[4]));
    EXPECT_TRUE(isOpenKey(keys()[5]));
    const DWORD probe = 1;
    EXPECT_EQ(ERROR_SUCCESS,
              RegSetValueExW(keys()[5], L"probe", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&probe), sizeof probe));
    EXPECT_TRUE(settings_->closeRegistryKeys(nullptr));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(nullptr, keys()[i]) << i;
    EXPECT_TRUE(vxtest::queryRawValue(HKEY_CURRENT_USER, L"Software\\Tarnwell\\Velotracex64", L"probe").present);
}

TEST_F(SettingDataKeys, CurrentUserKeyFailureNamesTheFailingLevelAndClosesTheChain)
{
    makeVolatileKey(HKEY_CURRENT_USER, L"Software\\Tarnwell");
    stubString errorText;
    stubString keyPath;
    EXPECT_FALSE(settings_->openSettingsKey(nullptr, 0, L"Software", L"Tarnwell", L"Velotracex64", L".DEFAULT",
                                            errorText, keyPath));
    EXPECT_EQ(std::wstring(L"HKEY_CURRENT_USER\\Software\\Tarnwell\\Velotracex64"),
              static_cast<const wchar_t*>(keyPath));
    EXPECT_EQ(failureText(L"HKEY_CURRENT_USER\\Software\\Tarnwell\\Velotracex64"),
              static_cast<const wchar_t*>(errorText));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(nullptr, keys()[i]) << i;
}

TEST_F(SettingDataKeys, CurrentUserKeyFailureAtTheMakerNamesTheMakerLevelByItsArguments)
{
    // The sandbox's own "Software" key exists; a volatile first level of another name blocks the maker.
    makeVolatileKey(HKEY_CURRENT_USER, L"Soft");
    stubString errorText;
    stubString keyPath;
    EXPECT_FALSE(
        settings_->openSettingsKey(nullptr, 1, L"Soft", L"Maker", L"Product", L".DEFAULT", errorText, keyPath));
    EXPECT_EQ(std::wstring(L"HKEY_CURRENT_USER\\Soft\\Maker"), static_cast<const wchar_t*>(keyPath));
    EXPECT_EQ(failureText(L"HKEY_CURRENT_USER\\Soft\\Maker"), static_cast<const wchar_t*>(errorText));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(nullptr, keys()[i]) << i;
}

TEST_F(SettingDataKeys, DefaultUserKeyFailingAtTheProductLeavesTheUpperLevelsForTheCloser)
{
    makeVolatileKey(HKEY_USERS, L".DEFAULT\\Software\\Tarnwell");
    stubString errorText;
    EXPECT_FALSE(
        settings_->openDefaultUserKey(nullptr, 1, L"Software", L"Tarnwell", L"Velotracex64", L".DEFAULT", errorText));
    EXPECT_EQ(failureText(L"HKEY_USERS\\.DEFAULT\\Software\\Tarnwell\\Velotracex64"),
              static_cast<const wchar_t*>(errorText));
    EXPECT_EQ(nullptr, keys()[0]);
    EXPECT_TRUE(isOpenKey(keys()[1])); // the default profile's root
    EXPECT_TRUE(isOpenKey(keys()[2])); // "Software"
    EXPECT_EQ(nullptr, keys()[3]);
    EXPECT_TRUE(isOpenKey(keys()[4])); // the maker key
    EXPECT_EQ(nullptr, keys()[5]);

    EXPECT_TRUE(settings_->closeRegistryKeys(nullptr));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(nullptr, keys()[i]) << i;
}

TEST_F(SettingDataKeys, DefaultUserKeyShowsTheUsualNamesOfTheUpperLevelsWhateverTheArguments)
{
    makeVolatileKey(HKEY_USERS, L"OtherHive\\Soft");
    stubString errorText;
    EXPECT_FALSE(settings_->openDefaultUserKey(nullptr, 0, L"Soft", L"Maker", L"Product", L"OtherHive", errorText));
    EXPECT_EQ(failureText(L"HKEY_USERS\\.DEFAULT\\Software\\Maker"), static_cast<const wchar_t*>(errorText));
    settings_->closeRegistryKeys(nullptr);
}

TEST_F(SettingDataKeys, DefaultUserKeyOpensAllFourLevelsAndLeavesTheErrorText)
{
    stubString errorText = L"untouched";
    ASSERT_TRUE(
        settings_->openDefaultUserKey(nullptr, 1, L"Software", L"Tarnwell", L"Velotracex64", L".DEFAULT", errorText));
    EXPECT_EQ(std::wstring(L"untouched"), static_cast<const wchar_t*>(errorText));
    EXPECT_TRUE(isOpenKey(keys()[5]));
    EXPECT_TRUE(settings_->closeRegistryKeys(nullptr));
    EXPECT_TRUE(vxtest::keyExists(HKEY_USERS, L".DEFAULT\\Software\\Tarnwell\\Velotracex64"));
}

TEST_F(SettingDataKeys, KeysLeftOpenByAFailedOpenAreClosedByTheNextOpen)
{
    makeVolatileKey(HKEY_USERS, L".DEFAULT\\Software\\Tarnwell");
    stubString errorText;
    stubString keyPath;
    EXPECT_FALSE(
        settings_->openDefaultUserKey(nullptr, 1, L"Software", L"Tarnwell", L"Velotracex64", L".DEFAULT", errorText));
    ASSERT_NE(nullptr, keys()[1]);
    ASSERT_TRUE(settings_->openSettingsKey(nullptr, 1, L"Software", L"Tarnwell", L"Velotracex64", L".DEFAULT",
                                           errorText, keyPath));
    EXPECT_EQ(nullptr, keys()[1]); // the stale default profile root is gone, not leaked
    EXPECT_TRUE(settings_->closeRegistryKeys(nullptr));
}

TEST_F(SettingDataKeys, LocalServiceKeyLiesUnderTheAccountsSid)
{
    wchar_t sid[260] = L"";
    const bool resolved = accountHelper::convertAccountNameToSidString(L"LocalService", 260, sid) != 0;
    stubString errorText = L"not emptied";
    const BOOL opened =
        settings_->openLocalServiceKey(nullptr, 1, L"Software", L"Tarnwell", L"Velotracex64", L".DEFAULT", errorText);
    EXPECT_EQ(std::wstring(), static_cast<const wchar_t*>(errorText));
    if (!resolved) {
        // An account name that cannot be resolved: nothing opened.
        EXPECT_FALSE(opened);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(nullptr, keys()[i]) << i;
        return;
    }
    EXPECT_TRUE(opened);
    EXPECT_TRUE(isOpenKey(keys()[0]));
    EXPECT_EQ(nullptr, keys()[1]);
    EXPECT_TRUE(isOpenKey(keys()[5]));
    EXPECT_TRUE(settings_->closeRegistryKeys(nullptr));
    EXPECT_TRUE(vxtest::keyExists(HKEY_USERS, std::wstring(sid) + L"\\Software\\Tarnwell\\Velotracex64"));
}

TEST_F(SettingDataKeys, LocalServiceKeyFailureShowsTheSidPath)
{
    wchar_t sid[260] = L"";
    if (accountHelper::convertAccountNameToSidString(L"LocalService", 260, sid) == 0)
        GTEST_SKIP() << "the LocalService account cannot be resolved here";
    makeVolatileKey(HKEY_USERS, (std::wstring(sid) + L"\\Software").c_str());
    stubString errorText;
    EXPECT_FALSE(
        settings_->openLocalServiceKey(nullptr, 0, L"Software", L"Tarnwell", L"Velotracex64", L".DEFAULT", errorText));
    EXPECT_EQ(failureText(L"HKEY_USERS\\" + std::wstring(sid) + L"\\Software\\Tarnwell"),
              static_cast<const wchar_t*>(errorText));
    EXPECT_TRUE(isOpenKey(keys()[0]));
    EXPECT_TRUE(isOpenKey(keys()[2]));
    EXPECT_TRUE(settings_->closeRegistryKeys(nullptr));
}

TEST(AccountHelper, LocalServiceResolvesToItsWellKnownSidOrNotAtAll)
{
    wchar_t sid[260] = L"junk";
    if (accountHelper::convertAccountNameToSidString(L"LocalService", 260, sid) != 0)
        EXPECT_STREQ(L"S-1-5-19", sid);
    else
        EXPECT_STREQ(L"", sid);
    wchar_t small[4] = L"abc";
    EXPECT_EQ(0, accountHelper::convertAccountNameToSidString(L"LocalService", 4, small));
    EXPECT_EQ(0, accountHelper::convertAccountNameToSidString(L"NoSuchAccountAnywhere", 260, sid));
}

TEST_F(SettingDataKeys, OpenersReportOnlyAFailedOpenToTheLog)
{
    const std::wstring log = appDataPath() + L"\\keys.log";
    logFile::setLoggingEnabled(1);
    stubString errorText;
    stubString keyPath;
    ASSERT_TRUE(settings_->openSettingsKey(log.c_str(), 1, L"Software", L"Tarnwell", L"Velotracex64", L".DEFAULT",
                                           errorText, keyPath));
    EXPECT_TRUE(settings_->closeRegistryKeys(log.c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(log.c_str())); // success: nothing written

    makeVolatileKey(HKEY_USERS, L".DEFAULT\\Software\\Tarnwell");
    EXPECT_FALSE(settings_->openDefaultUserKey(log.c_str(), 1, L"Software", L"Tarnwell", L"Velotracex64", L".DEFAULT",
                                               errorText));
    settings_->closeRegistryKeys(log.c_str());
    logFile::closeSharedLogFile();
    logFile::setLoggingEnabled(0);

    std::string text;
    HANDLE file =
        CreateFileW(log.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    char buffer[4096];
    DWORD read = 0;
    ReadFile(file, buffer, sizeof buffer, &read, nullptr);
    CloseHandle(file);
    text.assign(buffer, read);
    const std::string ending = " : Creating key : ";
    ASSERT_GE(text.size(), ending.size());
    EXPECT_EQ(ending, text.substr(text.size() - ending.size())) << text;
    EXPECT_EQ(std::string::npos, text.find("Closing Key")); // every close succeeded
}
