#pragma once
// CArchive: a buffered binary stream over a CFile, either storing (writing) or loading (reading).
//
// Element forms (little-endian, no padding):
//   BYTE, char, bool: 1 byte (bool as 0/1); WORD, short, wchar_t: 2; DWORD, LONG, int,
//   unsigned int, float: 4; LONGLONG, ULONGLONG, double: 8.
//
// CString archive form. Stored strings are always Unicode:
//   BYTE 0xFF, WORD 0xFFFE (the Unicode marker), the length prefix, then the UTF-16 code units
//   without a terminator.
// The length prefix, for a length n in characters:
//   n < 0xFF                BYTE n
//   n < 0xFFFE              BYTE 0xFF, WORD n
//   n < 0xFFFFFFFF          BYTE 0xFF, WORD 0xFFFF, DWORD n
//   otherwise               BYTE 0xFF, WORD 0xFFFF, DWORD 0xFFFFFFFF, QWORD n
//   (lengths 254, 255, 65534, 65535 start FF FE FF | FE, FF FE FF | FF FF 00,
//   FF FE FF | FF FF FF FE FF 00 00, FF FE FF | FF FF FF FF FF 00 00.)
// A single-byte (narrow) string is the same prefix without the marker: its first BYTE below 0xFF
// is the length, or 0xFF is followed by a WORD length below 0xFFFE, and so on. Loading accepts
// both forms; narrow characters are converted from the ANSI code page. Loading reads the
// characters in pieces, so a damaged length runs into the end of the file (endOfFile) instead
// of allocating its size; a length that no CString can hold (above INT_MAX characters) raises
// generic.
//
// Failures raise CArchiveException (see CArchiveException.h):
//   loading from a storing archive: writeOnly; storing into a loading archive: readOnly;
//   reading an element past the end: endOfFile; a file that cannot be written, or an archive
//   used after Close: generic.
// Read (raw bytes) is the exception to the end rule: it returns fewer bytes at the end.
//
// The archive neither owns nor closes its file. Close flushes a storing archive and detaches the
// file; the destructor of an archive that was not closed flushes a storing one (unless
// bNoFlushOnDelete) and ignores a failure there, so it never throws.
#include <windows.h>

#include <vector>

#include "platform/framework/CArchiveException.h"
#include "platform/framework/CFile.h"
#include "platform/framework/CString.h"

class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

    // bufferSize in bytes (4096 when not positive); an external buffer is not used: the archive
    // keeps its own.
    CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* externalBuffer = nullptr);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (mode_ & load) != 0; }
    BOOL IsStoring() const { return (mode_ & load) == 0; }
    // Loading: TRUE when no read-ahead bytes are left in the buffer.
    BOOL IsBufferEmpty() const { return current_ == filled_; }
    CFile* GetFile() const { return file_; }

    // Up to count bytes; the number read, fewer at the end of the file.
    UINT Read(void* buffer, UINT count);
    // Exactly count bytes, else endOfFile.
    void ReadExact(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);
    // Storing: writes the buffer to the file. Loading: gives the read-ahead bytes back to the file.
    void Flush();
    void Close();
    // Detaches the file without flushing; never throws.
    void Abort();

    // The framework's element count form: WORD below 0xFFFF, else WORD 0xFFFF and DWORD below
    // 0xFFFFFFFF, else also DWORD 0xFFFFFFFF and QWORD.
    void WriteCount(DWORD_PTR count);
    DWORD_PTR ReadCount();

    CArchive& operator<<(BYTE value) { return put(value); }
    CArchive& operator<<(char value) { return put(value); }
    CArchive& operator<<(bool value) { return put(static_cast<BYTE>(value ? 1 : 0)); }
    CArchive& operator<<(WORD value) { return put(value); }
    CArchive& operator<<(short value) { return put(value); }
    CArchive& operator<<(wchar_t value) { return put(value); }
    CArchive& operator<<(DWORD value) { return put(value); }
    CArchive& operator<<(LONG value) { return put(value); }
    CArchive& operator<<(int value) { return put(value); }
    CArchive& operator<<(unsigned int value) { return put(value); }
    CArchive& operator<<(float value) { return put(value); }
    CArchive& operator<<(double value) { return put(value); }
    CArchive& operator<<(LONGLONG value) { return put(value); }
    CArchive& operator<<(ULONGLONG value) { return put(value); }
    CArchive& operator<<(const CString& text);
    CArchive& operator<<(const wchar_t* text); // as a CString; null as the empty string
    CArchive& operator<<(wchar_t* text) { return *this << static_cast<const wchar_t*>(text); }
    // Any other pointer would silently travel as a bool.
    template <class T> CArchive& operator<<(T* pointer) = delete;

    CArchive& operator>>(BYTE& value) { return get(value); }
    CArchive& operator>>(char& value) { return get(value); }
    CArchive& operator>>(bool& value);
    CArchive& operator>>(WORD& value) { return get(value); }
    CArchive& operator>>(short& value) { return get(value); }
    CArchive& operator>>(wchar_t& value) { return get(value); }
    CArchive& operator>>(DWORD& value) { return get(value); }
    CArchive& operator>>(LONG& value) { return get(value); }
    CArchive& operator>>(int& value) { return get(value); }
    CArchive& operator>>(unsigned int& value) { return get(value); }
    CArchive& operator>>(float& value) { return get(value); }
    CArchive& operator>>(double& value) { return get(value); }
    CArchive& operator>>(LONGLONG& value) { return get(value); }
    CArchive& operator>>(ULONGLONG& value) { return get(value); }
    CArchive& operator>>(CString& text);

private:
    template <class T> CArchive& put(const T& value)
    {
        Write(&value, sizeof(T));
        return *this;
    }
    template <class T> CArchive& get(T& value)
    {
        T read;
        ReadExact(&read, sizeof(T));
        value = read;
        return *this;
    }

    [[noreturn]] void raise(int cause) const;
    void requireOpen() const;
    void fillBuffer();
    void writeBuffer();

    CFile* file_;
    UINT mode_;
    std::vector<BYTE> buffer_;
    size_t current_ = 0; // loading: next unread byte; storing: next free byte
    size_t filled_ = 0;  // loading: end of the read-ahead bytes
};

// The length prefix of the CString archive form (see above). unicode: write the marker first.
void AfxWriteStringLength(CArchive& ar, ULONGLONG length, BOOL unicode);
// Reads a length prefix; charSize becomes 2 after the Unicode marker, else 1.
ULONGLONG AfxReadStringLength(CArchive& ar, int& charSize);
