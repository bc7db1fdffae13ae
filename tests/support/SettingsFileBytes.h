#pragma once
// The bytes of settings files and registry copies, built by hand so that tests can pin them
// and damage them: the record layout shared by both (all numbers unsigned 32-bit
// little-endian), and a random damage of the kinds a reader must survive.
#include "support/RegistrySandbox.h"

#include <windows.h>

#include <random>
#include <string>
#include <vector>

namespace vxtest {

// The UTF-16LE bytes of text with its NUL.
inline std::string textBytes(const std::wstring& text)
{
    return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
}

// One record: name byte count, the name with its NUL, type, data byte count, data.
inline std::string settingsRecord(const std::wstring& name, DWORD type, const std::string& data)
{
    const std::string nameBytes = textBytes(name);
    return dwordBytes(static_cast<DWORD>(nameBytes.size())) + nameBytes + dwordBytes(type) +
           dwordBytes(static_cast<DWORD>(data.size())) + data;
}

// Damages bytes (at least 4 of them) one of three ways: up to four bytes changed at random, one
// double word replaced by a telling number (all ones, the largest signed, a small count or type,
// one of extra, a random one), or up to eight bytes cut out.
inline void damageRandomly(std::string& bytes, std::mt19937& random, const std::vector<DWORD>& extra = {})
{
    switch (random() % 3) {
    case 0:
        for (int n = 1 + random() % 4; n > 0; --n)
            bytes[random() % bytes.size()] = static_cast<char>(random());
        break;
    case 1: {
        std::vector<DWORD> telling = {0xFFFFFFFF, 0x7FFFFFFF, 0, 1, 2, 3, 4, static_cast<DWORD>(random())};
        telling.insert(telling.end(), extra.begin(), extra.end());
        bytes.replace(random() % (bytes.size() - 3), 4, dwordBytes(telling[random() % telling.size()]));
        break;
    }
    default:
        bytes.erase(random() % bytes.size(), 1 + random() % 8);
        break;
    }
}

} // namespace vxtest
