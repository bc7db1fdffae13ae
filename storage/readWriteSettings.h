#pragma once
// readWriteSettings: the abstract reader/writer of named, typed settings values.
//
// Every settings object reads and writes its values through this interface without knowing
// where they are kept: readWriteSettingsToRegistry keeps them in an open registry key,
// readWriteSettingsToFile keeps them in memory and writes a settings file that the registry
// update service later applies to a key. A reader/writer is made by the code that needs it
// (usually on the stack), pointed at its key or file, used for one load or save, destroyed.
// Neither back-end promises to see changes that others make to the store during the
// object's life: the file back-end reads its file once, the registry back-end answers from a
// snapshot of its key from its first list read (or preloadValues) on, until it writes.
//
// Names and units
// - Value names are NUL-terminated UTF-16 texts; the operations ending in A take a narrow
//   (ANSI) name. The registry matches names without regard to case; the file back-end and
//   the prefix test of enumValueNames compare them case-sensitively.
// - Wide buffer sizes are in characters, narrow buffer sizes in bytes, counts are DWORDs.
// - Every write takes first an optional wide file name of a diagnostics log (null for none).
//   The registry back-end reports a failed write to it; the file back-end ignores it.
//
// Results
// - Every operation returns true on success and never throws or shows a message.
// - FAILURE BOUNDARY: running out of memory is a false result. The one helper that turns
//   std::bad_alloc into an operation's failure is outOfMemoryFails
//   (platform/support/outOfMemoryFails.h), used by every public read and write that
//   allocates, here and in the layers that share the rule. Any other exception is a fault of
//   ours and is not caught: it is not turned into a quiet false.
// - CONTRACT: a read that finds no usable value returns false and leaves its target
//   unchanged. The exceptions, all of them:
//   * registry back-end, scalar reads: the stored type is not examined; stored data shorter
//     than the target succeeds and fills only the target's first bytes;
//   * registry back-end, buffer reads (readWCharBuffer, readCharBuffer): when a key is set and
//     the query fails, a non-null buffer gets a NUL as its first character;
//   * readStringVector empties the vector (and may then report false for a missing item);
//   * readDllMap empties the map before reading;
//   * readUIntArray, readStringArray and enumValueNames add to what their target holds.
//   Callers set their defaults before reading, so a missing value keeps its default.
// - Callers combine the results of a group of reads or writes with a logical AND and still
//   attempt every value of the group.
//
// Value names of composite values (%s: the caller's base name, numbers decimal from 0)
//   string vector               "%s_NumItems" (count, DWORD) and "%s_%d"
//   unsigned array              "[%s]I%u"
//   string list, registry       "[%s]SS%u"
//   string list, file           "[%s]I%u"
//   DLL map                     "[dll]S%u" (name) and "[dll]I%u" (its number), same index
// Readers never trust a stored count or an index in a value name beyond getMaxArrayItems()
// (1000): readStringVector reads at most that many items, and the registry back-end's
// readUIntArray ignores elements whose index is at or beyond it.
// The delete operations remove, for every index from 0 to count-1: "[%s]I%u"
// (deleteUIntArrayWithLog, deleteIValues), "[%s]SS%u" (deleteStringArrayValues), "[%s]S%u"
// (deleteSValues), all three (deleteMapValues); a missing value is no failure. Writers of
// composite values leave entries of a longer earlier list behind (writeDllMap excepted):
// callers first delete getMaxArrayItems() old entries, then write.
//
// A reader/writer object is used by one thread at a time; the interface takes no locks.
#include "platform/support/outOfMemoryFails.h"

#include <windows.h>

#include <ctime>
#include <vector>

class stubString;
class CString;
template <class T> class CVector;
template <class T> class CStubVector;
template <class K, class KArg, class V, class VArg> class hashMap;

static_assert(sizeof(time_t) == 8, "settings store time_t as 64 bits");

class readWriteSettings {
public:
    // Value names found by enumValueNames, each mapped to itself.
    typedef hashMap<stubString, const wchar_t*, stubString, const wchar_t*> valueNameMap;
    // The DLL map: DLL or folder name to its number.
    typedef hashMap<stubString, const wchar_t*, unsigned int, unsigned int> dllMap;

    readWriteSettings() = default;
    readWriteSettings(const readWriteSettings&) = delete;
    readWriteSettings& operator=(const readWriteSettings&) = delete;

    virtual ~readWriteSettings() {}

    // Writes out what the back-end keeps (the file back-end writes its file); here: true.
    virtual bool flush() { return true; }

    // Adds every stored value name beginning with prefix (case-sensitive) to names, mapped to
    // itself. Only the registry back-end lists names; the file back-end returns false.
    virtual bool enumValueNames(const wchar_t* prefix, valueNameMap& names) = 0;

    virtual bool readWord(const wchar_t* name, WORD& value) = 0;
    virtual bool readStubString(const wchar_t* name, stubString& value) = 0;
    virtual bool readStubStringA(const char* name, stubString& value) = 0;
    virtual bool readStringVector(const wchar_t* base, std::vector<CString>& values) = 0;
    virtual bool readBinary64(const wchar_t* name, ULARGE_INTEGER& value) = 0;
    virtual bool readCString(const wchar_t* name, CString& value) = 0;
    virtual bool readInt64(const wchar_t* name, __int64& value) = 0;
    virtual bool readUInt64(const wchar_t* name, unsigned __int64& value) = 0;
    virtual bool readDword(const wchar_t* name, DWORD& value) = 0;
    virtual bool readDouble(const wchar_t* name, double& value) = 0;
    virtual bool readUInt(const wchar_t* name, unsigned int& value) = 0;
    virtual bool readInt(const wchar_t* name, int& value) = 0;
    virtual bool readWChar(const wchar_t* name, wchar_t& value) = 0;
    virtual bool readUChar(const wchar_t* name, unsigned char& value) = 0;
    virtual bool readChar(const wchar_t* name, char& value) = 0;
    // bufferBytes: size of buffer in bytes. After a successful read into a buffer of at least
    // one byte the text ends with a NUL inside the buffer.
    virtual bool readCharBuffer(const char* name, char* buffer, DWORD bufferBytes) = 0;
    // bufferChars: size of buffer in characters (callers use 260). After a successful read
    // into a buffer of at least one character the text ends with a NUL inside the buffer.
    virtual bool readWCharBuffer(const wchar_t* name, wchar_t* buffer, DWORD bufferChars) = 0;
    virtual bool readTimeT(const wchar_t* name, time_t& value) = 0;

    virtual bool writeStubString(const wchar_t* log, const wchar_t* name, const stubString& value) = 0;
    virtual bool writeStubStringA(const wchar_t* log, const char* name, const stubString& value) = 0;
    // text may be null (stored as an empty value).
    virtual bool writeStringA(const wchar_t* log, const char* name, const char* text) = 0;
    virtual bool writeStringVector(const wchar_t* log, const wchar_t* base, const std::vector<CString>& values) = 0;
    virtual bool writeBinary64(const wchar_t* log, const wchar_t* name, const ULARGE_INTEGER& value) = 0;
    virtual bool writeCString(const wchar_t* log, const wchar_t* name, const CString& value) = 0;
    virtual bool writeInt64(const wchar_t* log, const wchar_t* name, const __int64& value) = 0;
    virtual bool writeUInt64(const wchar_t* log, const wchar_t* name, const unsigned __int64& value) = 0;
    virtual bool writeDword(const wchar_t* log, const wchar_t* name, const DWORD& value) = 0;
    virtual bool writeDouble(const wchar_t* log, const wchar_t* name, const double& value) = 0;
    virtual bool writeWord(const wchar_t* log, const wchar_t* name, const WORD& value) = 0;
    virtual bool writeUInt(const wchar_t* log, const wchar_t* name, const unsigned int& value) = 0;
    virtual bool writeInt(const wchar_t* log, const wchar_t* name, const int& value) = 0;
    virtual bool writeWChar(const wchar_t* log, const wchar_t* name, const wchar_t& value) = 0;
    virtual bool writeUChar(const wchar_t* log, const wchar_t* name, const unsigned char& value) = 0;
    virtual bool writeChar(const wchar_t* log, const wchar_t* name, const char& value) = 0;
    // Stores the whole buffer of bufferChars characters, whatever follows the text's NUL.
    virtual bool writeWCharBuffer(const wchar_t* log, const wchar_t* name, const wchar_t* buffer,
                                  DWORD bufferChars) = 0;
    virtual bool writeTimeT(const wchar_t* log, const wchar_t* name, const time_t& value) = 0;

    virtual bool readUIntArray(CStubVector<unsigned int>& values, const wchar_t* base) = 0;
    virtual bool writeUIntArray(const wchar_t* log, const CStubVector<unsigned int>& values, const wchar_t* base) = 0;
    virtual bool deleteUIntArrayWithLog(const wchar_t* log, const wchar_t* base, DWORD count) = 0;
    virtual bool deleteMapValues(const wchar_t* base, DWORD count) = 0;
    // values owns its strings: the read appends new stubString objects that the caller deletes.
    virtual bool readStringArray(CVector<stubString*>& values, const wchar_t* base) = 0;
    // Null items are skipped.
    virtual bool writeStringArray(const wchar_t* log, const CVector<stubString*>& values, const wchar_t* base) = 0;
    virtual bool deleteStringArrayValues(const wchar_t* base, DWORD count) = 0;
    virtual bool deleteSValues(const wchar_t* base, DWORD count) = 0;
    virtual bool deleteIValues(const wchar_t* base, DWORD count) = 0;
    virtual bool readDllMap(dllMap& map) = 0;
    virtual bool writeDllMap(const wchar_t* log, const dllMap& map) = 0;

    // The number of old entries that callers delete before they rewrite an array or list.
    static DWORD getMaxArrayItems() { return 1000; }

protected:
    // writeStringVector as both back-ends store it: writeDword of "%s_NumItems" with the item
    // count (its result not counted), then writeCString of "%s_%d" for each item in order,
    // all attempted; the AND of the item writes (an item name that cannot be formed fails).
    bool writeStringVectorItems(const wchar_t* log, const wchar_t* base, const std::vector<CString>& values);
};
