#include "support/RegistrySandbox.h"

#include <thread>

using vxtest::RegistrySandbox;

namespace {

DWORD writeAndReadBack(DWORD value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Tarnwell\\Velotracex64", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return 0;
    RegSetValueExW(key, L"sandboxProbe", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    Sleep(300); // the other test writes its value meanwhile
    DWORD read = 0, size = sizeof read;
    RegGetValueW(HKEY_CURRENT_USER, L"Software\\Tarnwell\\Velotracex64", L"sandboxProbe", RRF_RT_REG_DWORD, nullptr,
                 &read, &size);
    return read;
}

} // namespace

// Run in parallel by CTest: each writes the same value name and must read back its own value.
TEST_F(RegistrySandbox, FirstWriterSeesOnlyItsOwnValue)
{
    EXPECT_EQ(1u, writeAndReadBack(1));
}

TEST_F(RegistrySandbox, SecondWriterSeesOnlyItsOwnValue)
{
    EXPECT_EQ(2u, writeAndReadBack(2));
}

TEST_F(RegistrySandbox, RootsPointIntoTheScratchKey)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_USERS, L".DEFAULT\\Software\\Tarnwell", 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &key, nullptr));
    RegCloseKey(key);
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Tarnwell", 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &key, nullptr));
    RegCloseKey(key);
    // Seen through the real HKEY_CURRENT_USER the keys lie in this test's scratch key.
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    EXPECT_TRUE(vxtest::keyExists(HKEY_CURRENT_USER, scratchPath() + L"\\HKU\\.DEFAULT\\Software\\Tarnwell"));
    EXPECT_TRUE(vxtest::keyExists(HKEY_CURRENT_USER, scratchPath() + L"\\HKLM\\Software\\Tarnwell"));
}
