#pragma once
// registryValueFromBytes: sets registry values from bytes that were not laid out for the
// registry, such as the records of a settings file or of a registry copy.
//
// RegSetValueExW looks beyond the bytes it is given when the value is a text (REG_SZ,
// REG_EXPAND_SZ, REG_MULTI_SZ) that does not end in a NUL character: it reads the character
// after the data and takes a NUL found there into the value, and for a single byte it reads
// the character before the data as well. Bytes taken from a file have nothing defined around
// them: the registry would read outside their block and store what it found there. A value is
// therefore set from a copy of its bytes with two defined bytes before and two after them.
// After them lies no NUL, so that exactly the given bytes are stored, unless the caller asks
// for the NUL that followed a text where it was written (the registry then stores what it
// stored for that write).
//
// Texts that end in their NUL, and values of every other type, are stored as given either way.
#include <windows.h>

#include <vector>

class registryValueFromBytes {
public:
    registryValueFromBytes() = default;
    registryValueFromBytes(const registryValueFromBytes&) = delete;
    registryValueFromBytes& operator=(const registryValueFromBytes&) = delete;

    // Sets name in key to type and the byteCount bytes at data (any alignment; null only when
    // byteCount is 0) with RegSetValueExW and returns its result, or ERROR_NOT_ENOUGH_MEMORY
    // when there is no room for the copy. nulFollows: a NUL character follows the copy.
    LONG set(HKEY key, const wchar_t* name, DWORD type, const BYTE* data, DWORD byteCount, bool nulFollows = false);

private:
    std::vector<BYTE> block_; // the copy with its guards; reused from value to value
};
