#include "location/productFolders.h"

#include "platform/support/libraryFunction.h"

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

// A product path built piece by piece into a buffer that holds `limit` characters and a NUL.
// A piece that does not fit whole spoils the path: cut, it would name another file or folder.
class productPathBuilder {
public:
    productPathBuilder(wchar_t* buffer, size_t limit) : buffer_(buffer), limit_(limit) { buffer_[0] = L'\0'; }

    // Starts with the application-data folder. False (and the path empty) when there is none.
    bool startWithAppDataFolder()
    {
        wchar_t appData[kSharedPathChars] = L"";
        getShellFolderPath(nullptr, kAppDataFolder, nullptr, 0, appData);
        appData[kSharedPathChars - 1] = L'\0';
        append(appData);
        return appData[0] != L'\0';
    }
    void append(const wchar_t* text)
    {
        const size_t length = wcslen(text);
        if (!fits_ || length > limit_ - length_) {
            fits_ = false;
            return;
        }
        wmemcpy(buffer_ + length_, text, length + 1);
        length_ += length;
    }
    void appendBackslashUnlessPresent()
    {
        if (length_ == 0 || buffer_[length_ - 1] != L'\\')
            append(L"\\");
    }
    // The path so far names a folder that is created once the whole path is known to fit.
    void markFolder() { folderEnds_[folders_++] = length_; }

    // The path, or the empty path when it did not fit; the marked folders are created
    // (failures ignored) only for a path that fits.
    const wchar_t* finish()
    {
        if (!fits_) {
            buffer_[0] = L'\0';
            return buffer_;
        }
        for (size_t i = 0; i < folders_; ++i) {
            const wchar_t kept = buffer_[folderEnds_[i]];
            buffer_[folderEnds_[i]] = L'\0';
            CreateDirectoryW(buffer_, nullptr);
            buffer_[folderEnds_[i]] = kept;
        }
        return buffer_;
    }

private:
    wchar_t* buffer_;
    size_t limit_;
    size_t length_ = 0;
    bool fits_ = true;
    size_t folderEnds_[2] = {};
    size_t folders_ = 0;
};

// <appdata>\Tarnwell (created), the separator (always, or unless present), [prefix ]product
// (created when there is a product), then "\" unless present and the file name when given.
const wchar_t* buildProductPath(wchar_t* buffer, size_t limit, const wchar_t* prefix, const wchar_t* product,
                                const wchar_t* fileName, bool alwaysSeparator)
{
    productPathBuilder path(buffer, limit);
    if (!path.startWithAppDataFolder())
        return path.finish();
    path.append(L"\\");
    path.append(kMakerFolderName);
    path.markFolder();
    if (alwaysSeparator)
        path.append(L"\\");
    else
        path.appendBackslashUnlessPresent();
    if (prefix != nullptr && prefix[0] != L'\0') {
        path.append(prefix);
        path.append(L" ");
    }
    if (product != nullptr) {
        path.append(product);
        path.markFolder();
    }
    if (fileName != nullptr) {
        path.appendBackslashUnlessPresent();
        path.append(fileName);
    }
    return path.finish();
}

// The cache holds 259 characters and a NUL: only a path that fits there is taken (into the
// shared buffer first, as getProductFilePath gives it).
const wchar_t* cachedProductFilePath(wchar_t* cache, const wchar_t* prefix, const wchar_t* product,
                                     const wchar_t* fileName)
{
    if (cache[0] == L'\0') {
        const wchar_t* path =
            buildProductPath(productFilePathBuffer, kCachedPathChars - 1, prefix, product, fileName, false);
        wcscpy(cache, path);
    }
    return cache;
}

} // namespace

HRESULT getShellFolderPath(HWND owner, int folder, HANDLE token, DWORD flags, wchar_t* path)
{
    // Looked up once and kept: shell32 stays loaded for the rest of the process, so that the
    // next product path does not load it again.
    using getFolderPathFunction = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
    static const auto getFolderPath = findSystemLibraryFunction<getFolderPathFunction>(L"shell32.dll", "SHGetFolderPathW");
    return getFolderPath != nullptr ? getFolderPath(owner, folder, token, flags, path) : 0;
}

const wchar_t* getProductFilePath(const wchar_t* prefix, const wchar_t* product, const wchar_t* fileName)
{
    return buildProductPath(productFilePathBuffer, kSharedPathChars - 1, prefix, product, fileName, false);
}

const wchar_t* getProductFolder(const wchar_t* prefix, const wchar_t* product)
{
    return buildProductPath(productFolderBuffer, kSharedPathChars - 1, prefix, product, nullptr, true);
}

const wchar_t* getProductLogFilePath(const wchar_t* prefix, const wchar_t* product, const wchar_t* fileName)
{
    return cachedProductFilePath(productLogFilePathCache, prefix, product, fileName);
}

const wchar_t* getUserInterfaceLogFilePath(const wchar_t* prefix, const wchar_t* product, const wchar_t* fileName)
{
    return cachedProductFilePath(userInterfaceLogFilePathCache, prefix, product, fileName);
}

void resetProductFolderCaches()
{
    productLogFilePathCache[0] = L'\0';
    userInterfaceLogFilePathCache[0] = L'\0';
}

wchar_t* getProfileTempFileName(const wchar_t* prefix)
{
    profileFolderBuffer[0] = L'\0';
    getShellFolderPath(nullptr, kProfileFolder, nullptr, 0, profileFolderBuffer);
    profileFolderBuffer[kCachedPathChars - 1] = L'\0';
    return _wtempnam(profileFolderBuffer, prefix);
}

wchar_t* createProfileTempFile(const wchar_t* prefix)
{
    wchar_t profileFolder[kCachedPathChars] = L"";
    getShellFolderPath(nullptr, kProfileFolder, nullptr, 0, profileFolder);
    profileFolder[kCachedPathChars - 1] = L'\0';
    // _wtempnam gives a name that did not exist when it looked; another caller may create it
    // before this one does. A few attempts are enough: each gives the next name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t* name = _wtempnam(profileFolder, prefix);
        if (name == nullptr)
            return nullptr;
        const uniqueKernelHandle file(
            CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file)
            return name;
        const DWORD error = GetLastError();
        free(name);
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return nullptr;
    }
    return nullptr;
}
