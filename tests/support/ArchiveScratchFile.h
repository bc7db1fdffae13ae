#pragma once
// A scratch file for archive tests: a unique path in a folder under %TEMP% that is deleted with
// everything in it when the object goes. Also raw helpers to put and get a file's bytes without
// the product's file and archive classes.
#include <windows.h>

#include <string>

namespace vxtest {

class ArchiveScratchFile {
public:
    ArchiveScratchFile()
    {
        wchar_t temp[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH, temp);
        static LONG counter = 0;
        folder_ = std::wstring(temp) + L"vxArchiveTest_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                  std::to_wstring(GetTickCount64()) + L"_" + std::to_wstring(InterlockedIncrement(&counter));
        CreateDirectoryW(folder_.c_str(), nullptr);
        path_ = folder_ + L"\\archive.bin";
    }
    ~ArchiveScratchFile()
    {
        WIN32_FIND_DATAW found;
        HANDLE walk = FindFirstFileW((folder_ + L"\\*").c_str(), &found);
        if (walk != INVALID_HANDLE_VALUE) {
            do {
                if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                    DeleteFileW((folder_ + L"\\" + found.cFileName).c_str());
                }
            } while (FindNextFileW(walk, &found));
            FindClose(walk);
        }
        RemoveDirectoryW(folder_.c_str());
    }
    ArchiveScratchFile(const ArchiveScratchFile&) = delete;
    ArchiveScratchFile& operator=(const ArchiveScratchFile&) = delete;

    const wchar_t* path() const { return path_.c_str(); }
    const std::wstring& folder() const { return folder_; }

    // The whole file as bytes; empty when it cannot be read.
    std::string bytes() const
    {
        std::string result;
        HANDLE file = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return result;
        }
        char piece[65536];
        DWORD read = 0;
        while (ReadFile(file, piece, sizeof piece, &read, nullptr) && read != 0) {
            result.append(piece, read);
        }
        CloseHandle(file);
        return result;
    }

    // Replaces the file's content with the bytes.
    bool setBytes(const std::string& content) const
    {
        HANDLE file =
            CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return false;
        }
        DWORD written = 0;
        const bool ok = content.empty() ||
                        (WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
                         written == content.size());
        CloseHandle(file);
        return ok;
    }

private:
    std::wstring folder_;
    std::wstring path_;
};

} // namespace vxtest
