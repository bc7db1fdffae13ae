#pragma once
// CPersistMapStringToUInt: a map from text (CString keys, looked up by wide text, case-sensitive)
// to unsigned int that stores itself value by value through a reader/writer and through an
// archive.
//
// Value names (%s: the caller's base name, same index i for a key and its value):
//   "[%s]S%u"   the key         "[%s]I%u"   its value
// - save walks the map in its own order (platform/CMap.h) with i from 0 and writes the key with
//   writeCString and the value with writeUInt. Write results are not collected.
// - load lists the names beginning with "[%s]S"; for each that is the prefix and a plain
//   decimal index i below 1000 (valueName::indexAfter; others, such as "[%s]SS3" or
//   "[%s]S12abc", are passed over), readStubString gives the key, readUInt of "[%s]I%u" the value;
//   when both reads succeed the key is set to the value (added or replaced). Entries already in
//   the map stay. Nothing is loaded through a null reader/writer or one that does not list names
//   (the file back-end).
// - removeSaved deletes "[%s]S%u" and then "[%s]I%u" for indices 0 to count-1.
// - Serialize: storing writes the entry count as a 64-bit number, then for each entry in walk
//   order the key in the CString archive form and the value as 4 bytes; loading reads the same
//   and sets each entry (entries already in the map stay). A count of 0 is all there is.
//   Raises CArchiveException as the archive does (end of file, wrong archive mode).
#include <windows.h>

#include "platform/framework/CMap.h"
#include "platform/framework/CString.h"

class readWriteSettings;

class CPersistMapStringToUInt : public CMap<CString, const wchar_t*, unsigned int, unsigned int> {
public:
    typedef CMap<CString, const wchar_t*, unsigned int, unsigned int> baseMap;

    explicit CPersistMapStringToUInt(INT_PTR blockSize = 10) : baseMap(blockSize) {}

    void save(const wchar_t* log, readWriteSettings* settings, const wchar_t* base) const;
    void load(readWriteSettings* settings, const wchar_t* base);
    void removeSaved(readWriteSettings* settings, const wchar_t* base, DWORD count);
    // Removes every entry, then sets every entry of the other map.
    void copyMap(const baseMap& other);

    void Serialize(CArchive& ar) override;
};
