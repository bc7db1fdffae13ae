#include "environment/discoveryFolders.h"

#include "platform/support/libraryFunction.h"

#include <shlobj.h>

#include <string>

namespace {

struct replacement {
    int csidl;
    bool replaced;
    std::wstring text;
};

// The special folders that can be replaced, and (csidl -1) the program's file.
replacement replacements[] = {
    {CSIDL_PROGRAM_FILES, false, std::wstring()},
    {CSIDL_PROGRAM_FILESX86, false, std::wstring()},
    {CSIDL_PROFILE, false, std::wstring()},
    {-1, false, std::wstring()},
};

replacement* replacementOf(int csidl)
{
    for (replacement& entry : replacements) {
        if (entry.csidl == csidl)
            return &entry;
    }
    return nullptr;
}

void replace(int csidl, const wchar_t* text)
{
    replacement* entry = replacementOf(csidl);
    if (entry == nullptr)
        return;
    entry->replaced = text != nullptr;
    entry->text = text != nullptr ? text : L"";
}

} // namespace

BOOL discoveryFolders::getSpecialFolder(int csidl, stubString& folder)
{
    folder.Empty();
    const replacement* entry = csidl >= 0 ? replacementOf(csidl) : nullptr;
    if (entry != nullptr && entry->replaced) {
        folder = entry->text.c_str();
        return TRUE;
    }
    // shell32, looked up when discovery first asks: the program's start does not load it.
    using getSpecialFolderPathFunction = BOOL(WINAPI*)(HWND, LPWSTR, int, BOOL);
    static const auto getSpecialFolderPath =
        findSystemLibraryFunction<getSpecialFolderPathFunction>(L"shell32.dll", "SHGetSpecialFolderPathW");
    wchar_t path[MAX_PATH] = {};
    if (getSpecialFolderPath == nullptr || !getSpecialFolderPath(nullptr, path, csidl, FALSE))
        return FALSE;
    path[MAX_PATH - 1] = L'\0';
    folder = path;
    return TRUE;
}

stubString discoveryFolders::getProgramFile()
{
    const replacement* entry = replacementOf(-1);
    if (entry != nullptr && entry->replaced)
        return stubString(entry->text.c_str());
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return stubString();
    return stubString(path);
}

void discoveryFolders::replaceSpecialFolder(int csidl, const wchar_t* folder)
{
    if (csidl >= 0)
        replace(csidl, folder);
}

void discoveryFolders::replaceProgramFile(const wchar_t* file)
{
    replace(-1, file);
}

void discoveryFolders::restoreAll()
{
    for (replacement& entry : replacements) {
        entry.replaced = false;
        entry.text.clear();
        entry.text.shrink_to_fit();
    }
}
