#include "appConsole/bundleFiles.h"

#include "platform/support/safeFileSave.h"
#include "platform/support/systemMessage.h"
#include "platform/support/uniqueHandle.h"

#include <new>
#include <vector>

DWORD writeWholeFile(const std::wstring& path, const std::string& bytes)
{
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return ERROR_FILE_EXISTS;
    if (saveFileSafely(path.c_str(), bytes.data(), bytes.size()))
        return ERROR_SUCCESS;
    const DWORD status = GetLastError();
    return status != ERROR_SUCCESS ? status : ERROR_WRITE_FAULT;
}

DWORD readFileTail(const std::wstring& path, unsigned long long maxBytes, std::string& bytes,
                   unsigned long long& totalBytes)
{
    uniqueKernelHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return GetLastError();
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size))
        return GetLastError();
    totalBytes = static_cast<unsigned long long>(size.QuadPart);
    const unsigned long long wanted = totalBytes < maxBytes ? totalBytes : maxBytes;
    if (wanted > 0x7FFFFFFFULL)
        return ERROR_FILE_TOO_LARGE;
    LARGE_INTEGER start{};
    start.QuadPart = static_cast<LONGLONG>(totalBytes - wanted);
    if (!SetFilePointerEx(file.get(), start, nullptr, FILE_BEGIN))
        return GetLastError();
    std::string result;
    try {
        result.assign(static_cast<size_t>(wanted), '\0');
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    size_t done = 0;
    while (done < result.size()) {
        DWORD read = 0;
        if (!ReadFile(file.get(), &result[done], static_cast<DWORD>(result.size() - done), &read, nullptr))
            return GetLastError();
        if (read == 0)
            break; // the file was cut meanwhile
        done += read;
    }
    result.resize(done);
    bytes.swap(result);
    return ERROR_SUCCESS;
}

DWORD fileFacts(const std::wstring& path, unsigned long long& bytes, FILETIME& lastWrite)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return GetLastError();
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return ERROR_DIRECTORY;
    bytes = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    lastWrite = data.ftLastWriteTime;
    return ERROR_SUCCESS;
}

BOOL deleteFolderTree(const std::wstring& folder)
{
    // Folders still to empty, walked without recursion; a folder is removed once everything in
    // it has gone. A link (reparse point) is removed as itself: what it points at is not ours.
    std::vector<std::wstring> pending{folder};
    std::vector<std::wstring> emptied;
    while (!pending.empty()) {
        const std::wstring current = pending.back();
        pending.pop_back();
        emptied.push_back(current);
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileW((current + L"\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            continue;
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            std::wstring path = current;
            path += L"\\";
            path += name;
            const bool directory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            const bool link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            if (directory && !link)
                pending.push_back(path);
            else if (directory)
                RemoveDirectoryW(path.c_str());
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    // The deepest folders were found last: remove them first.
    for (auto it = emptied.rbegin(); it + 1 != emptied.rend(); ++it)
        RemoveDirectoryW(it->c_str());
    return RemoveDirectoryW(folder.c_str()) || GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES;
}

std::wstring errorText(DWORD status)
{
    std::wstring text = systemMessageText(status, 0);
    return text.empty() ? L"error " + std::to_wstring(status) : text;
}
