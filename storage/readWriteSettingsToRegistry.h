#pragma once
// readWriteSettingsToRegistry: the settings reader/writer on one open registry key.
//
// The object never opens or closes a key. The caller opens the key, hands it over with
// setKey, and closes it after this object is gone. Without a key every scalar, string and
// buffer operation returns false.
//
// Values are stored with the registry types and byte counts of the interface: numbers as
// REG_DWORD of their own width (2, 4 or 8 bytes; never REG_QWORD), double, wchar_t, char,
// unsigned char and the 8-byte value object as REG_BINARY, texts as REG_SZ.
//
// Reads do not examine the stored type: a REG_SZ "1" read with readInt gives 49 (the
// character and its NUL fill the int). Stored data shorter than a scalar target fills only
// its first bytes; longer data fails and leaves the target as it was.
//
// A failed write is reported, when a diagnostics log file name is given, through the log
// file writer's error report as: system message " : " operation text " : " value name.
//
// The snapshot of the key's values. Every list read (enumValueNames, readUIntArray,
// readStringArray, readDllMap) needs a walk over the key's values, and a whole-object load
// reads a dozen lists. So the first walk of an object is kept as a snapshot
// (registryValueSnapshot, one RegEnumValueW walk) for the object's life: every later list
// read of the object uses it instead of walking again, and the scalar, string and wide buffer
// reads answer from it too, asking the registry only where the snapshot cannot give the
// registry's own answer (data that did not fit the walk's buffer, a name it cannot rule out,
// text data to which the registry would add a NUL). preloadValues() takes the snapshot at
// once: a load that reads most of the key calls it before its reads. The narrow reads
// (readStubStringA, readCharBuffer) always ask the registry. A snapshot holds the names and
// data of the key's values, at most 520 bytes of data each.
//
// Memory. No operation throws: where memory runs out, the operation returns false (a list or
// map read keeps what it added so far, as after any failed read). A snapshot that cannot be
// taken for want of memory is not kept; the reads then ask the registry, and a list read
// that cannot walk the key at all returns false.
//
// CONTRACT: within one object, reads after the snapshot was taken answer from the key as it
// was then: changes that others make to the key meanwhile are not seen (the reads that are
// left to the registry may see them). A write or delete through the object, and setKey, drop
// the snapshot, so that a read after a write through the same object sees the write. So a
// caller makes one object per load or save, as callers do, and holds it no longer than that
// operation.
#include "storage/readWriteSettings.h"
#include "storage/registryValueSnapshot.h"
#include "storage/valueName.h"

class readWriteSettingsToRegistry : public readWriteSettings {
public:
    readWriteSettingsToRegistry() = default;
    // Leaves the key open: it belongs to the caller.
    ~readWriteSettingsToRegistry() override = default;

    void setKey(HKEY key)
    {
        currentKey = key;
        forgetValues();
    }

    // Takes the snapshot of the key's values now (a whole-object load, before its reads); the
    // reads of the object are then served from it. False when none is kept (no key, or
    // snapshots are off).
    bool preloadValues();
    // With false, no snapshot is kept: every read asks the registry and every list read
    // walks the key itself (the behaviour that the snapshot's answers must equal). True from
    // construction.
    void useValueSnapshot(bool use);

    // flush keeps the interface's own version: the key is not flushed.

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
    // The snapshot, taken now when there is none; null where none is kept.
    const registryValueSnapshot* keptValues();
    // Calls use(const registryValueSnapshot&) with a walk of the key: the kept snapshot, or
    // one taken for this call alone where none is kept, and returns its result; false when
    // there was no memory for a walk.
    template <class Use> bool withWalk(Use use);
    // The snapshot's answer for a read of this name; unknown where no snapshot is held.
    registryValueSnapshot::lookup snapshotLookup(const wchar_t* name, registryValueSnapshot::value& found) const;
    // Drops the snapshot: the key is about to change through this object.
    void forgetValues();
    bool queryScalar(const wchar_t* name, void* value, DWORD bytes);
    LONG readPaddedText(const wchar_t* name, wchar_t* buffer, DWORD bufferChars, DWORD& dataBytes);
    bool queryText(const wchar_t* name, stubString& text);
    // The bodies of the reads and writes that allocate; their public operations turn an
    // exception (no memory) into false.
    bool queryNarrowText(const char* name, stubString& value);
    bool queryBuffer(const wchar_t* name, wchar_t* buffer, DWORD bufferChars);
    bool readVectorItems(const wchar_t* base, std::vector<CString>& values);
    bool readNumberItems(const valueName& prefix, CStubVector<unsigned int>& values);
    bool readListItems(const valueName& prefix, CVector<stubString*>& values);
    bool readDllPairs(dllMap& map);
    bool writeDllPairs(const wchar_t* log, const dllMap& map);
    bool setScalar(const wchar_t* log, const wchar_t* name, DWORD type, const void* data, DWORD bytes,
                   const char* operation);
    LONG setReported(const wchar_t* log, const wchar_t* name, DWORD type, const void* data, DWORD bytes,
                     const char* operation);
    void deleteIndexed(const wchar_t* base, valueName::itemPattern pattern, DWORD count);

    // Not owned: opened and closed by the caller, who keeps it open for this object's life.
    HKEY currentKey = nullptr;
    registryValueSnapshot valueSnapshot;
    bool snapshotAllowed = true;
};
