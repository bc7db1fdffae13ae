#pragma once
// Points import address table entries of a loaded module at replacements, so that a test or a
// benchmark can count or steer the calls that the module's own code makes to a system function.
// Header only: the test helpers and the benchmark program both use it.
//
// Only entries imported by name are matched; a module bound by ordinal or without an import
// table is left as it is. Each patched entry's page protection is restored afterwards.
#include <windows.h>

#include <cstddef>
#include <cstring>

struct importPatch {
    const char* name;  // the imported function's name, as the import table spells it
    void** real;       // receives what the entry held before (the real function)
    void* replacement; // what the entry holds afterwards
};

// Patches every entry of `module` (null: the program itself) whose name is one of the patches';
// gives how many entries were patched.
inline int patchImports(HMODULE module, const importPatch* patches, size_t count)
{
    BYTE* base = reinterpret_cast<BYTE*>(module ? module : GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0)
        return 0;
    int patched = 0;
    for (auto* import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         import->Name != 0; ++import) {
        if (import->OriginalFirstThunk == 0)
            continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
        auto* entries = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++entries) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            for (size_t i = 0; i < count; ++i) {
                if (std::strcmp(reinterpret_cast<const char*>(byName->Name), patches[i].name) != 0)
                    continue;
                DWORD protection = 0;
                if (!VirtualProtect(&entries->u1.Function, sizeof entries->u1.Function, PAGE_READWRITE, &protection))
                    break;
                *patches[i].real = reinterpret_cast<void*>(entries->u1.Function);
                entries->u1.Function = reinterpret_cast<ULONG_PTR>(patches[i].replacement);
                VirtualProtect(&entries->u1.Function, sizeof entries->u1.Function, protection, &protection);
                ++patched;
            }
        }
    }
    return patched;
}
