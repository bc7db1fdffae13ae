#include "report/reportEncoding.h"

#include "platform/support/outOfMemoryFails.h"

#include <cstring>
#include <new>

namespace {

struct byteOrderMark {
    BYTE bytes[kMaxByteOrderMarkLength];
    DWORD length;
};

// By encoding code.
const byteOrderMark kMarks[] = {
    {{0, 0, 0, 0}, 0},             // narrow
    {{0x00, 0x00, 0xFE, 0xFF}, 4}, // UTF-32 big-endian
    {{0xFF, 0xFE, 0x00, 0x00}, 4}, // UTF-32 little-endian
    {{0xFE, 0xFF, 0, 0}, 2},       // UTF-16 big-endian
    {{0xFF, 0xFE, 0, 0}, 2},       // UTF-16 little-endian
    {{0xEF, 0xBB, 0xBF, 0}, 3},    // UTF-8
};
const DWORD kEncodingCount = static_cast<DWORD>(sizeof kMarks / sizeof kMarks[0]);

bool startsWith(const BYTE* data, DWORD length, const BYTE* mark, DWORD markLength)
{
    return length >= markLength && std::memcmp(data, mark, markLength) == 0;
}

// Collects the encoded bytes of a text and hands them to the archive in pieces, so that a long
// text costs no allocation.
class encodedOutput {
public:
    explicit encodedOutput(CArchive& ar) : ar_(ar) {}
    ~encodedOutput() = default;
    encodedOutput(const encodedOutput&) = delete;
    encodedOutput& operator=(const encodedOutput&) = delete;

    void put(BYTE byte)
    {
        if (used_ == sizeof buffer_)
            flush();
        buffer_[used_++] = byte;
    }
    void putLittleEndian(DWORD value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            put(static_cast<BYTE>((value >> (8 * i)) & 0xFF));
    }
    void putBigEndian(DWORD value, int bytes)
    {
        for (int i = bytes - 1; i >= 0; --i)
            put(static_cast<BYTE>((value >> (8 * i)) & 0xFF));
    }
    void flush()
    {
        if (used_ != 0)
            ar_.Write(buffer_, used_);
        used_ = 0;
    }

private:
    CArchive& ar_;
    BYTE buffer_[512];
    UINT used_ = 0;
};

bool isHighSurrogate(wchar_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(wchar_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

BOOL getByteOrderMark(DWORD encoding, BYTE* buffer, DWORD* length)
{
    if (encoding >= kEncodingCount) {
        if (length != nullptr)
            *length = 0;
        return FALSE;
    }
    if (buffer == nullptr || length == nullptr)
        return TRUE;
    std::memcpy(buffer, kMarks[encoding].bytes, kMarks[encoding].length);
    *length = kMarks[encoding].length;
    return TRUE;
}

void writeByteOrderMark(CArchive& ar, DWORD encoding)
{
    BYTE mark[kMaxByteOrderMarkLength];
    DWORD length = 0;
    if (!getByteOrderMark(encoding, mark, &length))
        return;
    for (DWORD i = 0; i < length; ++i)
        ar << mark[i];
}

DWORD detectEncoding(const BYTE* data, DWORD length, const BYTE** textStart)
{
    DWORD encoding = reportEncodingNarrow;
    if (data == nullptr) {
        if (textStart != nullptr)
            *textStart = nullptr;
        return encoding;
    }
    if (startsWith(data, length, kMarks[reportEncodingUtf32BigEndian].bytes, 4))
        encoding = reportEncodingUtf32BigEndian;
    else if (startsWith(data, length, kMarks[reportEncodingUtf8].bytes, 3))
        encoding = reportEncodingUtf8;
    else if (startsWith(data, length, kMarks[reportEncodingUtf16BigEndian].bytes, 2))
        encoding = reportEncodingUtf16BigEndian;
    else if (startsWith(data, length, kMarks[reportEncodingUtf16LittleEndian].bytes, 2) && length >= 3 && data[2] != 0)
        encoding = reportEncodingUtf16LittleEndian;
    else if (startsWith(data, length, kMarks[reportEncodingUtf32LittleEndian].bytes, 4))
        encoding = reportEncodingUtf32LittleEndian;
    if (textStart != nullptr)
        *textStart = data + kMarks[encoding].length;
    return encoding;
}

void writeText(CArchive& ar, DWORD encoding, const wchar_t* text)
{
    if (text == nullptr || encoding >= kEncodingCount)
        return;
    encodedOutput out(ar);
    for (const wchar_t* unit = text; *unit != L'\0'; ++unit) {
        DWORD value = static_cast<WORD>(*unit);
        switch (encoding) {
        case reportEncodingNarrow:
        case reportEncodingUtf8:
            out.put(static_cast<BYTE>(value & 0xFF));
            break;
        case reportEncodingUtf16LittleEndian:
            out.putLittleEndian(value, 2);
            break;
        case reportEncodingUtf16BigEndian:
            out.putBigEndian(value, 2);
            break;
        default: // UTF-32: a surrogate pair is one character
            if (isHighSurrogate(unit[0]) && isLowSurrogate(unit[1])) {
                value = 0x10000 + ((value - 0xD800) << 10) + (static_cast<WORD>(unit[1]) - 0xDC00);
                ++unit;
            }
            if (encoding == reportEncodingUtf32LittleEndian)
                out.putLittleEndian(value, 4);
            else
                out.putBigEndian(value, 4);
            break;
        }
    }
    out.flush();
}

void readRemainingText(CArchive& ar, CString& text)
{
    text.Empty();
    BYTE piece[512];
    outOfMemoryFails(false, [&] {
        for (;;) {
            const UINT read = ar.Read(piece, sizeof piece);
            if (read == 0)
                break;
            for (UINT i = 0; i < read; ++i)
                text += static_cast<wchar_t>(piece[i]);
        }
        return true;
    });
}
