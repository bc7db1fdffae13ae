#include "platform/peInfo/PE_EXE3.h"

#include "platform/support/byteCursor.h"

#include <cstring>

namespace {

// Offsets and sizes of the PE/COFF format, in bytes.
const DWORD kDosHeaderSize = 64;
const DWORD kNewHeaderOffsetField = 60;
const DWORD kSignatureSize = 4;
const DWORD kFileHeaderSize = 20;
const DWORD kSectionHeaderSize = 40;
// The optional header up to its data directories (standard and Windows-specific fields).
const DWORD kMinimumPe32OptionalHeader = 96;
const DWORD kMinimumPe32PlusOptionalHeader = 112;

const WORD kPe32Magic = 0x10B;
const WORD kPe32PlusMagic = 0x20B;
const WORD kMachineI386 = 0x014C;
const WORD kMachineAmd64 = 0x8664;

} // namespace

BOOL PE_EXE3::openFile(const wchar_t* path)
{
    closeFile();
    if (path == nullptr || *path == L'\0')
        return FALSE;
    file_.reset(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_)
        return FALSE;
    // Devices and pipes (NUL, a COM port, \\.\pipe\...) have no size to check reads against,
    // and a read may wait for data: only a file on a disk is read.
    if (GetFileType(file_.get()) != FILE_TYPE_DISK) {
        file_.close();
        return FALSE;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file_.get(), &size) || size.QuadPart < 0) {
        file_.close();
        return FALSE;
    }
    fileSize_ = static_cast<ULONGLONG>(size.QuadPart);
    readHeaders();
    return TRUE;
}

void PE_EXE3::closeFile()
{
    file_.close();
    fileSize_ = 0;
    valid_ = false;
    machine_ = 0;
    optionalHeaderMagic_ = 0;
}

BOOL PE_EXE3::IsValid() const
{
    return valid_ ? TRUE : FALSE;
}

BOOL PE_EXE3::isProcessorX64() const
{
    return valid_ && machine_ == kMachineAmd64 && optionalHeaderMagic_ == kPe32PlusMagic;
}

BOOL PE_EXE3::isProcessorX86() const
{
    return valid_ && machine_ == kMachineI386 && optionalHeaderMagic_ == kPe32Magic;
}

BOOL PE_EXE3::readAt(ULONGLONG offset, void* buffer, DWORD count) const
{
    // Both sides are far below 2^64: the sum cannot wrap.
    if (offset > fileSize_ || count > fileSize_ - offset)
        return FALSE;
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(file_.get(), position, nullptr, FILE_BEGIN))
        return FALSE;
    DWORD read = 0;
    return ReadFile(file_.get(), buffer, count, &read, nullptr) && read == count;
}

void PE_EXE3::readHeaders()
{
    BYTE dosHeader[kDosHeaderSize];
    if (!readAt(0, dosHeader, kDosHeaderSize) || dosHeader[0] != 'M' || dosHeader[1] != 'Z')
        return;
    const ULONGLONG newHeader = byteCursor(dosHeader, sizeof dosHeader).dwordAt(kNewHeaderOffsetField);

    // The signature, the file header and the optional header's magic, read at once.
    BYTE headers[kSignatureSize + kFileHeaderSize + 2];
    if (!readAt(newHeader, headers, sizeof headers) || std::memcmp(headers, "PE\0\0", kSignatureSize) != 0)
        return;
    byteCursor fileHeader(headers + kSignatureSize, kFileHeaderSize + 2);
    const WORD machine = fileHeader.wordAt(0);
    const DWORD sectionCount = fileHeader.wordAt(2);
    const DWORD optionalHeaderSize = fileHeader.wordAt(16);
    const WORD magic = fileHeader.wordAt(kFileHeaderSize);

    DWORD minimumOptionalHeader = 0;
    if (magic == kPe32Magic)
        minimumOptionalHeader = kMinimumPe32OptionalHeader;
    else if (magic == kPe32PlusMagic)
        minimumOptionalHeader = kMinimumPe32PlusOptionalHeader;
    else
        return;
    if (optionalHeaderSize < minimumOptionalHeader)
        return;
    // The optional header and the section table must lie within the file.
    const ULONGLONG headersEnd = newHeader + kSignatureSize + kFileHeaderSize + optionalHeaderSize +
                                 static_cast<ULONGLONG>(sectionCount) * kSectionHeaderSize;
    if (headersEnd > fileSize_)
        return;

    machine_ = machine;
    optionalHeaderMagic_ = magic;
    valid_ = true;
}
