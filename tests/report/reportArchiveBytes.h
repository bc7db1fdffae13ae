#pragma once
// Archives over scratch files for the report helpers' tests: what a writer stores, byte for
// byte, and what happens on an archive of the other direction.
#include "platform/framework/CArchive.h"
#include "platform/framework/CFile.h"
#include "support/ArchiveScratchFile.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace reporttest {

inline std::string bytesOf(std::initializer_list<int> values)
{
    std::string result;
    for (int value : values)
        result += static_cast<char>(value);
    return result;
}

// The bytes a storing archive holds after write(ar), read back from its file.
template <class Write> std::string storedBytes(Write write)
{
    vxtest::ArchiveScratchFile scratch;
    {
        CFile file;
        EXPECT_TRUE(file.Open(scratch.path(), CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&file, CArchive::store);
        write(ar);
        ar.Close();
    }
    return scratch.bytes();
}

// Runs body(ar) on an archive over a file of `bytes` opened in `mode`; the cause of the archive
// exception that left it, CArchiveException::none when none did.
template <class Body> int archiveExceptionCause(const std::string& bytes, UINT mode, Body body)
{
    vxtest::ArchiveScratchFile scratch;
    EXPECT_TRUE(scratch.setBytes(bytes));
    CFile file;
    EXPECT_TRUE(file.Open(scratch.path(), mode == CArchive::load ? CFile::modeRead | CFile::shareDenyNone
                                                                 : CFile::modeCreate | CFile::modeWrite));
    CArchive ar(&file, mode);
    try {
        body(ar);
    } catch (const CArchiveException& e) {
        ar.Abort();
        return e.m_cause;
    }
    ar.Abort();
    return CArchiveException::none;
}

} // namespace reporttest
