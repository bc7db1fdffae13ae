#pragma once
// The text of a .reg file, in the forms Windows' own tools write.
//
// A value is written in the shortest form that gives back its exact type and bytes: a REG_SZ
// as "text" only when its bytes are the text and one NUL and the text holds no line break,
// a REG_DWORD as dword: only when it has four bytes; every other value as hex: (REG_BINARY)
// or hex(N): with its type in hexadecimal. Hex lines are wrapped as those tools wrap them: a
// line holds at least its first byte and then as many "xx," as keep it within 79 characters,
// ends with a backslash, and the next line starts with two spaces.
#include "regFile/regFileContent.h"

#include <string>

class regFileWriter {
public:
    // The whole text: the header line, a blank line, then per key its [path] line, one line
    // per value and a blank line; CR LF line ends. Fails for a key path or value name that a
    // .reg file cannot hold (a line break in it), with `error` naming it; `text` is then left
    // as it was. Throws std::bad_alloc when out of memory.
    static BOOL format(const regFileKeys& keys, std::wstring& text, std::wstring& error);

    // One value's line(s) with their CR LF ends. Fails for a name holding a line break.
    static BOOL appendValue(const regFileValue& value, std::wstring& text);

    // The file's bytes: the UTF-16LE byte order mark and the text in UTF-16LE.
    static std::string encode(const std::wstring& text);
};

// The header line, without its line end.
extern const wchar_t kRegFileHeader[];
