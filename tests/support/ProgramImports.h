#pragma once
// The libraries a program file imports (its import directory), read from the program mapped as
// an image without running it or binding its imports; names in lower case.
#include <windows.h>

#include "platform/support/uniqueHandle.h"

#include <cctype>
#include <set>
#include <string>

namespace vxtest {

// Empty when the file cannot be mapped or has no import directory.
inline std::set<std::string> importedLibraries(const wchar_t* programPath)
{
    std::set<std::string> names;
    uniqueModule program(LoadLibraryExW(programPath, nullptr, DONT_RESOLVE_DLL_REFERENCES));
    if (!program)
        return names;
    const auto* base = reinterpret_cast<const BYTE*>(program.get());
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0)
        return names;
    for (const auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         entry->Name != 0; ++entry) {
        std::string name = reinterpret_cast<const char*>(base + entry->Name);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        names.insert(name);
    }
    return names;
}

} // namespace vxtest
