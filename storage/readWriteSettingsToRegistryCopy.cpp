#include "storage/readWriteSettingsToRegistryCopy.h"

#include "containers/CVector.h"
#include "containers/hashMap.h"
#include "platform/framework/CString.h"
#include "platform/support/stubString.h"
#include "storage/registryValueFromBytes.h"
#include "storage/settingsFileRecords.h"
#include "storage/valueName.h"

#include <cstring>
#include <cwchar>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace {

// The DLL map writer of the registry back-end clears this many old indices.
const DWORD kDllEntriesCleared = 100;
// The most decimal digits of an index.
const DWORD kIndexDigits = 10;

// A composite name that could not be made is no name: the write fails instead of setting
// the key's default value.
const wchar_t* usable(const valueName& name)
{
    return name.ok() ? name.c_str() : nullptr;
}

// The types of a registry copy's records.
const DWORD kCopyRecordTypes[] = {REG_SZ,
                                  REG_BINARY,
                                  REG_DWORD,
                                  readWriteSettingsToRegistryCopy::textBeforeNulRecord,
                                  readWriteSettingsToRegistryCopy::deleteValueRecord,
                                  readWriteSettingsToRegistryCopy::deleteIndexedRecord};

// The count of an indexed deletion (checked: 4 bytes).
DWORD deletionCount(const settingsFileRecord& record)
{
    return byteCursor(record.data, record.dataBytes).readDword();
}

// Walks the records of a file, checking each before it is handed to visit (which returns
// false to stop). False at the first damage or when visit stopped.
template <typename Visit> bool walkRecords(const BYTE* bytes, size_t byteCount, DWORD& records, Visit visit)
{
    settingsFileRules rules;
    rules.types = kCopyRecordTypes;
    rules.typeCount = sizeof kCopyRecordTypes / sizeof kCopyRecordTypes[0];
    // Every record takes at least 14 bytes: no count can promise more than the file holds.
    const size_t mostRecords = byteCount >= 4 ? (byteCount - 4) / 14 : 0;
    rules.maxRecords = mostRecords < MAXDWORD ? static_cast<DWORD>(mostRecords) : MAXDWORD;
    rules.maxNameChars = readWriteSettingsToRegistryCopy::maxValueNameChars;
    rules.nulInName = false;
    DWORD indexedDeletions = 0;
    const settingsFileWalk walked =
        settingsFileRecords::walk(bytes, byteCount, rules, [&](const settingsFileRecord& record) {
            if (record.type == readWriteSettingsToRegistryCopy::deleteValueRecord && record.dataBytes != 0)
                return false;
            if (record.type == readWriteSettingsToRegistryCopy::deleteIndexedRecord) {
                if (record.dataBytes != 4 ||
                    record.nameChars + kIndexDigits > readWriteSettingsToRegistryCopy::maxValueNameChars)
                    return false;
                const DWORD count = deletionCount(record);
                if (count > readWriteSettingsToRegistryCopy::maxIndexedDeletions - indexedDeletions)
                    return false;
                indexedDeletions += count;
            }
            return visit(record);
        });
    records = walked.count;
    return walked.end == settingsFileEnd::whole; // nothing after the last record
}

// The value names of a key, compared as the registry compares them (ignoring case).
class keyValueNames {
public:
    // False when the key's names cannot be listed (then nothing is known).
    bool read(HKEY key)
    {
        DWORD longest = 0;
        if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longest, nullptr,
                             nullptr, nullptr) != ERROR_SUCCESS)
            return false;
        std::wstring name(longest + 1, L'\0');
        for (DWORD index = 0;; ++index) {
            DWORD chars = static_cast<DWORD>(name.size());
            const LONG status = RegEnumValueW(key, index, &name[0], &chars, nullptr, nullptr, nullptr, nullptr);
            if (status == ERROR_NO_MORE_ITEMS)
                return true;
            if (status != ERROR_SUCCESS)
                return false;
            names_.insert(std::wstring(name.c_str(), chars));
        }
    }
    bool contains(const std::wstring& name) const { return names_.count(name) != 0; }
    void insert(const std::wstring& name) { names_.insert(name); }
    void erase(const std::wstring& name) { names_.erase(name); }

private:
    struct ignoringCase {
        bool operator()(const std::wstring& a, const std::wstring& b) const
        {
            return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                        TRUE) == CSTR_LESS_THAN;
        }
    };
    std::set<std::wstring, ignoringCase> names_;
};

} // namespace

readWriteSettingsToRegistryCopy::~readWriteSettingsToRegistryCopy()
{
    if (!written_)
        flush();
    delete[] fileName_;
}

bool readWriteSettingsToRegistryCopy::setFileName(const wchar_t* fileName)
{
    delete[] fileName_;
    fileName_ = nullptr;
    written_ = false;
    if (!fileName)
        return true;
    const size_t length = wcslen(fileName);
    fileName_ = new (std::nothrow) wchar_t[length + 1];
    if (!fileName_)
        return false;
    wmemcpy(fileName_, fileName, length + 1);
    return true;
}

bool readWriteSettingsToRegistryCopy::flush()
{
    if (!fileName_)
        return true;
    if (failed_)
        return false;
    memoryBuffer file;
    const bool saved = file.reserve(4 + recordBytes_.getLength()) && file.appendDword(records_) &&
                       file.append(recordBytes_.getData(), recordBytes_.getLength()) && file.saveToFile(fileName_);
    written_ = saved;
    return saved;
}

bool readWriteSettingsToRegistryCopy::addRecord(const wchar_t* name, DWORD type, const void* data, DWORD byteCount)
{
    written_ = false;
    if (failed_)
        return false;
    const size_t nameChars = name ? wcslen(name) : 0;
    if (!name || nameChars > maxValueNameChars || (byteCount && !data) || records_ == MAXDWORD) {
        // The registry back-end would have failed this one write; the copy goes on without it.
        return false;
    }
    const DWORD nameBytes = static_cast<DWORD>((nameChars + 1) * sizeof(wchar_t));
    const bool added = recordBytes_.appendDword(nameBytes) && recordBytes_.append(name, nameBytes) &&
                       recordBytes_.appendDword(type) && recordBytes_.appendDword(byteCount) &&
                       recordBytes_.append(data, byteCount);
    if (!added) {
        // A record half stored cannot be taken back: the whole copy is lost.
        failed_ = true;
        return false;
    }
    ++records_;
    return true;
}

bool readWriteSettingsToRegistryCopy::setText(const wchar_t* name, const wchar_t* text, size_t characters)
{
    if (characters >= MAXDWORD / sizeof(wchar_t))
        return false;
    return addRecord(name, REG_SZ, text, static_cast<DWORD>((characters + 1) * sizeof(wchar_t)));
}

bool readWriteSettingsToRegistryCopy::deleteIndexed(const wchar_t* prefix, DWORD count)
{
    if (count == 0)
        return true;
    return prefix && addRecord(prefix, deleteIndexedRecord, &count, sizeof count);
}

// ---------------------------------------------------------------------------------------
// Files

bool readWriteSettingsToRegistryCopy::checkFile(const BYTE* bytes, size_t byteCount, DWORD& records)
{
    DWORD count = 0;
    if (!walkRecords(bytes, byteCount, count, [](const settingsFileRecord&) { return true; }))
        return false;
    records = count;
    return true;
}

bool readWriteSettingsToRegistryCopy::applyToKey(const BYTE* bytes, size_t byteCount, HKEY key, DWORD& applied)
{
    applied = 0;
    DWORD records = 0;
    if (!checkFile(bytes, byteCount, records))
        return false;
    bool allApplied = true;
    // No memory for a name: the rest is not applied.
    const bool walked = outOfMemoryFails(false, [&] {
        // The names the key holds, so that a deletion asks the registry only for values that
        // are there: an indexed deletion of 1000 entries of a list of 3 costs 3 calls.
        keyValueNames present;
        const bool listed = present.read(key);
        std::wstring name; // never longer than a name of the file and an index
        registryValueFromBytes setter;
        auto remove = [&](const std::wstring& valueName) {
            if (listed && !present.contains(valueName))
                return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
            const LONG status = RegDeleteValueW(key, valueName.c_str());
            if (status == ERROR_SUCCESS)
                present.erase(valueName);
            return status;
        };
        walkRecords(bytes, byteCount, records, [&](const settingsFileRecord& record) {
            // The name in the file need not be aligned for wchar_t: it is copied first.
            record.copyName(name);
            LONG status = ERROR_SUCCESS;
            if (record.type == deleteValueRecord) {
                status = remove(name);
            } else if (record.type == deleteIndexedRecord) {
                const DWORD count = deletionCount(record);
                const size_t prefixChars = name.size();
                for (DWORD index = 0; index < count; ++index) {
                    name.resize(prefixChars);
                    name += std::to_wstring(index);
                    const LONG deleted = remove(name);
                    if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND)
                        status = deleted;
                }
            } else {
                // The registry may look at the character after a text that does not end in a
                // NUL: what follows the data is a NUL only where it followed the writer's text.
                const bool nulFollows = record.type == textBeforeNulRecord;
                status = setter.set(key, name.c_str(), nulFollows ? REG_SZ : record.type, record.data, record.dataBytes,
                                    nulFollows);
                if (status == ERROR_SUCCESS)
                    present.insert(name);
            }
            if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND)
                ++applied;
            else
                allApplied = false;
            return true;
        });
        return true;
    });
    return walked && allApplied;
}

// ---------------------------------------------------------------------------------------
// Reads: this writer keeps nothing to read.

bool readWriteSettingsToRegistryCopy::enumValueNames(const wchar_t*, valueNameMap&)
{
    return false;
}
bool readWriteSettingsToRegistryCopy::readWord(const wchar_t*, WORD&)
{
    return false;
}
bool readWriteSettingsToRegistryCopy::readStubString(const wchar_t*, stubString&)
{
    return false;
}
bool readWriteSettingsToRegistryCopy::readStubStringA(const char*, stubString&)
{
    return false;
}
bool readWriteSettingsToRegistryCopy::readStringVector(const wchar_t*, std::vector<CString>&)
{
    return false;
}
bool readWriteSettingsToRegistryCopy::readBinary64(const wchar_t*, ULARGE_INTEGER&)
{
    return false;
}
bool readWriteSettingsToRegistryCopy::readCString(const wchar_t*, CString&)
{
    return false;
}
bool readWriteSettingsToRegistryCopy::readInt64(const wchar_t*, __int64&)
{
    return false;
}
bool readWriteSettingsToRegistryCopy::readUInt64(const wchar_t*, unsigned __int64&)
{
    return false;
}
bool readWriteSettingsToRegistryCopy::readDword(const wchar_t*, DWORD&)
{
    return false;
}
bool readWriteSettingsToRegistryCopy::readDouble(const wchar_t*, double&)
{
    return false;
}
bool readWriteSettingsToRegistryCopy::readUInt(const wchar_t*, unsigned int&)
{
    return false;
}
bool readWriteSettingsToRegistryCopy::readInt(const wchar_t*, int&)
{
    return false;
}
bool readWriteSettingsToRegistryCopy::readWChar(const wchar_t*, wchar_t&)
{
    return false;
}
bool readWriteSettingsToRegistryCopy::readUChar(const wchar_t*, unsigned char&)
{
    return false;
}
bool readWriteSettingsToRegistryCopy::readChar(const wchar_t*, char&)
{
    return false;
}
bool readWriteSettingsToRegistryCopy::readCharBuffer(const char*, char*, DWORD)
{
    return false;
}
bool readWriteSettingsToRegistryCopy::readWCharBuffer(const wchar_t*, wchar_t*, DWORD)
{
    return false;
}
bool readWriteSettingsToRegistryCopy::readTimeT(const wchar_t*, time_t&)
{
    return false;
}
bool readWriteSettingsToRegistryCopy::readUIntArray(CStubVector<unsigned int>&, const wchar_t*)
{
    return false;
}
bool readWriteSettingsToRegistryCopy::readStringArray(CVector<stubString*>&, const wchar_t*)
{
    return false;
}
bool readWriteSettingsToRegistryCopy::readDllMap(dllMap&)
{
    return false;
}

// ---------------------------------------------------------------------------------------
// Writes: the names, types and bytes of readWriteSettingsToRegistry.

bool readWriteSettingsToRegistryCopy::writeStubString(const wchar_t*, const wchar_t* name, const stubString& value)
{
    return setText(name, value, static_cast<size_t>(value.GetLength()));
}

bool readWriteSettingsToRegistryCopy::writeStubStringA(const wchar_t*, const char* name, const stubString& value)
{
    if (!name)
        return false;
    // No memory for the wide name: this one write fails, as it would directly.
    return outOfMemoryFails(false, [&] {
        const stubString wideName(name);
        return setText(wideName, value, static_cast<size_t>(value.GetLength()));
    });
}

// The registry converts a narrow name and text from the ANSI code page (RegSetValueExA).
bool readWriteSettingsToRegistryCopy::writeStringA(const wchar_t*, const char* name, const char* text)
{
    if (!name)
        return false;
    // No memory for the wide texts: this one write fails, as it would directly.
    return outOfMemoryFails(false, [&] {
        const stubString wideName(name);
        if (!text)
            return addRecord(wideName, REG_SZ, nullptr, 0);
        const stubString wideText(text);
        return setText(wideName, wideText, static_cast<size_t>(wideText.GetLength()));
    });
}

bool readWriteSettingsToRegistryCopy::writeStringVector(const wchar_t* log, const wchar_t* base,
                                                        const std::vector<CString>& values)
{
    const DWORD count = static_cast<DWORD>(values.size());
    const valueName countName = valueName::vectorCount(base);
    writeDword(log, usable(countName), count);
    bool result = true;
    for (DWORD i = 0; i < count; ++i) {
        const valueName itemName = valueName::vectorItem(base, static_cast<int>(i));
        result = writeCString(log, usable(itemName), values[i]) && result;
    }
    return result;
}

bool readWriteSettingsToRegistryCopy::writeBinary64(const wchar_t*, const wchar_t* name, const ULARGE_INTEGER& value)
{
    const ULARGE_INTEGER copy = value;
    return addRecord(name, REG_BINARY, &copy, sizeof copy);
}

bool readWriteSettingsToRegistryCopy::writeCString(const wchar_t*, const wchar_t* name, const CString& value)
{
    const wchar_t* text = value;
    return setText(name, text, static_cast<size_t>(value.GetLength()));
}

bool readWriteSettingsToRegistryCopy::writeInt64(const wchar_t*, const wchar_t* name, const __int64& value)
{
    return addRecord(name, REG_DWORD, &value, sizeof value);
}

bool readWriteSettingsToRegistryCopy::writeUInt64(const wchar_t*, const wchar_t* name, const unsigned __int64& value)
{
    return addRecord(name, REG_DWORD, &value, sizeof value);
}

bool readWriteSettingsToRegistryCopy::writeDword(const wchar_t*, const wchar_t* name, const DWORD& value)
{
    return addRecord(name, REG_DWORD, &value, sizeof value);
}

bool readWriteSettingsToRegistryCopy::writeDouble(const wchar_t*, const wchar_t* name, const double& value)
{
    return addRecord(name, REG_BINARY, &value, sizeof value);
}

bool readWriteSettingsToRegistryCopy::writeWord(const wchar_t*, const wchar_t* name, const WORD& value)
{
    return addRecord(name, REG_DWORD, &value, sizeof value);
}

bool readWriteSettingsToRegistryCopy::writeUInt(const wchar_t*, const wchar_t* name, const unsigned int& value)
{
    return addRecord(name, REG_DWORD, &value, sizeof value);
}

bool readWriteSettingsToRegistryCopy::writeInt(const wchar_t*, const wchar_t* name, const int& value)
{
    return addRecord(name, REG_DWORD, &value, sizeof value);
}

bool readWriteSettingsToRegistryCopy::writeWChar(const wchar_t*, const wchar_t* name, const wchar_t& value)
{
    return addRecord(name, REG_BINARY, &value, sizeof value);
}

bool readWriteSettingsToRegistryCopy::writeUChar(const wchar_t*, const wchar_t* name, const unsigned char& value)
{
    return addRecord(name, REG_BINARY, &value, sizeof value);
}

bool readWriteSettingsToRegistryCopy::writeChar(const wchar_t*, const wchar_t* name, const char& value)
{
    return addRecord(name, REG_BINARY, &value, sizeof value);
}

// The whole buffer, as the registry back-end stores it: no NUL is added. A buffer that does
// not end in a NUL is looked at one character further, as the registry looks at it when the
// registry back-end hands it over.
bool readWriteSettingsToRegistryCopy::writeWCharBuffer(const wchar_t*, const wchar_t* name, const wchar_t* buffer,
                                                       DWORD bufferChars)
{
    if (bufferChars > MAXDWORD / sizeof(wchar_t))
        return false;
    const bool nulFollows = buffer && bufferChars > 0 && buffer[bufferChars - 1] != L'\0' && buffer[bufferChars] == L'\0';
    return addRecord(name, nulFollows ? textBeforeNulRecord : REG_SZ, buffer,
                     bufferChars * static_cast<DWORD>(sizeof(wchar_t)));
}

bool readWriteSettingsToRegistryCopy::writeTimeT(const wchar_t*, const wchar_t* name, const time_t& value)
{
    return addRecord(name, REG_DWORD, &value, sizeof value);
}

// ---------------------------------------------------------------------------------------
// Composite values

bool readWriteSettingsToRegistryCopy::writeUIntArray(const wchar_t*, const CStubVector<unsigned int>& values,
                                                     const wchar_t* base)
{
    for (unsigned int i = 0; i < values.GetCount(); ++i) {
        const DWORD value = values.GetAt(i);
        const valueName name = valueName::numberItem(base, i);
        addRecord(usable(name), REG_DWORD, &value, sizeof value);
    }
    return true;
}

bool readWriteSettingsToRegistryCopy::writeStringArray(const wchar_t* log, const CVector<stubString*>& values,
                                                       const wchar_t* base)
{
    bool result = true;
    for (unsigned int i = 0; i < values.GetCount(); ++i) {
        const stubString* item = values.GetAt(i);
        if (item) {
            const valueName name = valueName::stringListItem(base, i);
            result = writeStubString(log, usable(name), *item) && result;
        }
    }
    return result;
}

bool readWriteSettingsToRegistryCopy::deleteUIntArrayWithLog(const wchar_t*, const wchar_t* base, DWORD count)
{
    deleteIndexed(usable(valueName::numberPrefix(base)), count);
    return true;
}

bool readWriteSettingsToRegistryCopy::deleteMapValues(const wchar_t* base, DWORD count)
{
    deleteIndexed(usable(valueName::numberPrefix(base)), count);
    deleteIndexed(usable(valueName::stringListPrefix(base)), count);
    deleteIndexed(usable(valueName::stringPrefix(base)), count);
    return true;
}

bool readWriteSettingsToRegistryCopy::deleteStringArrayValues(const wchar_t* base, DWORD count)
{
    deleteIndexed(usable(valueName::stringListPrefix(base)), count);
    return true;
}

bool readWriteSettingsToRegistryCopy::deleteSValues(const wchar_t* base, DWORD count)
{
    deleteIndexed(usable(valueName::stringPrefix(base)), count);
    return true;
}

bool readWriteSettingsToRegistryCopy::deleteIValues(const wchar_t* base, DWORD count)
{
    deleteIndexed(usable(valueName::numberPrefix(base)), count);
    return true;
}

bool readWriteSettingsToRegistryCopy::writeDllMap(const wchar_t*, const dllMap& map)
{
    deleteSValues(L"dll", kDllEntriesCleared);
    deleteIValues(L"dll", kDllEntriesCleared);
    unsigned int i = 0;
    auto position = map.GetStartPosition();
    while (position) {
        const stubString* dllName = nullptr; // the map's own entry: nothing to allocate
        const unsigned int* number = nullptr;
        map.GetNextAssoc(position, dllName, number);
        const valueName nameValue = valueName::dllName(i);
        if (!setText(usable(nameValue), *dllName, static_cast<size_t>(dllName->GetLength())))
            continue; // the next entry takes this index, as in the registry
        const DWORD value = *number;
        const valueName numberValue = valueName::dllNumber(i);
        if (!addRecord(usable(numberValue), REG_DWORD, &value, sizeof value))
            continue;
        ++i;
    }
    return true;
}
