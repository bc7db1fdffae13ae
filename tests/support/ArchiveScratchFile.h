#pragma once
// A scratch file for archive tests: one path in a scratch folder that is deleted with
// everything in it when the object goes, with its bytes read and written raw.
#include "support/ScratchFolder.h"

namespace vxtest {

class ArchiveScratchFile {
public:
    ArchiveScratchFile() : folder_(L"vxArchiveTest"), path_(folder_.file(L"archive.bin")) {}

    const wchar_t* path() const { return path_.c_str(); }
    const std::wstring& folder() const { return folder_.folder(); }

    // The whole file as bytes; empty when it cannot be read.
    std::string bytes() const { return readFileBytes(path_); }
    // Replaces the file's content with the bytes.
    bool setBytes(const std::string& content) const { return writeFileBytes(path_, content); }

private:
    ScratchFolder folder_;
    std::wstring path_;
};

} // namespace vxtest
