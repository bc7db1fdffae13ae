#pragma once
// Scratch folders and file reading for the diagnostics tests.
#include <windows.h>

#include <string>

namespace diagtest {

// A folder under %TEMP% unique to the test, deleted with everything in it afterwards.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::wstring& path() const { return path_; }
    std::wstring file(const wchar_t* name) const { return path_ + L"\\" + name; }
    // Number of entries in the folder (without "." and "..").
    int entryCount() const;

private:
    std::wstring path_;
};

bool fileExists(const std::wstring& path);
// The whole file's bytes, read while others may hold it open for writing.
std::string readBytes(const std::wstring& path);
std::string narrow(const std::wstring& ascii);
// The UTF-16 code units of text as bytes.
std::string utf16Bytes(const std::wstring& text);

} // namespace diagtest
