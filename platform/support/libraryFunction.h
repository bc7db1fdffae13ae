#pragma once
// A function of a library looked up at run time, as its own pointer type (through the generic
// function pointer type, so that no cast between unrelated function types is needed). Null when
// the module is null or does not export the name.
#include <windows.h>

#include <string.h>
#include <wchar.h>

template <typename Function> Function findLibraryFunction(HMODULE module, const char* name)
{
    if (module == nullptr)
        return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// A function of a library of the system (a file name such as L"shell32.dll") for a path that
// only some runs take: the library is loaded when the first caller asks, from the system folder
// only, and stays loaded for the rest of the process, so that the program does not import it
// and a start that never takes the path never loads it. Null when the library or the function
// cannot be found. Callers keep the pointer (a function-local static asks once per process).
template <typename Function> Function findSystemLibraryFunction(const wchar_t* library, const char* name)
{
    HMODULE module = GetModuleHandleW(library);
    if (module == nullptr) {
        // The full path in the system folder: no other folder is searched (LoadLibraryExW's
        // LOAD_LIBRARY_SEARCH_SYSTEM32 is missing on systems without its update).
        wchar_t path[MAX_PATH];
        const UINT folderChars = GetSystemDirectoryW(path, MAX_PATH);
        const size_t nameChars = wcslen(library);
        if (folderChars == 0 || folderChars + 1 + nameChars >= MAX_PATH)
            return nullptr;
        path[folderChars] = L'\\';
        memcpy(path + folderChars + 1, library, (nameChars + 1) * sizeof(wchar_t));
        module = LoadLibraryW(path);
    }
    return findLibraryFunction<Function>(module, name);
}
