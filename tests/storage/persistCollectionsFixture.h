#pragma once
// Fixture of the persistent collection tests: a key of the test's own registry sandbox, open
// for the whole test, with a registry reader/writer pointed at it.
#include "support/RegistrySandbox.h"

#include "storage/readWriteSettingsToRegistry.h"

#include <string>

namespace vxtest {

class PersistCollections : public RegistrySandbox {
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
        if (key != nullptr) {
            RegCloseKey(key);
        }
        key = nullptr;
        RegistrySandbox::TearDown();
    }

    RawValue raw(const std::wstring& name) const { return queryRawValue(HKEY_CURRENT_USER, kKeyPath, name); }

    void putRawDword(const std::wstring& name, DWORD value) const
    {
        const std::string bytes = dwordBytes(value);
        ASSERT_EQ(ERROR_SUCCESS,
                  RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(bytes.data()), 4));
    }
    void putRawText(const std::wstring& name, const std::wstring& text) const
    {
        const std::string bytes = wideBytes(text, text.size() + 1);
        ASSERT_EQ(ERROR_SUCCESS,
                  RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                                 static_cast<DWORD>(bytes.size())));
    }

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
