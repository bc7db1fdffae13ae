#pragma once
// readWriteSettingsToFile: the reader/writer that keeps registry-typed values in memory and
// writes them to a settings file.
//
// Settings layers use it when they cannot write another account's settings key directly:
// they give it a temporary file name, write their values through it as they would through
// the registry back-end, destroy it (which writes the file) and hand the file to the registry
// update service, which reads it back with loadFromFile and applies it with applyToKey.
//
// Every value carries a registry type (1 string, 4 double word) and its raw bytes: numbers
// are type 4 with their own width (1, 2, 4 or 8 bytes), strings type 1 with their UTF-16
// text and one NUL character. Names are compared case-sensitively, code unit by code unit as
// unsigned 16-bit numbers; the store keeps them in that order and the file lists them so.
//
// Settings file (all numbers unsigned 32-bit little-endian):
//   N, the number of records, then N records of
//   name byte count ((characters+1)*2) | name in UTF-16LE with its NUL | type |
//   data byte count | data
//
// The file is an input anyone may have written: loadFromFile never reads past what it read
// from the file, and no block it allocates for it is larger than the file (counts and byte
// counts are checked against the bytes that are left before anything is made of them).
#include "storage/readWriteSettings.h"
#include "storage/settingsFileRecords.h"
#include "storage/fileValueStore.h"
#include "storage/valueName.h"

#include <memory>
#include <string>
#include <string_view>

class readWriteSettingsToFile : public readWriteSettings {
public:
    // One stored value: its registry type and bytes (fileValueStore.h). The store's key is its name.
    typedef fileValueStore::valueEntry valueEntry;
    // Orders names code unit by code unit as unsigned 16-bit numbers, a prefix first.
    typedef fileValueStore::nameLess nameLess;
    // Name to entry, walked in the order of the file's records. An entry keeps its address
    // while it is stored (setValue hands it out).
    typedef fileValueStore valueStore;

    readWriteSettingsToFile();
    // Writes the file (flush; its result is dropped), then frees every entry.
    ~readWriteSettingsToFile() override;

    // The file that flush writes; null for none. The text is copied; when there is no memory
    // for the copy, flush fails (it has no file to write).
    void setFileName(const wchar_t* fileName);
    const wchar_t* getFileName() const { return fileName_; }

    // Stores a copy of bytes under name, replacing a value of the same name. Returns the entry,
    // null when no entry could be made (no memory, null name). data may be null only when
    // byteCount is 0.
    valueEntry* setValue(const wchar_t* name, DWORD type, DWORD byteCount, const void* data);
    // Removes the value when present; true in any case.
    bool deleteValue(const wchar_t* name);
    // The stored value, or null.
    const valueEntry* findValue(const wchar_t* name) const;
    // Every value in the order of the file's records (first the name, second the entry); good
    // until the store changes. A walk may sort what was added since the last one, so even const
    // use is for one thread at a time.
    fileValueStore::orderedValues getValues() const { return store_.ordered(); }
    // Removes every entry.
    void removeAllValues();

    // Empties the store and reads the settings file: every complete record up to the first one
    // that does not fit in the rest of the file is stored, a later record replacing an earlier
    // one of the same name. A record whose name is not whole UTF-16 characters ending with a
    // NUL counts as damage too: reading stops there. A name with a NUL inside is stored under
    // its text up to that NUL. False only when the file cannot be opened and read or holds no
    // count, or when memory runs out (the records stored so far stay, the rest are lost).
    bool loadFromFile(const wchar_t* fileName);
    // The same for the bytes of a settings file in memory (length bytes at bytes; the store
    // keeps copies, none of the bytes themselves).
    bool loadFromMemory(const BYTE* bytes, size_t length);
    // Writes every value, in the store's order, to key with RegSetValueExW (its name, type,
    // data and byte count). True when every call succeeded. A text that does not end in a NUL
    // is stored as its bytes alone (registryValueFromBytes).
    bool applyToKey(HKEY key) const;

    // With a file name: writes the settings file with the safe save (a temporary file beside it,
    // flushed, renamed into place), true when it is in place whole. A file that could not be
    // written whole leaves the previous file as it was (no file where there was none), and the
    // result is false. Without a name: true (false when the name given could not be kept).
    bool flush() override;
    // Not supported by this back-end: false, nothing added.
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
    // Stores a copy of the bytes, followed by nulBytes zero bytes, under name, replacing a value
    // of the same name; null (and the store as it was) when there is no memory.
    valueEntry* storeBytes(std::wstring_view name, DWORD type, const char* bytes, size_t byteCount,
                           size_t nulBytes = 0);
    // Stores one record of a file being loaded; false when there is no memory.
    bool storeRecord(const settingsFileRecord& record);
    // Scalar reads: type 4 of exactly the target's width.
    bool readNumber(const wchar_t* name, void* target, DWORD bytes) const;
    bool writeNumber(const wchar_t* name, const void* value, DWORD bytes);
    // String reads: type 1; the text up to its first NUL or the end of the data.
    const valueEntry* findString(const wchar_t* name) const;
    template <typename Text> bool readText(const wchar_t* name, Text& value) const;
    bool writeWide(const wchar_t* name, const wchar_t* text, size_t characters);
    bool deleteNames(valueName::itemPattern pattern, const wchar_t* base, DWORD count);

    fileValueStore store_;
    wchar_t* fileName_ = nullptr; // owned copy, or null
    bool fileNameLost_ = false;   // a file name was given but could not be copied
};
