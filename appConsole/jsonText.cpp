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

// The two characters that must be escaped and the control characters with a short escape.
const wchar_t* shortEscape(wchar_t ch)
{
    static const struct {
        wchar_t ch;
        const wchar_t* escape;
    } kEscapes[] = {
        {L'"', L"\\\""}, {L'\\', L"\\\\"}, {L'\b', L"\\b"}, {L'\f', L"\\f"},
        {L'\n', L"\\n"}, {L'\r', L"\\r"},  {L'\t', L"\\t"},
    };
    for (const auto& entry : kEscapes) {
        if (entry.ch == ch)
            return entry.escape;
    }
    return nullptr;
}

} // namespace

void appendJsonString(std::wstring& out, const wchar_t* text, size_t length)
{
    out += L'"';
    for (size_t i = 0; i < length; ++i) {
        const wchar_t ch = text[i];
        if (const wchar_t* escape = shortEscape(ch)) {
            out += escape;
        } else if (isHighSurrogate(ch) && i + 1 < length && isLowSurrogate(text[i + 1])) {
            out += ch;
            out += text[++i];
        } else if (ch < 0x20 || isHighSurrogate(ch) || isLowSurrogate(ch)) { // a control or a lone half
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
