#include "platform/support/wideText.h"

#include "platform/support/libraryFunction.h"

#include <windows.h>

#include <cwchar>
#include <cwctype>

namespace wideText {

std::wstring fromAnsi(const char* text)
{
    std::wstring result;
    if (!text || !*text)
        return result;
    const int chars = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (chars <= 1)
        return result;
    result.resize(static_cast<size_t>(chars));
    MultiByteToWideChar(CP_ACP, 0, text, -1, &result[0], chars);
    result.resize(static_cast<size_t>(chars - 1));
    return result;
}

bool isWhiteSpace(wchar_t ch)
{
    return ch == L' ' || ch == L'\t' || ch == L'\r' || ch == L'\n' || ch == L'\v' || ch == L'\f';
}

namespace {

std::wstring lowered(std::wstring text)
{
    makeLower(text);
    return text;
}

int position(size_t at)
{
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

} // namespace

int compare(const std::wstring& text, const wchar_t* other)
{
    const int result = wcscmp(text.c_str(), other ? other : L"");
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

int compareNoCase(const std::wstring& text, const wchar_t* other)
{
    const wchar_t* with = other ? other : L"";
    switch (CompareStringOrdinal(text.c_str(), -1, with, -1, TRUE)) {
    case CSTR_LESS_THAN:
        return -1;
    case CSTR_GREATER_THAN:
        return 1;
    case CSTR_EQUAL:
        return 0;
    default:
        return compare(lowered(text), lowered(with).c_str());
    }
}

int find(const std::wstring& text, const wchar_t* what, int start)
{
    if (!what || start < 0 || start > static_cast<int>(text.size()))
        return -1;
    return position(text.find(what, static_cast<size_t>(start)));
}

int find(const std::wstring& text, wchar_t what, int start)
{
    if (start < 0 || start >= static_cast<int>(text.size()))
        return -1;
    return position(text.find(what, static_cast<size_t>(start)));
}

int findNoCase(const std::wstring& text, const wchar_t* what, int start)
{
    if (!what || start < 0 || start > static_cast<int>(text.size()))
        return -1;
    return position(lowered(text).find(lowered(what), static_cast<size_t>(start)));
}

int reverseFind(const std::wstring& text, wchar_t what)
{
    return position(text.rfind(what));
}

std::wstring left(const std::wstring& text, int count)
{
    return count <= 0 ? std::wstring() : text.substr(0, static_cast<size_t>(count));
}

std::wstring right(const std::wstring& text, int count)
{
    if (count <= 0)
        return std::wstring();
    if (static_cast<size_t>(count) >= text.size())
        return text;
    return text.substr(text.size() - static_cast<size_t>(count));
}

std::wstring mid(const std::wstring& text, int first, int count)
{
    if (first < 0)
        first = 0;
    if (count <= 0 || first >= static_cast<int>(text.size()))
        return std::wstring();
    return text.substr(static_cast<size_t>(first), static_cast<size_t>(count));
}

int insert(std::wstring& text, int index, const wchar_t* what)
{
    if (index < 0)
        index = 0;
    if (index > static_cast<int>(text.size()))
        index = static_cast<int>(text.size());
    if (what)
        text.insert(static_cast<size_t>(index), std::wstring(what));
    return static_cast<int>(text.size());
}

int erase(std::wstring& text, int index, int count)
{
    if (index < 0)
        index = 0;
    if (count > 0 && index < static_cast<int>(text.size()))
        text.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    return static_cast<int>(text.size());
}

int remove(std::wstring& text, wchar_t what)
{
    const size_t before = text.size();
    std::wstring kept;
    kept.reserve(before);
    for (wchar_t c : text)
        if (c != what)
            kept += c;
    text.swap(kept);
    return static_cast<int>(before - text.size());
}

int replace(std::wstring& text, const wchar_t* from, const wchar_t* to)
{
    if (!from || !*from)
        return 0;
    const std::wstring oldText(from);
    const std::wstring newText(to ? to : L"");
    int replaced = 0;
    std::wstring result;
    size_t at = 0;
    for (size_t next = text.find(oldText); next != std::wstring::npos; next = text.find(oldText, at)) {
        result.append(text, at, next - at);
        result += newText;
        at = next + oldText.size();
        ++replaced;
    }
    if (replaced) {
        result.append(text, at, std::wstring::npos);
        text.swap(result);
    }
    return replaced;
}

int replace(std::wstring& text, wchar_t from, wchar_t to)
{
    int replaced = 0;
    for (wchar_t& c : text) {
        if (c == from) {
            c = to;
            ++replaced;
        }
    }
    return replaced;
}

namespace {

using changeCaseFunction = DWORD(WINAPI*)(LPWSTR, DWORD);

// The system's case rules are user32's (CharLowerBuffW, CharUpperBuffW), looked up when text
// is first changed: a start that changes none does not load user32. Without user32 (never on
// Windows) the C runtime's rules stand in.
void changeCase(wchar_t* text, size_t length, bool lower)
{
    static const auto charLowerBuff = findSystemLibraryFunction<changeCaseFunction>(L"user32.dll", "CharLowerBuffW");
    static const auto charUpperBuff = findSystemLibraryFunction<changeCaseFunction>(L"user32.dll", "CharUpperBuffW");
    const changeCaseFunction change = lower ? charLowerBuff : charUpperBuff;
    if (change != nullptr) {
        change(text, static_cast<DWORD>(length));
        return;
    }
    for (size_t i = 0; i < length; ++i)
        text[i] = static_cast<wchar_t>(lower ? towlower(text[i]) : towupper(text[i]));
}

} // namespace

void makeLower(wchar_t* text, size_t length)
{
    if (text != nullptr && length > 0)
        changeCase(text, length, true);
}

void makeLower(std::wstring& text)
{
    if (!text.empty())
        changeCase(&text[0], text.size(), true);
}

void makeUpper(std::wstring& text)
{
    if (!text.empty())
        changeCase(&text[0], text.size(), false);
}

void trimLeft(std::wstring& text)
{
    size_t first = 0;
    while (first < text.size() && isWhiteSpace(text[first]))
        ++first;
    text.erase(0, first);
}

void trimRight(std::wstring& text)
{
    size_t end = text.size();
    while (end > 0 && isWhiteSpace(text[end - 1]))
        --end;
    text.resize(end);
}

void removeWhiteSpace(std::wstring& text)
{
    std::wstring kept;
    kept.reserve(text.size());
    for (wchar_t c : text)
        if (!isWhiteSpace(c))
            kept += c;
    text.swap(kept);
}

std::wstring formatV(const wchar_t* format, va_list args)
{
    if (!format)
        return std::wstring();
    va_list counting;
    va_copy(counting, args);
    const int chars = _vscwprintf(format, counting);
    va_end(counting);
    if (chars <= 0)
        return std::wstring();
    std::wstring result(static_cast<size_t>(chars) + 1, L'\0');
    _vsnwprintf(&result[0], result.size(), format, args);
    result.resize(static_cast<size_t>(chars));
    return result;
}

void releaseBuffer(std::wstring& text, int newLength)
{
    if (newLength < 0)
        text.resize(wcslen(text.c_str()));
    else if (static_cast<size_t>(newLength) <= text.size())
        text.resize(static_cast<size_t>(newLength));
}

} // namespace wideText
