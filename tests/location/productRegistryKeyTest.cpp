#include "location/productRegistryKey.h"

#include "support/RegistrySandbox.h"

#include <string>

using vxtest::RegistrySandbox;

namespace {

const wchar_t kFailurePrefix[] = L"Failure accessing registry key:\r\n";

// A volatile key refuses non-volatile subkeys, so a level below it cannot be created.
void makeVolatileKey(HKEY root, const wchar_t* path)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    RegCloseKey(key);
}

void closeAll(HKEY (&handles)[3])
{
    for (HKEY& key : handles) {
        if (key != nullptr)
            RegCloseKey(key);
        key = nullptr;
    }
}

} // namespace

TEST(KeyFailureText, AccessModesChooseReadOrReadWrite)
{
    EXPECT_EQ(static_cast<REGSAM>(0x2001F), productKeyAccess(1));
    EXPECT_EQ(static_cast<REGSAM>(0x20019), productKeyAccess(0));
    EXPECT_EQ(static_cast<REGSAM>(0x20019), productKeyAccess(2));
}

TEST(KeyFailureText, NamesThePathThenTheSystemMessageWithoutTrailingWhiteSpace)
{
    const DWORD statuses[] = {
        ERROR_ACCESS_DENIED,         // message ends in a line break
        ERROR_FILE_NOT_FOUND,        // another common one
        ERROR_CHILD_MUST_BE_VOLATILE // what a volatile parent gives
    };
    for (DWORD status : statuses) {
        const std::wstring message = vxtest::trimmedSystemMessage(status);
        ASSERT_FALSE(message.empty()) << status;
        const std::wstring text = formatKeyFailureText(L"HKEY_USERS\\.DEFAULT", status);
        EXPECT_EQ(std::wstring(kFailurePrefix) + L"HKEY_USERS\\.DEFAULT\r\n\r\n " + message, text) << status;
    }
}

TEST(KeyFailureText, UnknownCodeLeavesNoDanglingSeparator)
{
    // No system message: the separator "\r\n\r\n " is trailing white space and goes too.
    EXPECT_EQ(std::wstring(kFailurePrefix) + L"HKEY_CURRENT_USER\\Software",
              formatKeyFailureText(L"HKEY_CURRENT_USER\\Software", 0x2FFFFFFF));
}

class ProductKeyLevels : public RegistrySandbox {};

TEST_F(ProductKeyLevels, OpensAllThreeLevelsAndLeavesTheErrorTextAlone)
{
    for (UINT mode : {0u, 1u}) {
        HKEY handles[3] = {};
        std::wstring errorText = L"untouched";
        ASSERT_TRUE(openProductKeyLevels(mode, handles, errorText)) << mode;
        EXPECT_EQ(L"untouched", errorText);
        for (HKEY key : handles)
            EXPECT_NE(nullptr, key);
        // [0] is the product key itself.
        const DWORD probe = 7;
        EXPECT_EQ(
            mode == 1 ? ERROR_SUCCESS : ERROR_ACCESS_DENIED,
            RegSetValueExW(handles[0], L"probe", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&probe), sizeof probe));
        closeAll(handles);
    }
    EXPECT_TRUE(vxtest::queryRawValue(HKEY_CURRENT_USER, L"Software\\Tarnwell\\Velotracex64", L"probe").present);
}

TEST_F(ProductKeyLevels, FailureAtTheMakerLevelNamesTheMakerPath)
{
    makeVolatileKey(HKEY_CURRENT_USER, L"Software");
    HKEY handles[3] = {};
    std::wstring errorText;
    EXPECT_FALSE(openProductKeyLevels(1, handles, errorText));
    EXPECT_EQ(std::wstring(kFailurePrefix) + L"HKEY_CURRENT_USER\\Software\\Tarnwell\r\n\r\n " +
                  vxtest::trimmedSystemMessage(ERROR_CHILD_MUST_BE_VOLATILE),
              errorText);
    // The "Software" level stays open for the caller's closer; nothing below it opened.
    EXPECT_NE(nullptr, handles[2]);
    EXPECT_EQ(nullptr, handles[1]);
    EXPECT_EQ(nullptr, handles[0]);
    closeAll(handles);
}

TEST_F(ProductKeyLevels, FailureAtTheProductLevelNamesTheFullPath)
{
    makeVolatileKey(HKEY_CURRENT_USER, L"Software\\Tarnwell");
    HKEY handles[3] = {};
    std::wstring errorText;
    EXPECT_FALSE(openProductKeyLevels(0, handles, errorText));
    EXPECT_EQ(std::wstring(kFailurePrefix) + L"HKEY_CURRENT_USER\\Software\\Tarnwell\\Velotracex64\r\n\r\n " +
                  vxtest::trimmedSystemMessage(ERROR_CHILD_MUST_BE_VOLATILE),
              errorText);
    EXPECT_NE(nullptr, handles[2]);
    EXPECT_NE(nullptr, handles[1]);
    EXPECT_EQ(nullptr, handles[0]);
    closeAll(handles);
}
