#pragma once
// CString: the framework's UTF-16 string (our own small version of the framework class).
// Same conventions as stubString: the conversion to `const wchar_t*` is always
// NUL-terminated; Format uses the Windows wide-format conventions (%s wide, %S narrow);
// indices and lengths are in UTF-16 code units; Find gives -1 when absent.
#include <windows.h>

#include <cstdarg>
#include <string>

class CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(const wchar_t* text) : text_(text ? text : L"") {}
    CString(const wchar_t* text, int length);
    CString(const char* text); // from the ANSI code page
    explicit CString(wchar_t ch, int repeat = 1) : text_(repeat > 0 ? static_cast<size_t>(repeat) : 0, ch) {}

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const wchar_t* text)
    {
        text_ = text ? text : L"";
        return *this;
    }
    CString& operator=(const char* text);

    CString& operator+=(const CString& other)
    {
        text_ += other.text_;
        return *this;
    }
    CString& operator+=(const wchar_t* text)
    {
        if (text)
            text_ += std::wstring(text);
        return *this;
    }
    CString& operator+=(wchar_t ch)
    {
        text_ += ch;
        return *this;
    }

    operator const wchar_t*() const { return text_.c_str(); }
    const wchar_t* GetString() const { return text_.c_str(); }
    const std::wstring& str() const { return text_; }

    int GetLength() const { return static_cast<int>(text_.size()); }
    bool IsEmpty() const { return text_.empty(); }
    void Empty() { text_.clear(); }
    wchar_t GetAt(int index) const
    {
        return index >= 0 && index < GetLength() ? text_[static_cast<size_t>(index)] : L'\0';
    }
    void SetAt(int index, wchar_t ch)
    {
        if (index >= 0 && index < GetLength())
            text_[static_cast<size_t>(index)] = ch;
    }

    int Compare(const wchar_t* text) const;
    int CompareNoCase(const wchar_t* text) const;
    int Find(const wchar_t* text, int start = 0) const;
    int Find(wchar_t ch, int start = 0) const;
    int ReverseFind(wchar_t ch) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString& MakeLower();
    CString& MakeUpper();
    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();
    int Replace(const wchar_t* oldText, const wchar_t* newText);
    int Delete(int index, int count = 1);
    int Insert(int index, const wchar_t* text);

    void Format(const wchar_t* format, ...);
    void FormatV(const wchar_t* format, va_list args);

    // Writable access to at least `minChars` characters plus a NUL; ReleaseBuffer(-1) takes
    // the length up to the first NUL.
    wchar_t* GetBuffer(int minChars);
    wchar_t* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

    friend CString operator+(const CString& a, const CString& b)
    {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(const CString& a, const wchar_t* b)
    {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(const wchar_t* a, const CString& b)
    {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(const CString& a, wchar_t b)
    {
        CString r(a);
        r += b;
        return r;
    }
    friend bool operator==(const CString& a, const CString& b) { return a.text_ == b.text_; }
    friend bool operator==(const CString& a, const wchar_t* b) { return a.Compare(b) == 0; }
    friend bool operator==(const wchar_t* a, const CString& b) { return b.Compare(a) == 0; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, const wchar_t* b) { return !(a == b); }
    friend bool operator!=(const wchar_t* a, const CString& b) { return !(a == b); }
    friend bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }

private:
    std::wstring text_;
};
