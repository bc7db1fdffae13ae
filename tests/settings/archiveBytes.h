#pragma once
// Archive bytes built by hand, element by element, independently of the code under test, and
// run through a real CArchive over a scratch file.
//
//     const std::string bytes = archiveBytes().dword(23).byte(1).stringList({L"a", L"b"}).bytes();
//     loadArchive(scratch, bytes, [&](CArchive& ar) { settings.loadFromArchive(ar); });
//
// Element forms (little-endian, no padding), as the archive writes them:
//   byte / word / dword / qword   1, 2, 4, 8 bytes
//   string         the CString form: BYTE 0xFF, WORD 0xFFFE (the Unicode marker), the length
//                  prefix (BYTE n below 0xFF; else BYTE 0xFF and WORD n below 0xFFFE; else also
//                  WORD 0xFFFF and DWORD n), then the UTF-16 code units without a terminator
//   narrowString   the same without the marker, one byte per character
//   stringList     DWORD count, then that many strings
//   uintList       DWORD count, then that many DWORDs
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/framework/CArchive.h"
#include "platform/framework/CFile.h"
#include "support/ArchiveScratchFile.h"

namespace vxtest {

class archiveBytes {
public:
    archiveBytes& byte(unsigned int value) { return little(value, 1); }
    archiveBytes& word(unsigned int value) { return little(value, 2); }
    archiveBytes& dword(std::uint32_t value) { return little(value, 4); }
    archiveBytes& qword(std::uint64_t value) { return little(value, 8); }
    archiveBytes& flag(bool value) { return byte(value ? 1 : 0); }

    archiveBytes& string(const std::wstring& text)
    {
        byte(0xFF).word(0xFFFE);
        length(text.size());
        for (wchar_t unit : text)
            word(static_cast<std::uint16_t>(unit));
        return *this;
    }
    archiveBytes& narrowString(const std::string& text)
    {
        length(text.size());
        bytes_ += text;
        return *this;
    }
    archiveBytes& stringList(const std::vector<std::wstring>& texts)
    {
        dword(static_cast<std::uint32_t>(texts.size()));
        for (const std::wstring& text : texts)
            string(text);
        return *this;
    }
    archiveBytes& uintList(const std::vector<std::uint32_t>& values)
    {
        dword(static_cast<std::uint32_t>(values.size()));
        for (std::uint32_t value : values)
            dword(value);
        return *this;
    }
    // Bytes as they are (for example a section stored by the code in front of hand-made ones).
    archiveBytes& raw(const std::string& bytes)
    {
        bytes_ += bytes;
        return *this;
    }

    const std::string& bytes() const { return bytes_; }

private:
    archiveBytes& little(std::uint64_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes_ += static_cast<char>((value >> (8 * i)) & 0xFF);
        return *this;
    }
    void length(std::size_t n)
    {
        if (n < 0xFF) {
            byte(static_cast<unsigned int>(n));
        } else if (n < 0xFFFE) {
            byte(0xFF).word(static_cast<unsigned int>(n));
        } else {
            byte(0xFF).word(0xFFFF).dword(static_cast<std::uint32_t>(n));
        }
    }

    std::string bytes_;
};

// Writes the bytes to the scratch file and runs body(CArchive&) on a loading archive over them
// (buffer size in bytes). The archive and the file are closed afterwards, also when the body
// throws; what the body throws goes on to the caller.
template <class Body>
void loadArchive(const ArchiveScratchFile& scratch, const std::string& bytes, Body body, int bufferSize = 4096)
{
    ASSERT_TRUE(scratch.setBytes(bytes));
    CFile file;
    ASSERT_TRUE(file.Open(scratch.path(), CFile::modeRead | CFile::shareDenyNone));
    CArchive ar(&file, CArchive::load, bufferSize);
    body(ar);
}

// Runs body(CArchive&) on a storing archive over the scratch file and returns the bytes that
// the closed file holds.
template <class Body> std::string storeArchive(const ArchiveScratchFile& scratch, Body body)
{
    {
        CFile file;
        EXPECT_TRUE(file.Open(scratch.path(), CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&file, CArchive::store, 4096);
        body(ar);
        ar.Close();
    }
    return scratch.bytes();
}

} // namespace vxtest
