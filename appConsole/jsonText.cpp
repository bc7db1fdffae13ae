#include "appConsole/jsonText.h"

namespace {

bool isHighSurrogate(wchar_t ch)
{
    return ch >= 0xD800 && ch <= 0xDBFF;
}
bool isLowSurrogate(wchar_t ch)
{
    return ch >= 0xDC00 && ch <= 0xDFFF;
}

void appendUnicodeEscape(std::wstring& out, wchar_t ch)
{
    static const wchar_t kHex[] = L"0123456789abcdef";
    const unsigned code = static_cast<unsigned>(ch);
    out += L"\\u";
    out += kHex[(code >> 12) & 0xF];
    out += kHex[(code >> 8) & 0xF];
    out += kHex[(code >> 4) & 0xF];
    out += kHex[code & 0xF];
}

} // namespace

void appendJsonString(std::wstring& out, const wchar_t* text, size_t length)
{
    out += L'"';
    for (size_t i = 0; i < length; ++i) {
        const wchar_t ch = text[i];
        switch (ch) {
        case L'"':
            out += L"\\\"";
            continue;
        case L'\\':
            out += L"\\\\";
            continue;
        case L'\b':
            out += L"\\b";
            continue;
        case L'\f':
            out += L"\\f";
            continue;
        case L'\n':
            out += L"\\n";
            continue;
        case L'\r':
            out += L"\\r";
            continue;
        case L'\t':
            out += L"\\t";
            continue;
        default:
            break;
        }
        if (ch < 0x20) {
            appendUnicodeEscape(out, ch);
        } else if (isHighSurrogate(ch) && i + 1 < length && isLowSurrogate(text[i + 1])) {
            out += ch;
            out += text[++i];
        } else if (isHighSurrogate(ch) || isLowSurrogate(ch)) {
            appendUnicodeEscape(out, ch);
        } else {
            out += ch;
        }
    }
    out += L'"';
}

void appendJsonString(std::wstring& out, const std::wstring& text)
{
    appendJsonString(out, text.c_str(), text.size());
}
