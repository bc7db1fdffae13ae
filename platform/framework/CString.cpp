#include "platform/framework/CString.h"

#include "platform/support/wideText.h"

namespace {

CString fromText(const std::wstring& text)
{
    return CString(text.c_str(), static_cast<int>(text.size()));
}

} // namespace

CString::CString(const wchar_t* text, int length)
{
    if (text && length > 0)
        text_.assign(text, static_cast<size_t>(length));
}

CString::CString(const char* text) : text_(wideText::fromAnsi(text)) {}

CString& CString::operator=(const char* text)
{
    text_ = wideText::fromAnsi(text);
    return *this;
}

int CString::Compare(const wchar_t* text) const
{
    return wideText::compare(text_, text);
}

int CString::CompareNoCase(const wchar_t* text) const
{
    return wideText::compareNoCase(text_, text);
}

int CString::Find(const wchar_t* text, int start) const
{
    return wideText::find(text_, text, start);
}

int CString::Find(wchar_t ch, int start) const
{
    return wideText::find(text_, ch, start);
}

int CString::ReverseFind(wchar_t ch) const
{
    return wideText::reverseFind(text_, ch);
}

CString CString::Left(int count) const
{
    return fromText(wideText::left(text_, count));
}

CString CString::Right(int count) const
{
    return fromText(wideText::right(text_, count));
}

CString CString::Mid(int first) const
{
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const
{
    return fromText(wideText::mid(text_, first, count));
}

CString& CString::MakeLower()
{
    wideText::makeLower(text_);
    return *this;
}

CString& CString::MakeUpper()
{
    wideText::makeUpper(text_);
    return *this;
}

CString& CString::Trim()
{
    wideText::trimRight(text_);
    wideText::trimLeft(text_);
    return *this;
}

CString& CString::TrimLeft()
{
    wideText::trimLeft(text_);
    return *this;
}

CString& CString::TrimRight()
{
    wideText::trimRight(text_);
    return *this;
}

int CString::Replace(const wchar_t* oldText, const wchar_t* newText)
{
    return wideText::replace(text_, oldText, newText);
}

int CString::Delete(int index, int count)
{
    return wideText::erase(text_, index, count);
}

int CString::Insert(int index, const wchar_t* text)
{
    return wideText::insert(text_, index, text);
}

// NOLINTNEXTLINE(cert-dcl50-cpp): the framework's printf-style interface, as its callers use it
void CString::Format(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::FormatV(const wchar_t* format, va_list args)
{
    text_ = wideText::formatV(format, args);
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
    wideText::releaseBuffer(text_, newLength);
}
