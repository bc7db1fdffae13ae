#pragma once
// Fixture of the registry back-end tests: a key of the test's own registry sandbox, open for
// the whole test, with a reader/writer pointed at it, and raw access to what was stored.
#include "support/RegistrySandbox.h"

#include "storage/readWriteSettingsToRegistry.h"

#include <string>

namespace vxtest {

class RegistryBackEnd : public RegistrySandbox {
protected:
    static constexpr const wchar_t* kKeyPath = L"Software\\Tarnwell\\Velotracex64";

    void SetUp() override
    {
        RegistrySandbox::SetUp();
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExW(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
        settings.setKey(key);
    }

    void TearDown() override
    {
        if (key)
            RegCloseKey(key);
        key = nullptr;
        RegistrySandbox::TearDown();
    }

    RawValue raw(const std::wstring& name) const { return queryRawValue(HKEY_CURRENT_USER, kKeyPath, name); }

    // Stores a value without the product's code.
    void putRaw(const std::wstring& name, DWORD type, const std::string& bytes) const
    {
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                                static_cast<DWORD>(bytes.size())));
    }
    void putRawDword(const std::wstring& name, DWORD value) const { putRaw(name, REG_DWORD, dwordBytes(value)); }
    void putRawText(const std::wstring& name, const std::wstring& text) const
    {
        putRaw(name, REG_SZ, wideBytes(text, text.size() + 1));
    }

    // Number of values in the key.
    DWORD valueCount() const
    {
        DWORD count = 0;
        RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                         nullptr);
        return count;
    }

    HKEY key = nullptr;
    readWriteSettingsToRegistry settings;
};

} // namespace vxtest
