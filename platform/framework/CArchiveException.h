#pragma once
// CArchiveException: what an archive raises when it cannot do what it was asked.
//
// It is the one exception that leaves the framework layer and the settings code: a bad section
// version, a file that ends early, reading from a storing archive, writing to a loading one.
// It is thrown by value and caught by reference:
//
//     try { settings.loadFromArchive(ar); }
//     catch (const CArchiveException& e) { ... e.m_cause ... }
//
// Causes (m_cause):
//   none 0, generic 1 (also: the file could not be written or the archive is closed),
//   readOnly 2 (storing into a loading archive), endOfFile 3 (reading past the end),
//   writeOnly 4 (loading from a storing archive), badIndex 5, badClass 6,
//   badSchema 7 (a section version outside the accepted range).
#include <windows.h>

#include "platform/framework/CString.h"

class CArchiveException {
public:
    enum {
        none = 0,
        generic = 1,
        genericException = 1,
        readOnly = 2,
        endOfFile = 3,
        writeOnly = 4,
        badIndex = 5,
        badClass = 6,
        badSchema = 7
    };

    explicit CArchiveException(int cause = none, const wchar_t* archiveName = nullptr)
        : m_cause(cause), m_strFileName(archiveName)
    {
    }

    int m_cause;
    CString m_strFileName; // the archive's file path, empty when unknown
};

// Raises a CArchiveException with the cause and the archive's file name (may be null).
[[noreturn]] inline void AfxThrowArchiveException(int cause, const wchar_t* archiveName = nullptr)
{
    throw CArchiveException(cause, archiveName);
}
