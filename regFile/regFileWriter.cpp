#include "regFile/regFileWriter.h"

#include "platform/support/byteCursor.h"

const wchar_t kRegFileHeader[] = L"Windows Registry Editor Version 5.00";

namespace {

const wchar_t kLineEnd[] = L"\r\n";
// A wrapped hex line holds at most this many characters before its backslash.
const size_t kHexLineWidth = 79;

bool holdsLineBreak(const std::wstring& text)
{
    return text.find_first_of(L"\r\n") != std::wstring::npos;
}

void appendQuoted(const std::wstring& text, std::wstring& out)
{
    out += L'"';
    for (wchar_t c : text) {
        if (c == L'\\' || c == L'"')
            out += L'\\';
        out += c;
    }
    out += L'"';
}

// The text of a REG_SZ whose bytes are exactly that text and one NUL, with no line break.
bool plainString(const regFileValue& value, std::wstring& text)
{
    const std::string& bytes = value.bytes;
    if (value.type != REG_SZ || bytes.size() < sizeof(wchar_t) || bytes.size() % sizeof(wchar_t) != 0)
        return false;
    const size_t length = bytes.size() / sizeof(wchar_t) - 1;
    byteCursor characters(bytes.data(), bytes.size());
    if (characters.wordAt(length * sizeof(wchar_t)) != 0)
        return false;
    std::wstring result(length, L'\0');
    for (size_t i = 0; i < length; ++i) {
        result[i] = static_cast<wchar_t>(characters.readWord());
        if (result[i] == L'\0')
            return false;
    }
    if (holdsLineBreak(result))
        return false;
    text.swap(result);
    return true;
}

void appendHexDigits(unsigned long value, int minimumDigits, std::wstring& out)
{
    static const wchar_t kDigits[] = L"0123456789abcdef";
    wchar_t digits[8];
    int count = 0;
    do {
        digits[count++] = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0 && count < 8);
    while (count < minimumDigits)
        digits[count++] = L'0';
    while (count > 0)
        out += digits[--count];
}

void appendHexBytes(const std::string& bytes, size_t lineStart, std::wstring& out)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0 && out.size() - lineStart + 3 > kHexLineWidth) {
            out += L'\\';
            out += kLineEnd;
            lineStart = out.size();
            out += L"  ";
        }
        appendHexDigits(static_cast<unsigned char>(bytes[i]), 2, out);
        if (i + 1 < bytes.size())
            out += L',';
    }
}

} // namespace

BOOL regFileWriter::appendValue(const regFileValue& value, std::wstring& text)
{
    if (holdsLineBreak(value.name))
        return FALSE;
    const size_t lineStart = text.size();
    if (value.name.empty())
        text += L'@';
    else
        appendQuoted(value.name, text);
    text += L'=';
    std::wstring plain;
    if (value.remove) {
        text += L'-';
    } else if (plainString(value, plain)) {
        appendQuoted(plain, text);
    } else if (value.type == REG_DWORD && value.bytes.size() == sizeof(DWORD)) {
        const unsigned long number = byteCursor(value.bytes.data(), value.bytes.size()).readDword();
        text += L"dword:";
        appendHexDigits(number, 8, text);
    } else {
        if (value.type == REG_BINARY) {
            text += L"hex:";
        } else {
            text += L"hex(";
            appendHexDigits(value.type, 1, text);
            text += L"):";
        }
        appendHexBytes(value.bytes, lineStart, text);
    }
    text += kLineEnd;
    return TRUE;
}

BOOL regFileWriter::format(const regFileKeys& keys, std::wstring& text, std::wstring& error)
{
    std::wstring result(kRegFileHeader);
    result += kLineEnd;
    result += kLineEnd;
    for (const regFileKey& key : keys) {
        if (holdsLineBreak(key.path)) {
            error = L"The key name \"" + key.path + L"\" holds a line break, which a .reg file cannot hold.";
            return FALSE;
        }
        result += key.remove ? L"[-" : L"[";
        result += key.path;
        result += L']';
        result += kLineEnd;
        for (const regFileValue& value : key.values) {
            if (!regFileWriter::appendValue(value, result)) {
                error = L"The value name \"" + value.name + L"\" of the key " + key.path +
                        L" holds a line break, which a .reg file cannot hold.";
                return FALSE;
            }
        }
        result += kLineEnd;
    }
    text.swap(result);
    return TRUE;
}

std::string regFileWriter::encode(const std::wstring& text)
{
    std::string bytes;
    bytes.reserve(2 + 2 * text.size());
    bytes += '\xFF';
    bytes += '\xFE';
    for (wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>((c >> 8) & 0xFF);
    }
    return bytes;
}
