#pragma once
// CPersistStringArray: a CStringArray that stores itself value by value through a reader/writer.
//
// Value names (%s: the caller's base name):
//   "[%s]S%d"   one string per element, index from 0 (save)
//   "[%s]S"     the prefix of the names that load lists (enumValueNames)
// - save writes every element with writeCString; nothing happens for a null reader/writer or an
//   empty array. Write results are not collected.
// - load lists the names beginning with the prefix and appends each string read, in the name
//   map's walk order (containers/hashMap.h), not in the order of the indices in the names. The
//   form with allowDuplicates FALSE skips a text the array already holds (case-sensitive).
//   Nothing is loaded through a null reader/writer or one that does not list names (the file
//   back-end). Old content stays: callers empty the array first where needed.
// - removeSaved deletes the values "[%s]S%u" for indices 0 to count-1 (deleteSValues).
#include <windows.h>

#include "platform/framework/CStringArray.h"

class readWriteSettings;

class CPersistStringArray : public CStringArray {
public:
    void save(const wchar_t* log, readWriteSettings* settings, const wchar_t* base) const;
    void load(readWriteSettings* settings, const wchar_t* base);
    void load(readWriteSettings* settings, BOOL allowDuplicates, const wchar_t* base);
    void removeSaved(readWriteSettings* settings, const wchar_t* base, DWORD count);

private:
    bool contains(const wchar_t* text) const;
};
