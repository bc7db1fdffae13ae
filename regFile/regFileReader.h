#pragma once
// Reads the text of a .reg file ("Windows Registry Editor Version 5.00", UTF-16LE with its
// byte order mark) into its keys and values, checking all of it.
//
// Accepted: CR LF or LF line ends; blank lines and lines starting with ';' between entries;
// white space around '=', ',' and the hex bytes and at the ends of lines; [key] and [-key];
// "name"= or @= followed by "text", dword:x (1 to 8 hex digits), hex:, hex(N): (bytes of one
// or two hex digits, lines continued after a trailing backslash) or - ; in names and texts the
// escapes \\ and \" and, as Wine's reg.exe writes them, \n and \r.
//
// A last line without a line end is read as the others (Windows' tools accept it too).
//
// Refused, with the line named: a missing header, a file cut short (inside a character, or
// after the trailing backslash of a continued hex line), an unknown form, bad hex, a value
// before the first key, anything after a closing quote. The reader never allocates much more
// than the size of its input, and its time grows in proportion to the input.
#include "regFile/regFileContent.h"

#include <string>

class regFileReader {
public:
    // On success `keys` receives the file's keys in file order; on failure `keys` is left as it
    // was and `error` says what is wrong ("line 7: ..."). Throws std::bad_alloc when out of memory.
    static BOOL parse(const std::string& bytes, regFileKeys& keys, std::wstring& error);
};
