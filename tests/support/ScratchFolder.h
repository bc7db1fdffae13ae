#pragma once
// Scratch folders and whole-file helpers for tests.
//
// ScratchFolder makes a folder under %TEMP% whose name is unique to the process and the object
// and deletes it, with everything in it, when it goes. The file helpers read and write files as
// raw bytes, independently of the product's file classes.
#include <windows.h>

#include <string>
#include <vector>

namespace vxtest {

class ScratchFolder {
public:
    explicit ScratchFolder(const wchar_t* prefix = L"vxTest");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The folder, without a trailing backslash.
    const std::wstring& folder() const { return folder_; }
    // A path in the folder.
    std::wstring file(const std::wstring& name) const { return folder_ + L"\\" + name; }
    // Number of entries in the folder.
    int entryCount() const;

private:
    std::wstring folder_;
};

// Points the runtime's temporary folder (the TMP variable, which _wtempnam prefers to the folder
// it is given) at `folder` while the object lives, so that temporary settings files of the code
// under test land in a folder of the test's own.
class TempFolderRedirect {
public:
    explicit TempFolderRedirect(const std::wstring& folder);
    ~TempFolderRedirect();
    TempFolderRedirect(const TempFolderRedirect&) = delete;
    TempFolderRedirect& operator=(const TempFolderRedirect&) = delete;

private:
    std::wstring previous_;
    bool hadPrevious_ = false;
};

bool fileExists(const std::wstring& path);
bool folderExists(const std::wstring& path);
// Deletes the folder and everything below it.
void removeFolderTree(const std::wstring& path);
// The whole file, read while others may hold it open; empty when it cannot be read.
std::string readFileBytes(const std::wstring& path);
// Creates or replaces the file with exactly these bytes.
bool writeFileBytes(const std::wstring& path, const std::string& bytes);
// The names of the entries in the folder that begin with `prefix` (every entry for an empty
// one), sorted; "." and ".." are not entries.
std::vector<std::wstring> namesStartingWith(const std::wstring& folder, const std::wstring& prefix = L"");

} // namespace vxtest
