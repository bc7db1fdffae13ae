#pragma once
// The registry back-end, recording the value names of the scalar and buffer operations that
// the option records use, in call order.
#include "storage/readWriteSettingsToRegistry.h"

#include <string>
#include <vector>

class recordingRegistry : public readWriteSettingsToRegistry {
public:
    std::vector<std::wstring> calls;

    bool readInt(const wchar_t* name, int& value) override
    {
        calls.push_back(name);
        return readWriteSettingsToRegistry::readInt(name, value);
    }
    bool readWCharBuffer(const wchar_t* name, wchar_t* buffer, DWORD bufferChars) override
    {
        calls.push_back(name);
        return readWriteSettingsToRegistry::readWCharBuffer(name, buffer, bufferChars);
    }
    bool writeInt(const wchar_t* log, const wchar_t* name, const int& value) override
    {
        calls.push_back(name);
        return readWriteSettingsToRegistry::writeInt(log, name, value);
    }
    bool writeWCharBuffer(const wchar_t* log, const wchar_t* name, const wchar_t* buffer, DWORD bufferChars) override
    {
        calls.push_back(name);
        return readWriteSettingsToRegistry::writeWCharBuffer(log, name, buffer, bufferChars);
    }
};

// Names of every value stored directly in `key`.
inline std::vector<std::wstring> storedValueNames(HKEY key)
{
    std::vector<std::wstring> names;
    for (DWORD index = 0;; ++index) {
        wchar_t name[300];
        DWORD chars = 300;
        if (RegEnumValueW(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.push_back(name);
    }
    return names;
}
