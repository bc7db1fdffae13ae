#pragma once
// CFile: a binary file on a Win32 handle.
//
// - Open takes the framework's open flags (below) and returns FALSE when the file cannot be
//   opened; nothing is thrown. Examples: modeRead | shareDenyNone (0x40) reads a file that
//   others may use; modeCreate | modeWrite (0x1001) creates a file or truncates an existing one.
// - Share mode: shareExclusive and shareCompat share nothing, shareDenyWrite lets others read,
//   shareDenyRead lets others write, shareDenyNone lets others read and write.
// - Creation: modeCreate creates or truncates (with modeNoTruncate an existing file is kept);
//   without it the file must exist. The handle is inherited by child processes unless
//   modeNoInherit is given.
// - Read returns the number of bytes read: fewer than asked at the end of the file, 0 at the
//   end or when the read fails. Write returns TRUE only when every byte was written.
// - Sizes and positions are in bytes.
// - The object owns the handle it opened (closed by Close or the destructor); a handle given to
//   the constructor is used but not closed. Not copyable.
#include <windows.h>

#include "platform/framework/CString.h"

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,   // accepted and ignored: every file is binary
        typeBinary = 0x8000, // accepted and ignored
        osNoBuffer = 0x10000,
        osWriteThrough = 0x20000,
        osRandomAccess = 0x40000,
        osSequentialScan = 0x80000
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

    static inline const HANDLE hFileNull = INVALID_HANDLE_VALUE;

    CFile() = default;
    explicit CFile(HANDLE file) : m_hFile(file), closeOnDelete_(false) {}
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Closes what was open, then opens the file; FALSE when it cannot be opened.
    virtual BOOL Open(const wchar_t* fileName, UINT openFlags);
    virtual void Close();
    virtual void Abort() { Close(); }

    virtual UINT Read(void* buffer, UINT count);
    virtual BOOL Write(const void* buffer, UINT count);
    virtual BOOL Flush();

    // The new position from the start, or (ULONGLONG)-1 when the seek failed.
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const; // 0 when the size cannot be read

    const CString& GetFilePath() const { return filePath_; }
    BOOL IsOpen() const { return m_hFile != hFileNull; }
    operator HANDLE() const { return m_hFile; }

    HANDLE m_hFile = hFileNull;

private:
    bool closeOnDelete_ = false;
    CString filePath_;
};
