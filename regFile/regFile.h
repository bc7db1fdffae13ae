#pragma once
// Export of a registry key (with its subkeys) to a .reg file, and import of one.
//
// The files are those Windows' own tools read and write: the header line
// "Windows Registry Editor Version 5.00", UTF-16LE text with its byte order mark, CR LF line
// ends, a [key] line per key and one line per value:
//   "name"="text"        REG_SZ whose bytes are the text and one NUL (\\ and \" escaped)
//   @=...                the key's unnamed value
//   "name"=dword:0000002a    a REG_DWORD of exactly four bytes
//   "name"=hex:01,02     REG_BINARY
//   "name"=hex(b):...    REG_QWORD, hex(2): REG_EXPAND_SZ, hex(7): REG_MULTI_SZ, and hex(N):
//                        every other type, and every value whose bytes the forms above would
//                        not give back exactly (a REG_DWORD of 2 or 8 bytes is hex(4):, a
//                        REG_SZ without its NUL hex(1):)
//   "name"=-             (import) deletes the value;  [-key] (import) deletes the key tree
// Long hex lines are wrapped with a backslash and continued on a line indented by two spaces.
//
// Both operations take the full path of the key they may touch, with its root's name
// (L"HKEY_CURRENT_USER\\Software\\Tarnwell\\Velotracex64" for the product key). An import
// writes only into that key and the keys below it: a file that names any other key is refused
// whole. A file is read and checked whole before anything is written, so a damaged file (no
// header, cut short, bad hex) writes nothing. Each value gets exactly the bytes the file gives
// (a string value without its closing NUL, or of an odd byte count, too), so an export and an
// import give back every value's type and bytes.
//
// Results are truth values; `report` says what happened, in words for the user.
#include <windows.h>

#include <string>
#include <vector>

enum class regFileFailure {
    none,
    badKeyPath,       // the key path given is not a registry path with a known root
    keyNotFound,      // export: the key does not exist
    keyUnavailable,   // the key cannot be opened or created with the access needed
    fileUnreadable,   // import: the file cannot be opened or read
    fileUnwritable,   // export: the file cannot be created or written whole
    damagedFile,      // import: the file is not a well-formed .reg file (no header, cut, bad data)
    outOfScope,       // import: the file names a key outside the key given
    notExportable,    // export: a key or value name cannot be written in a .reg file
    valuesNotWritten, // import: some values (or keys) could not be written; see `notWritten`
    outOfMemory,
};

struct regFileReport {
    regFileFailure failure = regFileFailure::none;
    // One clear sentence on the failure (empty on success); a damaged file's names its line.
    std::wstring message;
    // Import: one line per value, key or deletion that could not be written, with the
    // system's reason: `[full key path] "name": reason` (`@` for the unnamed value).
    std::vector<std::wstring> notWritten;
    // What was done (export: what the file holds).
    size_t keys = 0;
    size_t valuesWritten = 0;
    size_t valuesDeleted = 0;
    size_t keysDeleted = 0;
};

class regFile {
public:
    // Writes `keyPath`, its values and all its subkeys to `filePath` (created or replaced).
    // The file is replaced only when the whole text could be built, and then with the safe save
    // (platform/support/safeFileSave.h): a file that could not be written whole leaves an
    // earlier file as it was. The file is read sharing read, write and delete, so that a save of
    // it can take its place while an import reads it.
    static BOOL exportKey(const wchar_t* keyPath, const wchar_t* filePath, regFileReport& report);

    // Reads `filePath` whole, checks it and then applies it to `keyPath` and the keys below it.
    // Returns TRUE only when everything in the file was applied; with failure valuesNotWritten
    // the rest of the file was applied and `notWritten` lists what was not.
    static BOOL importFile(const wchar_t* keyPath, const wchar_t* filePath, regFileReport& report);
};
