#pragma once
// readWriteSettingsToRegistryCopy: the writer of registry copies, the files that the registry
// update service replays into another account's product key for users who may not write it.
//
// The file back-end (readWriteSettingsToFile) keeps the values a key would end up with in its
// own terms: string lists under "[%s]I%u", every number as a double word, and no deletions,
// so a copy made from it differs from what the registry back-end writes directly, and entries
// of an older, longer list stay behind in the target key. This writer instead records, in
// order, what readWriteSettingsToRegistry would do to a key: every value set, under the same
// name, with the same registry type and bytes, and every deletion. Replaying the records into
// a key (applyToKey) leaves it exactly as the direct write would have left it, lists included.
//
// Registry copy file: the record layout of the settings file (all numbers unsigned 32-bit
// little-endian):
//   N, the number of records, then N records of
//   name byte count ((characters+1)*2) | name in UTF-16LE with its NUL | type |
//   data byte count | data
// Records are applied in the order of the file. Types:
//   1 REG_SZ, 3 REG_BINARY, 4 REG_DWORD   the value is set to exactly the data (RegSetValueExW;
//                                         a text without its NUL gains none: registryValueFromBytes)
//   textBeforeNulRecord                   set as REG_SZ, the data (not ending in a NUL) followed
//                                         by a NUL character in memory: the registry may take
//                                         such a NUL into the value (Wine does), and the direct
//                                         write of a text whose NUL lay just after the given
//                                         characters is stored as the registry stores it there
//   deleteValueRecord                     the value is deleted; no data
//   deleteIndexedRecord                   the name is a prefix ("[list]SS"); the data is one
//                                         DWORD n; the values prefix+"0" ... prefix+"<n-1>"
//                                         (decimal) are deleted
// A deletion of a value that is not there is no failure. A file in which every record is of
// type 1 or 4 with distinct names is also a plain settings file with the same meaning.
//
// The writer is write-only: every read returns false and enumValueNames lists nothing.
// Writes and deletions succeed unless memory runs out; flush writes the file.
#include "storage/memoryBuffer.h"
#include "storage/readWriteSettings.h"

#include <cstddef>

class readWriteSettingsToRegistryCopy : public readWriteSettings {
public:
    static const DWORD deleteValueRecord = 0x80000001;
    static const DWORD deleteIndexedRecord = 0x80000002;
    static const DWORD textBeforeNulRecord = 0x80000003;
    // Bounds of a file that applyToKey takes: value names of at most 16383 characters (an
    // indexed deletion's longest name included), and at most this many indexed deletions
    // in all, so that no file can keep the service busy for long.
    static const DWORD maxValueNameChars = 16383;
    static const DWORD maxIndexedDeletions = 262144;

    readWriteSettingsToRegistryCopy() = default;
    // Writes the file when it was not written since the last change (the result is dropped).
    ~readWriteSettingsToRegistryCopy() override;

    // The file that flush writes; null for none. The text is copied; false when it cannot be.
    bool setFileName(const wchar_t* fileName);
    // The number of records so far.
    DWORD getRecordCount() const { return records_; }

    // With a file name: writes the registry copy file (a new file, or the file of that name
    // replaced), true when it was created, written whole and closed; a file that could not be
    // written whole is deleted. False when a record could not be stored. Without a file: true.
    bool flush() override;

    // Checks a registry copy file in memory: exactly N whole records and nothing after them,
    // names of whole UTF-16 characters ending with their only NUL, known types, a deletion
    // without data, an indexed deletion with a 4-byte count, within the bounds above.
    // `records` receives N. Reads only the given bytes and allocates nothing.
    static bool checkFile(const BYTE* bytes, size_t byteCount, DWORD& records);
    // Checks the file (checkFile), then applies its records in order to key (opened with
    // KEY_SET_VALUE and KEY_QUERY_VALUE; without the latter, deletions cost one call per name). Nothing is applied when the check fails. True when every value was set
    // and every deletion found the value gone or removed it; `applied` receives the number of
    // records applied (a failed one is not counted; the others are still applied).
    static bool applyToKey(const BYTE* bytes, size_t byteCount, HKEY key, DWORD& applied);

    bool enumValueNames(const wchar_t* prefix, valueNameMap& names) override;

    bool readWord(const wchar_t* name, WORD& value) override;
    bool readStubString(const wchar_t* name, stubString& value) override;
    bool readStubStringA(const char* name, stubString& value) override;
    bool readStringVector(const wchar_t* base, std::vector<CString>& values) override;
    bool readBinary64(const wchar_t* name, ULARGE_INTEGER& value) override;
    bool readCString(const wchar_t* name, CString& value) override;
    bool readInt64(const wchar_t* name, __int64& value) override;
    bool readUInt64(const wchar_t* name, unsigned __int64& value) override;
    bool readDword(const wchar_t* name, DWORD& value) override;
    bool readDouble(const wchar_t* name, double& value) override;
    bool readUInt(const wchar_t* name, unsigned int& value) override;
    bool readInt(const wchar_t* name, int& value) override;
    bool readWChar(const wchar_t* name, wchar_t& value) override;
    bool readUChar(const wchar_t* name, unsigned char& value) override;
    bool readChar(const wchar_t* name, char& value) override;
    bool readCharBuffer(const char* name, char* buffer, DWORD bufferBytes) override;
    bool readWCharBuffer(const wchar_t* name, wchar_t* buffer, DWORD bufferChars) override;
    bool readTimeT(const wchar_t* name, time_t& value) override;

    bool writeStubString(const wchar_t* log, const wchar_t* name, const stubString& value) override;
    bool writeStubStringA(const wchar_t* log, const char* name, const stubString& value) override;
    bool writeStringA(const wchar_t* log, const char* name, const char* text) override;
    bool writeStringVector(const wchar_t* log, const wchar_t* base, const std::vector<CString>& values) override;
    bool writeBinary64(const wchar_t* log, const wchar_t* name, const ULARGE_INTEGER& value) override;
    bool writeCString(const wchar_t* log, const wchar_t* name, const CString& value) override;
    bool writeInt64(const wchar_t* log, const wchar_t* name, const __int64& value) override;
    bool writeUInt64(const wchar_t* log, const wchar_t* name, const unsigned __int64& value) override;
    bool writeDword(const wchar_t* log, const wchar_t* name, const DWORD& value) override;
    bool writeDouble(const wchar_t* log, const wchar_t* name, const double& value) override;
    bool writeWord(const wchar_t* log, const wchar_t* name, const WORD& value) override;
    bool writeUInt(const wchar_t* log, const wchar_t* name, const unsigned int& value) override;
    bool writeInt(const wchar_t* log, const wchar_t* name, const int& value) override;
    bool writeWChar(const wchar_t* log, const wchar_t* name, const wchar_t& value) override;
    bool writeUChar(const wchar_t* log, const wchar_t* name, const unsigned char& value) override;
    bool writeChar(const wchar_t* log, const wchar_t* name, const char& value) override;
    bool writeWCharBuffer(const wchar_t* log, const wchar_t* name, const wchar_t* buffer, DWORD bufferChars) override;
    bool writeTimeT(const wchar_t* log, const wchar_t* name, const time_t& value) override;

    bool readUIntArray(CStubVector<unsigned int>& values, const wchar_t* base) override;
    bool writeUIntArray(const wchar_t* log, const CStubVector<unsigned int>& values, const wchar_t* base) override;
    bool deleteUIntArrayWithLog(const wchar_t* log, const wchar_t* base, DWORD count) override;
    bool deleteMapValues(const wchar_t* base, DWORD count) override;
    bool readStringArray(CVector<stubString*>& values, const wchar_t* base) override;
    bool writeStringArray(const wchar_t* log, const CVector<stubString*>& values, const wchar_t* base) override;
    bool deleteStringArrayValues(const wchar_t* base, DWORD count) override;
    bool deleteSValues(const wchar_t* base, DWORD count) override;
    bool deleteIValues(const wchar_t* base, DWORD count) override;
    bool readDllMap(dllMap& map) override;
    bool writeDllMap(const wchar_t* log, const dllMap& map) override;

private:
    // Appends one record; false (and the writer marked failed) when it cannot be stored.
    bool addRecord(const wchar_t* name, DWORD type, const void* data, DWORD byteCount);
    bool setText(const wchar_t* name, const wchar_t* text, size_t characters);
    bool deleteIndexed(const wchar_t* prefix, DWORD count);

    memoryBuffer recordBytes_; // the records, without the count in front
    DWORD records_ = 0;
    bool failed_ = false;  // a record could not be stored: flush fails
    bool written_ = true;  // nothing changed since the last flush
    wchar_t* fileName_ = nullptr; // owned copy, or null
};
