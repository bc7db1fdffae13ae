#pragma once
// The IIS web root as IIS stores it, for tests in a registry sandbox (which redirects
// HKEY_LOCAL_MACHINE): PathWWWRoot of HKEY_LOCAL_MACHINE\Software\Microsoft\InetStp.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/support/uniqueHandle.h"

#include <string>

namespace vxtest {

constexpr wchar_t kInetStpKey[] = L"Software\\Microsoft\\InetStp";

// The value as raw bytes, as any other program may have stored it.
inline void setIisWebRootBytes(DWORD type, const std::string& bytes)
{
    uniqueKey key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, kInetStpKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             key.put(), nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.get(), L"PathWWWRoot", 0, type,
                                            reinterpret_cast<const BYTE*>(bytes.data()),
                                            static_cast<DWORD>(bytes.size())));
}

// The text with its terminating NUL.
inline void setIisWebRoot(DWORD type, const std::wstring& value)
{
    setIisWebRootBytes(type, std::string(reinterpret_cast<const char*>(value.c_str()),
                                         (value.size() + 1) * sizeof(wchar_t)));
}

} // namespace vxtest
