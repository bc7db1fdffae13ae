#pragma once
// settingsFileRecords: the one walk over the records of a settings file in memory, shared by
// the file back-end's load (readWriteSettingsToFile), the registry copy's check and replay
// (readWriteSettingsToRegistryCopy) and the update service's check of a file it is handed.
//
// The format (all numbers unsigned 32-bit little-endian):
//   N, the number of records, then N records of
//   name byte count ((characters+1)*2) | name in UTF-16LE with its NUL | type |
//   data byte count | data
//
// The walk reads each record's fields through one byteCursor, checks the record against the
// reader's rules, and hands it to the visitor; it ends at the first record that breaks them and
// says how it ended. What the end means is the reader's own: the load keeps the records before
// a damaged one, the checks refuse the whole file.
//
// Every record the visitor sees fits in the bytes, and its name is whole UTF-16 characters
// ending with a NUL character (at least that NUL). Names are not aligned for wchar_t: they
// point into the file's bytes.
#include "platform/support/byteCursor.h"

#include <windows.h>

#include <cstddef>
#include <string>

struct settingsFileRecord {
    const BYTE* name = nullptr; // UTF-16LE, nameBytes bytes, the last character a NUL; not aligned
    DWORD nameBytes = 0;
    DWORD nameChars = 0; // the characters before the name's first NUL
    DWORD type = 0;
    const BYTE* data = nullptr; // not aligned
    DWORD dataBytes = 0;

    // Whether the NUL at the end is the name's only one.
    bool nameHasOneNul() const { return nameChars == nameBytes / 2 - 1; }
    // The name up to its first NUL, copied out of the file (the name's text may throw
    // std::bad_alloc).
    void copyName(std::wstring& text) const
    {
        text.resize(nameChars);
        byteCursor characters(name, nameBytes);
        for (DWORD i = 0; i < nameChars; ++i)
            text[i] = static_cast<wchar_t>(characters.readWord());
    }
    void copyName(wchar_t* text) const // room for nameChars + 1 characters
    {
        byteCursor characters(name, nameBytes);
        for (DWORD i = 0; i < nameChars; ++i)
            text[i] = static_cast<wchar_t>(characters.readWord());
        text[nameChars] = L'\0';
    }
};

// What a reader takes from a file.
struct settingsFileRules {
    // Types a record may have (typeCount of them at types); none: any type.
    const DWORD* types = nullptr;
    size_t typeCount = 0;
    // The most records the count may promise; a larger count ends the walk before any record.
    DWORD maxRecords = MAXDWORD;
    // The most characters of a name before its NUL.
    DWORD maxNameChars = MAXDWORD;
    // Whether a NUL may come before the name's last character (the load then stores the
    // record under the name up to that NUL, the name the registry would give it).
    bool nulInName = true;

    bool allows(DWORD type) const
    {
        if (typeCount == 0)
            return true;
        for (size_t i = 0; i < typeCount; ++i)
            if (types[i] == type)
                return true;
        return false;
    }
};

// The types of a plain settings file: 1 string, 4 double word.
const DWORD settingsFileTypes[] = {REG_SZ, REG_DWORD};

enum class settingsFileEnd {
    noCount,        // fewer than 4 bytes: not even the count
    tooManyRecords, // the count is above the rules' maxRecords; no record was visited
    whole,          // the count's records, and nothing after them
    bytesAfter,     // the count's records, then more bytes
    cutShort,       // a record does not fit in the rest of the bytes
    badName,        // a name that is not whole characters ending with a NUL, too long, or with a NUL inside
    badType,        // a type that the rules do not allow
    stopped,        // the visitor stopped the walk
};

struct settingsFileWalk {
    settingsFileEnd end = settingsFileEnd::noCount;
    DWORD count = 0;   // the count at the file's start
    DWORD visited = 0; // records handed to the visitor (and accepted by it)
};

namespace settingsFileRecords {

// Walks the records of bytes[0, byteCount) under `rules`; visit(const settingsFileRecord&)
// returns false to stop. Exceptions of the visitor pass through.
template <typename Visit>
settingsFileWalk walk(const BYTE* bytes, size_t byteCount, const settingsFileRules& rules, Visit&& visit)
{
    settingsFileWalk result;
    byteCursor file(bytes, byteCount);
    result.count = file.readDword();
    if (!file.ok())
        return result;
    if (result.count > rules.maxRecords) {
        result.end = settingsFileEnd::tooManyRecords;
        return result;
    }
    for (; result.visited < result.count; ++result.visited) {
        settingsFileRecord record;
        record.nameBytes = file.readDword();
        record.name = file.readBytes(record.nameBytes);
        record.type = file.readDword();
        record.dataBytes = file.readDword();
        record.data = file.readBytes(record.dataBytes);
        if (!file.ok()) {
            result.end = settingsFileEnd::cutShort;
            return result;
        }
        byteCursor name(record.name, record.nameBytes);
        if (record.nameBytes % 2 != 0 || record.nameBytes == 0 || name.wordAt(record.nameBytes - 2) != 0) {
            result.end = settingsFileEnd::badName;
            return result;
        }
        while (name.readWord() != 0) // ends at the last character at the latest
            ++record.nameChars;
        if ((!rules.nulInName && !record.nameHasOneNul()) || record.nameChars > rules.maxNameChars) {
            result.end = settingsFileEnd::badName;
            return result;
        }
        if (!rules.allows(record.type)) {
            result.end = settingsFileEnd::badType;
            return result;
        }
        if (!visit(static_cast<const settingsFileRecord&>(record))) {
            result.end = settingsFileEnd::stopped;
            return result;
        }
    }
    result.end = file.atEnd() ? settingsFileEnd::whole : settingsFileEnd::bytesAfter;
    return result;
}

} // namespace settingsFileRecords
