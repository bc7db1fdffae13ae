// The dialog's own product key opener, in the registry sandbox.
#include "app/CVxFunctionHookControllerDlg.h"
#include "support/RegistrySandbox.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class DialogProductKey : public vxtest::RegistrySandbox {};

TEST_F(DialogProductKey, opensEveryLevelForWritingAndLeavesTheErrorTextAlone)
{
    CVxFunctionHookControllerDlg dialog;
    CString errorText = L"untouched";
    ASSERT_TRUE(dialog.openProductKey(1, errorText));
    EXPECT_EQ(L"untouched", errorText);
    dialog.closeProductKey();
    EXPECT_TRUE(vxtest::keyExists(HKEY_CURRENT_USER, L"Software\\Tarnwell\\Velotracex64"));

    ASSERT_TRUE(dialog.openProductKey(0, errorText)); // again, for reading
    dialog.closeProductKey();
    dialog.closeProductKey(); // a second close does nothing
    EXPECT_EQ(L"untouched", errorText);
}

TEST_F(DialogProductKey, aMakerKeyThatCannotBeCreatedNamesThatLevel)
{
    // Below a volatile "Software" the system refuses the non-volatile maker key.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software");
    HKEY software = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"Software", 0, nullptr, REG_OPTION_VOLATILE,
                                             KEY_ALL_ACCESS, nullptr, &software, nullptr));
    RegCloseKey(software);

    CVxFunctionHookControllerDlg dialog;
    CString errorText;
    EXPECT_FALSE(dialog.openProductKey(1, errorText));
    dialog.closeProductKey();
    const std::wstring text = errorText.GetString();
    const std::wstring head = L"Failure accessing registry key:\r\nHKEY_CURRENT_USER\\Software\\Tarnwell\r\n\r\n ";
    ASSERT_GT(text.size(), head.size()) << "no system message";
    EXPECT_EQ(head, text.substr(0, head.size()));
    EXPECT_FALSE(iswspace(text.back())) << "trailing white space";
    EXPECT_FALSE(vxtest::keyExists(HKEY_CURRENT_USER, L"Software\\Tarnwell"));
}

} // namespace
