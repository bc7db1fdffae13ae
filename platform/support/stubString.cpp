#include "platform/support/stubString.h"

#include "platform/support/stubHeap.h"
#include "platform/support/wideText.h"

#include <new>

namespace {

stubString fromText(std::wstring text)
{
    stubString result;
    result.assign(std::move(text));
    return result;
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

stubString::stubString(const char* text) : text_(wideText::fromAnsi(text)) {}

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
    text_ = wideText::fromAnsi(text);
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
    text_ += wideText::fromAnsi(narrow);
    return *this;
}

void stubString::assign(std::wstring text)
{
    text_.swap(text);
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
    return wideText::compare(text_, text);
}

int stubString::CompareNoCase(const wchar_t* text) const
{
    return wideText::compareNoCase(text_, text);
}

int stubString::Find(const wchar_t* text, int start) const
{
    return wideText::find(text_, text, start);
}

int stubString::Find(wchar_t ch, int start) const
{
    return wideText::find(text_, ch, start);
}

int stubString::FindNoCase(const wchar_t* text, int start) const
{
    return wideText::findNoCase(text_, text, start);
}

int stubString::ReverseFind(wchar_t ch) const
{
    return wideText::reverseFind(text_, ch);
}

stubString stubString::Left(int count) const
{
    return fromText(wideText::left(text_, count));
}

stubString stubString::Right(int count) const
{
    return fromText(wideText::right(text_, count));
}

stubString stubString::Mid(int first) const
{
    return Mid(first, GetLength());
}

stubString stubString::Mid(int first, int count) const
{
    return fromText(wideText::mid(text_, first, count));
}

int stubString::Insert(int index, const wchar_t* text)
{
    return wideText::insert(text_, index, text);
}

int stubString::Insert(int index, wchar_t ch)
{
    const wchar_t text[2] = {ch, 0};
    return Insert(index, text);
}

int stubString::Delete(int index, int count)
{
    return wideText::erase(text_, index, count);
}

int stubString::Remove(wchar_t ch)
{
    return wideText::remove(text_, ch);
}

int stubString::Replace(const wchar_t* oldText, const wchar_t* newText)
{
    return wideText::replace(text_, oldText, newText);
}

int stubString::Replace(wchar_t oldCh, wchar_t newCh)
{
    return wideText::replace(text_, oldCh, newCh);
}

stubString& stubString::MakeLower()
{
    wideText::makeLower(text_);
    return *this;
}

stubString& stubString::MakeUpper()
{
    wideText::makeUpper(text_);
    return *this;
}

stubString& stubString::Trim()
{
    wideText::trimRight(text_);
    wideText::trimLeft(text_);
    return *this;
}

stubString& stubString::TrimLeft()
{
    wideText::trimLeft(text_);
    return *this;
}

stubString& stubString::TrimRight()
{
    wideText::trimRight(text_);
    return *this;
}

// NOLINTNEXTLINE(cert-dcl50-cpp): the support library's printf-style interface, as its callers use it
void stubString::Format(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void stubString::FormatV(const wchar_t* format, va_list args)
{
    text_ = wideText::formatV(format, args);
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
    wideText::removeWhiteSpace(text_);
}

wchar_t* stubString::GetBuffer(int minChars)
{
    if (minChars > GetLength())
        text_.resize(static_cast<size_t>(minChars), L'\0');
    return &text_[0];
}

void stubString::ReleaseBuffer(int newLength)
{
    wideText::releaseBuffer(text_, newLength);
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
