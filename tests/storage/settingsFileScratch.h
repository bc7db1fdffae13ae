#pragma once
// A scratch folder under %TEMP%, unique to the test, deleted with everything in it afterwards;
// and helpers to put and get whole files as bytes.
#include <windows.h>

#include <string>

namespace vxtest {

class settingsFileScratch {
public:
    settingsFileScratch()
    {
        static LONG counter = 0;
        wchar_t temp[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH, temp);
        wchar_t name[64];
        swprintf(name, 64, L"vxfs-%lu-%lu-%ld", GetCurrentProcessId(), GetTickCount(), InterlockedIncrement(&counter));
        folder_ = std::wstring(temp) + name;
        CreateDirectoryW(folder_.c_str(), nullptr);
    }
    ~settingsFileScratch()
    {
        WIN32_FIND_DATAW found;
        HANDLE walk = FindFirstFileW((folder_ + L"\\*").c_str(), &found);
        if (walk != INVALID_HANDLE_VALUE) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileW((folder_ + L"\\" + found.cFileName).c_str());
            } while (FindNextFileW(walk, &found));
            FindClose(walk);
        }
        RemoveDirectoryW(folder_.c_str());
    }
    settingsFileScratch(const settingsFileScratch&) = delete;
    settingsFileScratch& operator=(const settingsFileScratch&) = delete;

    const std::wstring& folder() const { return folder_; }
    std::wstring path(const wchar_t* name) const { return folder_ + L"\\" + name; }

private:
    std::wstring folder_;
};

inline bool fileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline std::string readWholeFile(const std::wstring& path)
{
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got)
        bytes.append(chunk, got);
    CloseHandle(file);
    return bytes;
}

inline bool writeWholeFile(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
    return CloseHandle(file) && ok;
}

} // namespace vxtest
