#include "platform/stubString.h"

#include "platform/stubHeap.h"

#include <cstdarg>
#include <cwchar>
#include <new>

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

std::wstring lowered(std::wstring text)
{
    if (!text.empty())
        CharLowerBuffW(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

} // namespace

stubString::stubString(const wchar_t* text) : text_(text ? text : L"") {}

stubString::stubString(const wchar_t* text, int length)
{
    if (text && length > 0) {
        size_t n = 0;
        while (n < static_cast<size_t>(length) && text[n])
            ++n;
        text_.assign(text, n);
    }
}

stubString::stubString(const char* text) : text_(fromAnsi(text)) {}

stubString::stubString(wchar_t ch, int repeat) : text_(repeat > 0 ? static_cast<size_t>(repeat) : 0, ch) {}

void* stubString::operator new(std::size_t bytes)
{
    void* block = twlHeapAlloc(0, bytes ? bytes : 1);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void stubString::operator delete(void* block) noexcept
{
    twlHeapFree(0, block);
}

stubString& stubString::operator=(const wchar_t* text)
{
    text_ = text ? text : L"";
    return *this;
}

stubString& stubString::operator=(const char* text)
{
    text_ = fromAnsi(text);
    return *this;
}

stubString& stubString::operator+=(const stubString& other)
{
    text_ += other.text_;
    return *this;
}

stubString& stubString::operator+=(const wchar_t* text)
{
    if (text)
        text_ += std::wstring(text);
    return *this;
}

stubString& stubString::operator+=(wchar_t ch)
{
    text_ += ch;
    return *this;
}

stubString& stubString::operator+=(char ch)
{
    const char narrow[2] = {ch, 0};
    text_ += fromAnsi(narrow);
    return *this;
}

wchar_t stubString::GetAt(int index) const
{
    return index >= 0 && index < GetLength() ? text_[static_cast<size_t>(index)] : L'\0';
}

void stubString::SetAt(int index, wchar_t ch)
{
    if (index >= 0 && index < GetLength())
        text_[static_cast<size_t>(index)] = ch;
}

int stubString::Compare(const wchar_t* text) const
{
    const int result = wcscmp(text_.c_str(), text ? text : L"");
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

int stubString::CompareNoCase(const wchar_t* text) const
{
    const wchar_t* other = text ? text : L"";
    switch (CompareStringOrdinal(text_.c_str(), -1, other, -1, TRUE)) {
    case CSTR_LESS_THAN:
        return -1;
    case CSTR_GREATER_THAN:
        return 1;
    case CSTR_EQUAL:
        return 0;
    default:
        return lowered(text_).compare(lowered(other));
    }
}

int stubString::Find(const wchar_t* text, int start) const
{
    if (!text || start < 0 || start > GetLength())
        return -1;
    const size_t at = text_.find(text, static_cast<size_t>(start));
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int stubString::Find(wchar_t ch, int start) const
{
    if (start < 0 || start >= GetLength())
        return -1;
    const size_t at = text_.find(ch, static_cast<size_t>(start));
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int stubString::FindNoCase(const wchar_t* text, int start) const
{
    if (!text || start < 0 || start > GetLength())
        return -1;
    const size_t at = lowered(text_).find(lowered(text), static_cast<size_t>(start));
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int stubString::ReverseFind(wchar_t ch) const
{
    const size_t at = text_.rfind(ch);
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

stubString stubString::Left(int count) const
{
    if (count <= 0)
        return stubString();
    return stubString(text_.substr(0, static_cast<size_t>(count)).c_str());
}

stubString stubString::Right(int count) const
{
    if (count <= 0)
        return stubString();
    if (count >= GetLength())
        return *this;
    return stubString(text_.substr(text_.size() - static_cast<size_t>(count)).c_str());
}

stubString stubString::Mid(int first) const
{
    return Mid(first, GetLength());
}

stubString stubString::Mid(int first, int count) const
{
    if (first < 0)
        first = 0;
    if (count <= 0 || first >= GetLength())
        return stubString();
    stubString result;
    result.text_ = text_.substr(static_cast<size_t>(first), static_cast<size_t>(count));
    return result;
}

int stubString::Insert(int index, const wchar_t* text)
{
    if (index < 0)
        index = 0;
    if (index > GetLength())
        index = GetLength();
    if (text)
        text_.insert(static_cast<size_t>(index), std::wstring(text));
    return GetLength();
}

int stubString::Insert(int index, wchar_t ch)
{
    const wchar_t text[2] = {ch, 0};
    return Insert(index, text);
}

int stubString::Delete(int index, int count)
{
    if (index < 0)
        index = 0;
    if (count > 0 && index < GetLength())
        text_.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    return GetLength();
}

int stubString::Remove(wchar_t ch)
{
    const size_t before = text_.size();
    std::wstring kept;
    kept.reserve(before);
    for (wchar_t c : text_)
        if (c != ch)
            kept += c;
    text_.swap(kept);
    return static_cast<int>(before - text_.size());
}

int stubString::Replace(const wchar_t* oldText, const wchar_t* newText)
{
    if (!oldText || !*oldText)
        return 0;
    const std::wstring from(oldText);
    const std::wstring to(newText ? newText : L"");
    int replaced = 0;
    std::wstring result;
    size_t at = 0;
    for (;;) {
        const size_t next = text_.find(from, at);
        if (next == std::wstring::npos)
            break;
        result.append(text_, at, next - at);
        result += to;
        at = next + from.size();
        ++replaced;
    }
    if (replaced) {
        result.append(text_, at, std::wstring::npos);
        text_.swap(result);
    }
    return replaced;
}

int stubString::Replace(wchar_t oldCh, wchar_t newCh)
{
    int replaced = 0;
    for (wchar_t& c : text_) {
        if (c == oldCh) {
            c = newCh;
            ++replaced;
        }
    }
    return replaced;
}

stubString& stubString::MakeLower()
{
    if (!text_.empty())
        CharLowerBuffW(&text_[0], static_cast<DWORD>(text_.size()));
    return *this;
}

stubString& stubString::MakeUpper()
{
    if (!text_.empty())
        CharUpperBuffW(&text_[0], static_cast<DWORD>(text_.size()));
    return *this;
}

stubString& stubString::Trim()
{
    TrimRight();
    return TrimLeft();
}

stubString& stubString::TrimLeft()
{
    size_t first = 0;
    while (first < text_.size() && isWhiteSpace(text_[first]))
        ++first;
    text_.erase(0, first);
    return *this;
}

stubString& stubString::TrimRight()
{
    size_t end = text_.size();
    while (end > 0 && isWhiteSpace(text_[end - 1]))
        --end;
    text_.resize(end);
    return *this;
}

void stubString::Format(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void stubString::FormatV(const wchar_t* format, va_list args)
{
    if (!format) {
        text_.clear();
        return;
    }
    va_list counting;
    va_copy(counting, args);
    const int chars = _vscwprintf(format, counting);
    va_end(counting);
    if (chars <= 0) {
        text_.clear();
        return;
    }
    std::wstring result(static_cast<size_t>(chars) + 1, L'\0');
    _vsnwprintf(&result[0], result.size(), format, args);
    result.resize(static_cast<size_t>(chars));
    text_.swap(result);
}

void stubString::assignAndConcatenate(const wchar_t* a, const wchar_t* b, const wchar_t* c)
{
    std::wstring result(a ? a : L"");
    result += b ? b : L"";
    result += c ? c : L"";
    text_.swap(result);
}

bool stubString::hasQuotes() const
{
    return text_.size() >= 2 && text_.front() == L'"' && text_.back() == L'"';
}

void stubString::removeQuotes()
{
    if (hasQuotes())
        text_ = text_.substr(1, text_.size() - 2);
}

void stubString::removeWhiteSpaceAndNewLines()
{
    std::wstring kept;
    kept.reserve(text_.size());
    for (wchar_t c : text_)
        if (!isWhiteSpace(c))
            kept += c;
    text_.swap(kept);
}

wchar_t* stubString::GetBuffer(int minChars)
{
    if (minChars > GetLength())
        text_.resize(static_cast<size_t>(minChars), L'\0');
    return &text_[0];
}

void stubString::ReleaseBuffer(int newLength)
{
    if (newLength < 0) {
        text_.resize(wcslen(text_.c_str()));
    } else if (static_cast<size_t>(newLength) <= text_.size()) {
        text_.resize(static_cast<size_t>(newLength));
    }
}

stubString operator+(const stubString& a, const stubString& b)
{
    stubString result(a);
    result += b;
    return result;
}

stubString operator+(const stubString& a, const wchar_t* b)
{
    stubString result(a);
    result += b;
    return result;
}

stubString operator+(const wchar_t* a, const stubString& b)
{
    stubString result(a);
    result += b;
    return result;
}

stubString operator+(const stubString& a, wchar_t b)
{
    stubString result(a);
    result += b;
    return result;
}
