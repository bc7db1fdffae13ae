#pragma once
// Opening the product key level by level, and the text that describes a failure.
//
// The product key lives three levels below a root: "Software", the maker key "Tarnwell" and
// the product key "Velotracex64" (HKEY_CURRENT_USER for the current user; HKEY_USERS\.DEFAULT
// and HKEY_USERS\<LocalService SID> for the copies in other profiles). Every level is opened
// with RegCreateKeyExW on the level above, so a missing level is created where the access
// rules allow it.
#include <windows.h>

#include <string>

constexpr const wchar_t kSoftwareKeyName[] = L"Software";
constexpr const wchar_t kMakerKeyName[] = L"Tarnwell";
constexpr const wchar_t kProductKeyName[] = L"Velotracex64";
constexpr const wchar_t kDefaultHiveName[] = L".DEFAULT";

// Access mode 1 opens for saving (KEY_READ | KEY_WRITE), every other mode for loading (KEY_READ).
REGSAM productKeyAccess(int accessMode);

// "Failure accessing registry key:\r\n" + displayPath + "\r\n\r\n " + the system's message for
// `status`, with all trailing white space removed.
std::wstring formatKeyFailureText(const wchar_t* displayPath, DWORD status);

// One level of a key chain: the subkey name, where its handle goes, and the path that a
// failure text shows for it. The handle slot is written only when the level opens.
struct keyLevel {
    const wchar_t* name;
    HKEY* handle;
    std::wstring displayPath;
};

// Opens levels[0] under `root`, each further level under the one before, stopping at the first
// failure. Returns the status of the last call (ERROR_SUCCESS when all opened); `failedLevel`
// receives the index of the level that failed (`count` on success). Nothing is closed here:
// the levels opened before a failure stay open in their slots.
LONG openKeyLevels(HKEY root, keyLevel* levels, size_t count, REGSAM access, size_t* failedLevel);

// The dialog's opener: HKEY_CURRENT_USER\Software\Tarnwell\Velotracex64 with the access of `mode`
// (1 writes, 0 reads). `handles` are in the dialog's order: [0] the product key, [1] the maker
// key, [2] the "Software" key. On failure `errorText` gets the failure text naming the level
// that failed, and the levels opened so far stay open (the dialog closes them with its closer);
// on success `errorText` is left as it was. Nothing is logged.
BOOL openProductKeyLevels(UINT mode, HKEY handles[3], std::wstring& errorText);
