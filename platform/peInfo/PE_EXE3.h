#pragma once
// PE_EXE3: what the debug help search needs to know of an executable file (an EXE or a DLL):
// is it a well-formed PE image, and is it built for x86 or for x64.
//
// Use: openFile(path) -> IsValid() -> isProcessorX64() / isProcessorX86() -> closeFile().
//
// - openFile opens the file for reading (others may read, write and delete it meanwhile) and
//   reads the few headers the answers need: the DOS header's signature "MZ" and new-header
//   offset, the signature "PE\0\0" there, the COFF file header after it and the optional
//   header's magic. TRUE when the file could be opened, whatever it holds; FALSE for a null or
//   missing path, a folder, or what is not a file on a disk (a device such as NUL, a pipe).
//   An object that is open is closed first.
// - Every offset is checked against the file's size before it is read: nothing past the end of
//   the file is read, a new-header offset beyond the end only makes the image invalid, and the
//   file's size never decides how much is allocated (the headers are read into fixed buffers).
// - IsValid: TRUE when the file starts with "MZ", the new-header offset leads to "PE\0\0", the
//   optional header's magic is PE32 (0x10B) or PE32+ (0x20B), the optional header is at least
//   as long as the standard and Windows fields of that format, and the optional header and the
//   section table, as long as the file header says, lie within the file.
// - isProcessorX86: a valid image for IMAGE_FILE_MACHINE_I386 with a PE32 optional header;
//   isProcessorX64: a valid image for IMAGE_FILE_MACHINE_AMD64 with a PE32+ optional header.
//   Other machines (ARM64 ...) and a machine whose optional header is of the other format are
//   neither.
// - Every answer is FALSE before a successful openFile and after closeFile. closeFile may be
//   called at any time; the destructor closes what is open. Not copyable.
#include <windows.h>

#include "platform/support/uniqueHandle.h"

class PE_EXE3 {
public:
    PE_EXE3() = default;
    ~PE_EXE3() = default;
    PE_EXE3(const PE_EXE3&) = delete;
    PE_EXE3& operator=(const PE_EXE3&) = delete;

    BOOL openFile(const wchar_t* path);
    void closeFile();

    BOOL IsValid() const;
    BOOL isProcessorX64() const;
    BOOL isProcessorX86() const;

private:
    // Reads exactly `count` bytes at `offset`; FALSE when they do not all lie within the file.
    BOOL readAt(ULONGLONG offset, void* buffer, DWORD count) const;
    void readHeaders();

    uniqueKernelHandle file_;
    ULONGLONG fileSize_ = 0;
    bool valid_ = false;
    WORD machine_ = 0;
    WORD optionalHeaderMagic_ = 0;
};
