#include "platform/framework/CFile.h"

namespace {

DWORD accessOf(UINT flags)
{
    switch (flags & 0x3) {
    case CFile::modeWrite:
        return GENERIC_WRITE;
    case CFile::modeReadWrite:
        return GENERIC_READ | GENERIC_WRITE;
    default:
        return GENERIC_READ;
    }
}

DWORD shareOf(UINT flags)
{
    switch (flags & 0x70) {
    case CFile::shareDenyWrite:
        return FILE_SHARE_READ;
    case CFile::shareDenyRead:
        return FILE_SHARE_WRITE;
    case CFile::shareDenyNone:
        return FILE_SHARE_READ | FILE_SHARE_WRITE;
    default: // shareCompat, shareExclusive
        return 0;
    }
}

DWORD creationOf(UINT flags)
{
    if ((flags & CFile::modeCreate) == 0) {
        return OPEN_EXISTING;
    }
    return (flags & CFile::modeNoTruncate) != 0 ? OPEN_ALWAYS : CREATE_ALWAYS;
}

DWORD attributesOf(UINT flags)
{
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    if ((flags & CFile::osNoBuffer) != 0) {
        attributes |= FILE_FLAG_NO_BUFFERING;
    }
    if ((flags & CFile::osWriteThrough) != 0) {
        attributes |= FILE_FLAG_WRITE_THROUGH;
    }
    if ((flags & CFile::osRandomAccess) != 0) {
        attributes |= FILE_FLAG_RANDOM_ACCESS;
    }
    if ((flags & CFile::osSequentialScan) != 0) {
        attributes |= FILE_FLAG_SEQUENTIAL_SCAN;
    }
    return attributes;
}

} // namespace

CFile::~CFile()
{
    if (closeOnDelete_) {
        CFile::Close(); // a destructor runs this class's own Close, not a derived one
    }
}

BOOL CFile::Open(const wchar_t* fileName, UINT openFlags)
{
    Close();
    if (fileName == nullptr || *fileName == L'\0') {
        return FALSE;
    }
    SECURITY_ATTRIBUTES security = {};
    security.nLength = sizeof(security);
    security.bInheritHandle = (openFlags & modeNoInherit) == 0 ? TRUE : FALSE;
    HANDLE file = CreateFileW(fileName, accessOf(openFlags), shareOf(openFlags), &security, creationOf(openFlags),
                              attributesOf(openFlags), nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    m_hFile = file;
    closeOnDelete_ = true;
    filePath_ = fileName;
    return TRUE;
}

void CFile::Close()
{
    if (m_hFile != hFileNull && closeOnDelete_) {
        CloseHandle(m_hFile);
    }
    m_hFile = hFileNull;
    closeOnDelete_ = false;
    filePath_.Empty();
}

UINT CFile::Read(void* buffer, UINT count)
{
    if (m_hFile == hFileNull || buffer == nullptr || count == 0) {
        return 0;
    }
    DWORD read = 0;
    if (!ReadFile(m_hFile, buffer, count, &read, nullptr)) {
        return 0;
    }
    return read;
}

BOOL CFile::Write(const void* buffer, UINT count)
{
    if (count == 0) {
        return TRUE;
    }
    if (m_hFile == hFileNull || buffer == nullptr) {
        return FALSE;
    }
    DWORD written = 0;
    return WriteFile(m_hFile, buffer, count, &written, nullptr) && written == count ? TRUE : FALSE;
}

BOOL CFile::Flush()
{
    if (m_hFile == hFileNull) {
        return FALSE;
    }
    return FlushFileBuffers(m_hFile) ? TRUE : FALSE;
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    if (m_hFile == hFileNull || from > end) {
        return static_cast<ULONGLONG>(-1);
    }
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER position;
    position.QuadPart = 0;
    if (!SetFilePointerEx(m_hFile, distance, &position, from)) {
        return static_cast<ULONGLONG>(-1);
    }
    return static_cast<ULONGLONG>(position.QuadPart);
}

ULONGLONG CFile::GetPosition() const
{
    if (m_hFile == hFileNull) {
        return 0;
    }
    LARGE_INTEGER distance;
    distance.QuadPart = 0;
    LARGE_INTEGER position;
    position.QuadPart = 0;
    if (!SetFilePointerEx(m_hFile, distance, &position, FILE_CURRENT)) {
        return 0;
    }
    return static_cast<ULONGLONG>(position.QuadPart);
}

ULONGLONG CFile::GetLength() const
{
    LARGE_INTEGER size;
    size.QuadPart = 0;
    if (m_hFile == hFileNull || !GetFileSizeEx(m_hFile, &size)) {
        return 0;
    }
    return static_cast<ULONGLONG>(size.QuadPart);
}
