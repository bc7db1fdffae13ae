#pragma once
// Text operations shared by the two UTF-16 string classes (stubString and CString), on a
// std::wstring. Indices and counts are in UTF-16 code units; finds give -1 when absent;
// null text arguments count as empty.
#include <cstdarg>
#include <string>

namespace wideText {

std::wstring fromAnsi(const char* text); // ANSI code page
bool isWhiteSpace(wchar_t ch);

int compare(const std::wstring& text, const wchar_t* other);       // -1, 0, 1
int compareNoCase(const std::wstring& text, const wchar_t* other); // -1, 0, 1

int find(const std::wstring& text, const wchar_t* what, int start);
int find(const std::wstring& text, wchar_t what, int start);
int findNoCase(const std::wstring& text, const wchar_t* what, int start);
int reverseFind(const std::wstring& text, wchar_t what);

std::wstring left(const std::wstring& text, int count);
std::wstring right(const std::wstring& text, int count);
std::wstring mid(const std::wstring& text, int first, int count);

int insert(std::wstring& text, int index, const wchar_t* what);          // returns the new length
int erase(std::wstring& text, int index, int count);                     // returns the new length
int remove(std::wstring& text, wchar_t what);                            // returns the number removed
int replace(std::wstring& text, const wchar_t* from, const wchar_t* to); // returns the number replaced
int replace(std::wstring& text, wchar_t from, wchar_t to);

void makeLower(std::wstring& text);
// The first `length` characters of `text`, in place, by the same rules.
void makeLower(wchar_t* text, size_t length);
void makeUpper(std::wstring& text);
void trimLeft(std::wstring& text);
void trimRight(std::wstring& text);
void removeWhiteSpace(std::wstring& text);

// printf style with the Windows wide-format conventions (%s wide, %S narrow); an empty result
// for a null or failing format.
std::wstring formatV(const wchar_t* format, va_list args);

// After the caller wrote into the buffer: the length up to the first NUL (newLength < 0) or
// newLength when it is not longer than the text.
void releaseBuffer(std::wstring& text, int newLength);

} // namespace wideText
