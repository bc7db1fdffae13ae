#pragma once
// Fixture of the registry back-end tests: a key of the test's own registry sandbox, open for
// the whole test, with a reader/writer pointed at it, and raw access to what was stored.
#include "support/RegistrySandbox.h"

#include "storage/dllMapEntries.h"

#include "containers/CVector.h"
#include "containers/hashMap.h"
#include "platform/support/stubString.h"
#include "storage/readWriteSettingsToRegistry.h"

#include <map>
#include <string>
#include <vector>

namespace vxtest {

// An owning string list for the tests: deletes its strings.
struct StringList : CVector<stubString*> {
    ~StringList() override
    {
        for (unsigned int i = 0; i < GetCount(); ++i)
            delete GetAt(i);
    }
    void add(const wchar_t* text) { Add(new stubString(text)); }
    std::vector<std::wstring> texts() const
    {
        std::vector<std::wstring> result;
        for (unsigned int i = 0; i < GetCount(); ++i)
            result.push_back(GetAt(i)->c_str());
        return result;
    }
};

// The names of a name map in its walk order (each mapped to itself).
inline std::vector<std::wstring> walk(const readWriteSettings::valueNameMap& names)
{
    std::vector<std::wstring> result;
    auto position = names.GetStartPosition();
    while (position) {
        stubString name, same;
        names.GetNextAssoc(position, name, same);
        EXPECT_EQ(name, same);
        result.push_back(name.c_str());
    }
    return result;
}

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
