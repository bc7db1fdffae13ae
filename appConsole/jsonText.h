#pragma once
// JSON text for the console companion's machine-readable output.
#include <string>

// Appends `text` (`length` UTF-16 code units) to `out` as one JSON string, quotes included:
// '"' and '\' are escaped, the control characters below U+0020 take their short escapes
// (\b \f \n \r \t) or \u00XX, and a surrogate that is not half of a pair is written as \uXXXX
// (it has no UTF-8 form); every other character is kept as it is. Throws std::bad_alloc only.
void appendJsonString(std::wstring& out, const wchar_t* text, size_t length);
void appendJsonString(std::wstring& out, const std::wstring& text);
