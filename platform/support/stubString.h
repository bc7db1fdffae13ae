#pragma once
// stubString: the support library's UTF-16 string value.
//
// - The conversion to `const wchar_t*` always yields a NUL-terminated buffer, also for the
//   empty string, so the result can be handed to Win32 calls directly. The pointer is valid
//   until the string is next changed or destroyed.
// - Narrow text (constructor, assignment, +=) is converted from the ANSI code page.
// - Indices and counts are in UTF-16 code units. Find and its relatives return -1 when absent.
// - Format is printf style with the Windows conventions for wide formats: %s takes wide text,
//   %S narrow text.
#include <windows.h>

#include <cstddef>
#include <string>

class stubString {
public:
    stubString() = default;
    stubString(const stubString& other) = default;
    stubString(stubString&& other) noexcept = default;
    stubString(const wchar_t* text);             // null gives the empty string
    stubString(const wchar_t* text, int length); // at most `length` units of `text`
    stubString(const char* text);                // converted from the ANSI code page
    explicit stubString(wchar_t ch, int repeat = 1);
    ~stubString() = default;

    static void* operator new(std::size_t bytes);
    static void operator delete(void* block) noexcept;
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}

    stubString& operator=(const stubString& other) = default;
    stubString& operator=(stubString&& other) noexcept = default;
    stubString& operator=(const wchar_t* text);
    stubString& operator=(const char* text);

    stubString& operator+=(const stubString& other);
    stubString& operator+=(const wchar_t* text);
    stubString& operator+=(wchar_t ch);
    stubString& operator+=(char ch);

    operator const wchar_t*() const { return text_.c_str(); }
    const wchar_t* c_str() const { return text_.c_str(); }
    const std::wstring& str() const { return text_; }
    // Takes over `text`.
    void assign(std::wstring text);

    int GetLength() const { return static_cast<int>(text_.size()); }
    bool IsEmpty() const { return text_.empty(); }
    void Empty() { text_.clear(); }
    wchar_t GetAt(int index) const;    // 0 outside the string
    void SetAt(int index, wchar_t ch); // ignored outside the string
    wchar_t operator[](int index) const { return GetAt(index); }

    int Compare(const wchar_t* text) const;       // <0, 0, >0; case-sensitive
    int CompareNoCase(const wchar_t* text) const; // 0 when equal ignoring case

    int Find(const wchar_t* text, int start = 0) const;
    int Find(wchar_t ch, int start = 0) const;
    int FindNoCase(const wchar_t* text, int start = 0) const;
    int ReverseFind(wchar_t ch) const;

    stubString Left(int count) const;
    stubString Right(int count) const;
    stubString Mid(int first) const;
    stubString Mid(int first, int count) const;

    int Insert(int index, const wchar_t* text); // returns the new length
    int Insert(int index, wchar_t ch);
    int Delete(int index, int count = 1);                        // returns the new length
    int Remove(wchar_t ch);                                      // returns the number removed
    int Replace(const wchar_t* oldText, const wchar_t* newText); // returns the number replaced
    int Replace(wchar_t oldCh, wchar_t newCh);

    stubString& MakeLower();
    stubString& MakeUpper();
    stubString& Trim(); // white space at both ends
    stubString& TrimLeft();
    stubString& TrimRight();

    void Format(const wchar_t* format, ...);
    void FormatV(const wchar_t* format, va_list args);

    // The string becomes a, b and c joined; null arguments count as empty.
    void assignAndConcatenate(const wchar_t* a, const wchar_t* b, const wchar_t* c);
    // True when the string starts and ends with a quotation mark (and is at least 2 long).
    bool hasQuotes() const;
    // Strips one pair of enclosing quotation marks, if there is one.
    void removeQuotes();
    // Removes every white-space character and line break, wherever it stands.
    void removeWhiteSpaceAndNewLines();

    // Writable access: at least `minChars` characters plus a NUL; ReleaseBuffer(-1) takes the
    // length up to the first NUL.
    wchar_t* GetBuffer(int minChars);
    void ReleaseBuffer(int newLength = -1);

    friend stubString operator+(const stubString& a, const stubString& b);
    friend stubString operator+(const stubString& a, const wchar_t* b);
    friend stubString operator+(const wchar_t* a, const stubString& b);
    friend stubString operator+(const stubString& a, wchar_t b);

    friend bool operator==(const stubString& a, const stubString& b) { return a.text_ == b.text_; }
    friend bool operator==(const stubString& a, const wchar_t* b) { return a.Compare(b) == 0; }
    friend bool operator==(const wchar_t* a, const stubString& b) { return b.Compare(a) == 0; }
    friend bool operator!=(const stubString& a, const stubString& b) { return !(a == b); }
    friend bool operator!=(const stubString& a, const wchar_t* b) { return !(a == b); }
    friend bool operator!=(const wchar_t* a, const stubString& b) { return !(a == b); }
    friend bool operator<(const stubString& a, const stubString& b) { return a.Compare(b) < 0; }
    friend bool operator<=(const stubString& a, const stubString& b) { return a.Compare(b) <= 0; }
    friend bool operator>(const stubString& a, const stubString& b) { return a.Compare(b) > 0; }
    friend bool operator>=(const stubString& a, const stubString& b) { return a.Compare(b) >= 0; }
    friend bool operator<(const stubString& a, const wchar_t* b) { return a.Compare(b) < 0; }
    friend bool operator<=(const stubString& a, const wchar_t* b) { return a.Compare(b) <= 0; }
    friend bool operator>(const stubString& a, const wchar_t* b) { return a.Compare(b) > 0; }
    friend bool operator>=(const stubString& a, const wchar_t* b) { return a.Compare(b) >= 0; }

private:
    std::wstring text_;
};
