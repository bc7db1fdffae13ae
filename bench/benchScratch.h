#pragma once
// Scratch places of the benchmark: a registry key and a file of its own, removed afterwards.
#include <windows.h>

#include "platform/support/uniqueHandle.h"

#include <string>

namespace bench {

// HKEY_CURRENT_USER\Software\vxFunctionHookControllerBench\<process id>, created empty and
// deleted with everything in it on destruction. Never a product key.
class scratchKey {
public:
    scratchKey();
    ~scratchKey();
    scratchKey(const scratchKey&) = delete;
    scratchKey& operator=(const scratchKey&) = delete;

    HKEY get() const { return key_.get(); } // null when it could not be created
    const std::wstring& path() const { return path_; }
    // Deletes every value (untimed preparation between rounds); the handle stays valid.
    void empty();

private:
    void open();

    std::wstring path_;
    uniqueKey key_;
};

// A file name in the temporary folder, <stem><process id>.tmp; the file is deleted on
// destruction.
class scratchFile {
public:
    explicit scratchFile(const wchar_t* stem);
    ~scratchFile();
    scratchFile(const scratchFile&) = delete;
    scratchFile& operator=(const scratchFile&) = delete;

    const wchar_t* path() const { return path_.c_str(); }

private:
    std::wstring path_;
};

} // namespace bench
