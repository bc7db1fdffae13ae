#include "platform/CString.h"

#include <cwchar>

namespace {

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

} // namespace

CString::CString(const wchar_t* text, int length)
{
    if (text && length > 0)
        text_.assign(text, static_cast<size_t>(length));
}

CString::CString(const char* text) : text_(fromAnsi(text)) {}

CString& CString::operator=(const char* text)
{
    text_ = fromAnsi(text);
    return *this;
}

int CString::Compare(const wchar_t* text) const
{
    const int result = wcscmp(text_.c_str(), text ? text : L"");
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

int CString::CompareNoCase(const wchar_t* text) const
{
    switch (CompareStringOrdinal(text_.c_str(), -1, text ? text : L"", -1, TRUE)) {
    case CSTR_LESS_THAN:
        return -1;
    case CSTR_GREATER_THAN:
        return 1;
    default:
        return 0;
    }
}

int CString::Find(const wchar_t* text, int start) const
{
    if (!text || start < 0 || start > GetLength())
        return -1;
    const size_t at = text_.find(text, static_cast<size_t>(start));
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::Find(wchar_t ch, int start) const
{
    if (start < 0 || start >= GetLength())
        return -1;
    const size_t at = text_.find(ch, static_cast<size_t>(start));
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(wchar_t ch) const
{
    const size_t at = text_.rfind(ch);
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

CString CString::Left(int count) const
{
    return count <= 0 ? CString() : CString(text_.substr(0, static_cast<size_t>(count)).c_str());
}

CString CString::Right(int count) const
{
    if (count <= 0)
        return CString();
    if (count >= GetLength())
        return *this;
    return CString(text_.substr(text_.size() - static_cast<size_t>(count)).c_str());
}

CString CString::Mid(int first) const
{
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const
{
    if (first < 0)
        first = 0;
    if (count <= 0 || first >= GetLength())
        return CString();
    CString result;
    result.text_ = text_.substr(static_cast<size_t>(first), static_cast<size_t>(count));
    return result;
}

CString& CString::MakeLower()
{
    if (!text_.empty())
        CharLowerBuffW(&text_[0], static_cast<DWORD>(text_.size()));
    return *this;
}

CString& CString::MakeUpper()
{
    if (!text_.empty())
        CharUpperBuffW(&text_[0], static_cast<DWORD>(text_.size()));
    return *this;
}

CString& CString::Trim()
{
    TrimRight();
    return TrimLeft();
}

CString& CString::TrimLeft()
{
    size_t first = 0;
    while (first < text_.size() && isWhiteSpace(text_[first]))
        ++first;
    text_.erase(0, first);
    return *this;
}

CString& CString::TrimRight()
{
    size_t end = text_.size();
    while (end > 0 && isWhiteSpace(text_[end - 1]))
        --end;
    text_.resize(end);
    return *this;
}

int CString::Replace(const wchar_t* oldText, const wchar_t* newText)
{
    if (!oldText || !*oldText)
        return 0;
    const std::wstring from(oldText), to(newText ? newText : L"");
    int replaced = 0;
    for (size_t at = text_.find(from); at != std::wstring::npos; at = text_.find(from, at + to.size())) {
        text_.replace(at, from.size(), to);
        ++replaced;
    }
    return replaced;
}

int CString::Delete(int index, int count)
{
    if (index < 0)
        index = 0;
    if (count > 0 && index < GetLength())
        text_.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    return GetLength();
}

int CString::Insert(int index, const wchar_t* text)
{
    if (index < 0)
        index = 0;
    if (index > GetLength())
        index = GetLength();
    if (text)
        text_.insert(static_cast<size_t>(index), std::wstring(text));
    return GetLength();
}

void CString::Format(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::FormatV(const wchar_t* format, va_list args)
{
    text_.clear();
    if (!format)
        return;
    va_list counting;
    va_copy(counting, args);
    const int chars = _vscwprintf(format, counting);
    va_end(counting);
    if (chars <= 0)
        return;
    std::wstring result(static_cast<size_t>(chars) + 1, L'\0');
    _vsnwprintf(&result[0], result.size(), format, args);
    result.resize(static_cast<size_t>(chars));
    text_.swap(result);
}

wchar_t* CString::GetBuffer(int minChars)
{
    if (minChars > GetLength())
        text_.resize(static_cast<size_t>(minChars), L'\0');
    return &text_[0];
}

wchar_t* CString::GetBufferSetLength(int length)
{
    text_.resize(length > 0 ? static_cast<size_t>(length) : 0, L'\0');
    return &text_[0];
}

void CString::ReleaseBuffer(int newLength)
{
    if (newLength < 0)
        text_.resize(wcslen(text_.c_str()));
    else if (static_cast<size_t>(newLength) <= text_.size())
        text_.resize(static_cast<size_t>(newLength));
}
