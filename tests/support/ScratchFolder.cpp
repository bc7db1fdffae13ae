#include "support/ScratchFolder.h"

#include "platform/support/uniqueHandle.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace vxtest {

namespace {

std::atomic<unsigned> g_folderCounter{0};

template <typename Visit> void forEachEntry(const std::wstring& folder, Visit visit)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            visit(folder + L"\\" + name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

} // namespace

ScratchFolder::ScratchFolder(const wchar_t* prefix)
{
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + (prefix ? prefix : L"vxTest") + L"-" + std::to_wstring(GetCurrentProcessId()) +
              L"-" + std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(g_folderCounter.fetch_add(1));
    CreateDirectoryW(folder_.c_str(), nullptr);
}

ScratchFolder::~ScratchFolder()
{
    removeFolderTree(folder_);
}

int ScratchFolder::entryCount() const
{
    int count = 0;
    forEachEntry(folder_, [&count](const std::wstring&, bool) { ++count; });
    return count;
}

bool fileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool folderExists(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void removeFolderTree(const std::wstring& path)
{
    forEachEntry(path, [](const std::wstring& child, bool isFolder) {
        if (isFolder)
            removeFolderTree(child);
        else
            DeleteFileW(child.c_str());
    });
    RemoveDirectoryW(path.c_str());
}

std::string readFileBytes(const std::wstring& path)
{
    std::string bytes;
    const uniqueKernelHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return bytes;
    char chunk[65536];
    DWORD got = 0;
    while (ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr) && got)
        bytes.append(chunk, got);
    return bytes;
}

bool writeFileBytes(const std::wstring& path, const std::string& bytes)
{
    uniqueKernelHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    DWORD written = 0;
    const bool ok = bytes.empty() || (WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                                                nullptr) &&
                                      written == bytes.size());
    return file.close() == ERROR_SUCCESS && ok;
}

TempFolderRedirect::TempFolderRedirect(const std::wstring& folder)
{
    const wchar_t* previous = _wgetenv(L"TMP");
    hadPrevious_ = previous != nullptr;
    if (previous)
        previous_ = previous;
    _wputenv_s(L"TMP", folder.c_str());
    SetEnvironmentVariableW(L"TMP", folder.c_str());
}

TempFolderRedirect::~TempFolderRedirect()
{
    _wputenv_s(L"TMP", hadPrevious_ ? previous_.c_str() : L"");
    SetEnvironmentVariableW(L"TMP", hadPrevious_ ? previous_.c_str() : nullptr);
}

std::vector<std::wstring> namesStartingWith(const std::wstring& folder, const std::wstring& prefix)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\" + prefix + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L".." && name.compare(0, prefix.size(), prefix) == 0)
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace vxtest

