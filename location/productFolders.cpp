#include "location/productFolders.h"

#include "platform/support/uniqueHandle.h"

#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

namespace {

constexpr size_t kSharedPathChars = 261; // 260 characters and a NUL
constexpr size_t kCachedPathChars = 260; // 259 characters and a NUL

wchar_t productFilePathBuffer[kSharedPathChars];
wchar_t productFolderBuffer[kSharedPathChars];
wchar_t productLogFilePathCache[kCachedPathChars];
wchar_t userInterfaceLogFilePathCache[kCachedPathChars];
wchar_t profileFolderBuffer[kCachedPathChars];

// Appends as much of `text` as fits, always leaving a NUL inside the buffer.
void appendBounded(wchar_t* buffer, size_t bufferChars, const wchar_t* text)
{
    size_t length = wcslen(buffer);
    while (*text != L'\0' && length + 1 < bufferChars) {
        buffer[length++] = *text++;
    }
    buffer[length] = L'\0';
}

bool endsWithBackslash(const wchar_t* text)
{
    const size_t length = wcslen(text);
    return length > 0 && text[length - 1] == L'\\';
}

void appendBackslashUnlessPresent(wchar_t* buffer, size_t bufferChars)
{
    if (!endsWithBackslash(buffer)) {
        appendBounded(buffer, bufferChars, L"\\");
    }
}

// Fills `buffer` with the application-data folder. False (buffer empty) when there is none.
bool startWithAppDataFolder(wchar_t* buffer)
{
    buffer[0] = L'\0';
    getShellFolderPath(nullptr, kAppDataFolder, nullptr, 0, buffer);
    buffer[kSharedPathChars - 1] = L'\0';
    return buffer[0] != L'\0';
}

// <appdata>\Tarnwell, then (by the caller) the separator, then [prefix ]product.
void appendMakerFolder(wchar_t* buffer)
{
    appendBounded(buffer, kSharedPathChars, L"\\");
    appendBounded(buffer, kSharedPathChars, kMakerFolderName);
    CreateDirectoryW(buffer, nullptr);
}

void appendProductFolder(wchar_t* buffer, const wchar_t* prefix, const wchar_t* product)
{
    if (prefix != nullptr && prefix[0] != L'\0') {
        appendBounded(buffer, kSharedPathChars, prefix);
        appendBounded(buffer, kSharedPathChars, L" ");
    }
    if (product != nullptr) {
        appendBounded(buffer, kSharedPathChars, product);
        CreateDirectoryW(buffer, nullptr);
    }
}

const wchar_t* cachedProductFilePath(wchar_t* cache, const wchar_t* prefix, const wchar_t* product,
                                     const wchar_t* fileName)
{
    if (cache[0] == L'\0') {
        const wchar_t* path = getProductFilePath(prefix, product, fileName);
        wcsncpy(cache, path, kCachedPathChars - 1);
        cache[kCachedPathChars - 1] = L'\0';
    }
    return cache;
}

} // namespace

HRESULT getShellFolderPath(HWND owner, int folder, HANDLE token, DWORD flags, wchar_t* path)
{
    using getFolderPathFunction = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);

    HMODULE shell = GetModuleHandleW(L"Shell32.dll");
    uniqueModule loaded;
    if (shell == nullptr) {
        loaded.reset(LoadLibraryW(L"Shell32.dll"));
        shell = loaded.get();
    }
    HRESULT result = 0;
    if (shell != nullptr) {
        const auto getFolderPath =
            reinterpret_cast<getFolderPathFunction>(reinterpret_cast<void*>(GetProcAddress(shell, "SHGetFolderPathW")));
        if (getFolderPath != nullptr) {
            result = getFolderPath(owner, folder, token, flags, path);
        }
    }
    return result;
}

const wchar_t* getProductFilePath(const wchar_t* prefix, const wchar_t* product, const wchar_t* fileName)
{
    wchar_t* buffer = productFilePathBuffer;
    if (!startWithAppDataFolder(buffer)) {
        return buffer;
    }
    appendMakerFolder(buffer);
    appendBackslashUnlessPresent(buffer, kSharedPathChars);
    appendProductFolder(buffer, prefix, product);
    if (fileName != nullptr) {
        appendBackslashUnlessPresent(buffer, kSharedPathChars);
        appendBounded(buffer, kSharedPathChars, fileName);
    }
    return buffer;
}

const wchar_t* getProductFolder(const wchar_t* prefix, const wchar_t* product)
{
    wchar_t* buffer = productFolderBuffer;
    if (!startWithAppDataFolder(buffer)) {
        return buffer;
    }
    appendMakerFolder(buffer);
    appendBounded(buffer, kSharedPathChars, L"\\");
    appendProductFolder(buffer, prefix, product);
    return buffer;
}

const wchar_t* getProductLogFilePath(const wchar_t* prefix, const wchar_t* product, const wchar_t* fileName)
{
    return cachedProductFilePath(productLogFilePathCache, prefix, product, fileName);
}

const wchar_t* getUserInterfaceLogFilePath(const wchar_t* prefix, const wchar_t* product, const wchar_t* fileName)
{
    return cachedProductFilePath(userInterfaceLogFilePathCache, prefix, product, fileName);
}

wchar_t* getProfileTempFileName(const wchar_t* prefix)
{
    profileFolderBuffer[0] = L'\0';
    getShellFolderPath(nullptr, kProfileFolder, nullptr, 0, profileFolderBuffer);
    profileFolderBuffer[kCachedPathChars - 1] = L'\0';
    return _wtempnam(profileFolderBuffer, prefix);
}
