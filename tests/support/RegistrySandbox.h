#pragma once
// Registry sandbox for tests.
//
// Points HKEY_CURRENT_USER, HKEY_USERS and HKEY_LOCAL_MACHINE (RegOverridePredefKey) at
// subkeys of a scratch key that is unique to the test, below the real
//   HKEY_CURRENT_USER\Software\vxFunctionHookControllerTests
// and deletes the scratch key afterwards. Keys opened before SetUp still point at the real
// hive: open keys in the test body. Scratch keys older than a day (left by a crashed run)
// are swept away when the first sandbox of a process starts.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/support/uniqueHandle.h"

#include <map>
#include <string>

namespace vxtest {

class RegistrySandbox : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Full path of the scratch key below the real HKEY_CURRENT_USER.
    const std::wstring& scratchPath() const { return scratchPath_; }

private:
    std::wstring scratchName_;
    std::wstring scratchPath_;
    uniqueKey overrideTargets_[3];
    bool overridden_ = false;
};

// The parent of every scratch key, below the real HKEY_CURRENT_USER.
extern const wchar_t kSandboxRoot[];

// Raw registry helpers for checking what was stored, independent of the product's code.
struct RawValue {
    bool present = false;
    DWORD type = REG_NONE;
    std::string bytes;
};
RawValue queryRawValue(HKEY root, const std::wstring& subKey, const std::wstring& name);
// Every value of a key by name (empty when the key cannot be opened).
std::map<std::wstring, RawValue> keyValues(HKEY root, const std::wstring& subKey);
bool keyExists(HKEY root, const std::wstring& subKey);
std::string dwordBytes(DWORD value);
std::string wideBytes(const std::wstring& text, size_t totalChars); // text, then NULs to totalChars
// The system's message for a status (default language), with trailing white space removed:
// what the key failure texts end with.
std::wstring trimmedSystemMessage(DWORD status);

} // namespace vxtest
