#include "storage/readWriteSettingsToRegistry.h"

#include <algorithm>
#include <vector>

#include "containers/CVector.h"
#include "containers/hashMap.h"
#include "diagnostics/logFile.h"
#include "platform/framework/CString.h"
#include "platform/support/stubString.h"
#include "storage/prefixedValueNames.h"
#include "storage/valueName.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// Texts that fit here are read with one query; longer ones are read again at their size.
const DWORD kTextChars = 261;
// Buffers of the value walks.
const DWORD kDllNameChars = 520;
const DWORD kDllDataBytes = 1040;
const DWORD kDllBufferChars = 260;
// Indices of the DLL map cleared before it is rewritten.
const DWORD kDllEntriesCleared = 100;

// Characters before the first NUL among the first `chars`.
DWORD textLength(const wchar_t* text, DWORD chars)
{
    DWORD length = 0;
    while (length < chars && text[length] != L'\0')
        ++length;
    return length;
}

DWORD textLength(const char* text, DWORD bytes)
{
    DWORD length = 0;
    while (length < bytes && text[length] != '\0')
        ++length;
    return length;
}

// After a successful buffer read of `dataBytes` bytes: a text without a NUL in the data is
// ended right after the data, or in the last element when the data fills the buffer.
template <typename Char> void endWithNul(Char* buffer, DWORD elements, DWORD dataBytes)
{
    if (elements == 0)
        return;
    DWORD whole = dataBytes / sizeof(Char);
    if (whole > elements)
        whole = elements;
    if (textLength(buffer, whole) < whole)
        return;
    DWORD touched = (dataBytes + sizeof(Char) - 1) / sizeof(Char);
    buffer[touched < elements ? touched : elements - 1] = 0;
}

// Reports a failed write to the log; a report that cannot be made costs the write nothing.
template <class Name> void report(const wchar_t* log, LONG status, const char* operation, Name name)
{
    if (!log)
        return;
    outOfMemoryFails(false, [&] {
        logFile::writeErrorToLogFile(log, static_cast<DWORD>(status), operation, name);
        return true;
    });
}

// Sets a name map's entry; false when it could not be made (out of memory; the map is then as
// it was).
bool setName(readWriteSettings::valueNameMap& names, const wchar_t* name, const wchar_t* value)
{
    return names.SetAt(name, value);
}

bool isTextType(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Whether RegQueryValueExW of this value into a buffer of bufferBytes answers with the stored
// data alone (or with ERROR_MORE_DATA, the data being longer). After text data that does not
// end with a NUL character the registry may add one where the buffer has room (Wine does, as
// NT does); such a read is left to the registry.
bool answeredByData(const registryValueSnapshot::value& stored, DWORD bufferBytes)
{
    if (stored.dataBytes > bufferBytes || !isTextType(stored.type) || stored.dataBytes == 0)
        return true;
    if (stored.dataBytes % sizeof(wchar_t) == 0) {
        wchar_t last = 0;
        std::memcpy(&last, stored.data + stored.dataBytes - sizeof(wchar_t), sizeof last);
        if (last == L'\0')
            return true;
    }
    return stored.dataBytes == bufferBytes && bufferBytes >= sizeof(wchar_t);
}

} // namespace

// ---------------------------------------------------------------------------------------
// The snapshot

bool readWriteSettingsToRegistry::preloadValues()
{
    return keptValues() != nullptr;
}

void readWriteSettingsToRegistry::useValueSnapshot(bool use)
{
    snapshotAllowed = use;
    if (!use)
        forgetValues();
}

const registryValueSnapshot* readWriteSettingsToRegistry::keptValues()
{
    if (!snapshotAllowed || !currentKey)
        return nullptr;
    if (!valueSnapshot.taken() && !valueSnapshot.take(currentKey))
        return nullptr; // no memory for it: the reads ask the registry
    return &valueSnapshot;
}

template <class Use> bool readWriteSettingsToRegistry::withWalk(Use use)
{
    if (const registryValueSnapshot* kept = keptValues())
        return use(*kept);
    registryValueSnapshot once; // without a key: empty, nothing listed
    if (currentKey && !once.take(currentKey))
        return false;
    return use(once);
}

registryValueSnapshot::lookup readWriteSettingsToRegistry::snapshotLookup(const wchar_t* name,
                                                                          registryValueSnapshot::value& found) const
{
    return valueSnapshot.taken() ? valueSnapshot.find(name, found) : registryValueSnapshot::lookup::unknown;
}

void readWriteSettingsToRegistry::forgetValues()
{
    if (valueSnapshot.taken())
        valueSnapshot.clear();
}

// ---------------------------------------------------------------------------------------
// Reads

bool readWriteSettingsToRegistry::queryScalar(const wchar_t* name, void* value, DWORD bytes)
{
    if (!currentKey)
        return false;
    registryValueSnapshot::value stored;
    const registryValueSnapshot::lookup known = snapshotLookup(name, stored);
    if (known == registryValueSnapshot::lookup::absent)
        return false;
    if (known == registryValueSnapshot::lookup::found && answeredByData(stored, bytes)) {
        if (stored.dataBytes > bytes)
            return false;
        std::memcpy(value, stored.data, stored.dataBytes);
        return true;
    }
    // The query works on a copy, so that a failed read leaves the caller's variable exactly
    // as it was and shorter data fills only its first bytes.
    BYTE data[8];
    std::memcpy(data, value, bytes);
    DWORD size = bytes;
    if (RegQueryValueExW(currentKey, name, nullptr, nullptr, data, &size) != ERROR_SUCCESS)
        return false;
    std::memcpy(value, data, bytes);
    return true;
}

bool readWriteSettingsToRegistry::readWord(const wchar_t* name, WORD& value)
{
    return queryScalar(name, &value, sizeof value);
}

bool readWriteSettingsToRegistry::readBinary64(const wchar_t* name, ULARGE_INTEGER& value)
{
    return queryScalar(name, &value, sizeof value);
}

bool readWriteSettingsToRegistry::readInt64(const wchar_t* name, __int64& value)
{
    return queryScalar(name, &value, sizeof value);
}

bool readWriteSettingsToRegistry::readUInt64(const wchar_t* name, unsigned __int64& value)
{
    return queryScalar(name, &value, sizeof value);
}

bool readWriteSettingsToRegistry::readDword(const wchar_t* name, DWORD& value)
{
    return queryScalar(name, &value, sizeof value);
}

bool readWriteSettingsToRegistry::readDouble(const wchar_t* name, double& value)
{
    return queryScalar(name, &value, sizeof value);
}

bool readWriteSettingsToRegistry::readUInt(const wchar_t* name, unsigned int& value)
{
    return queryScalar(name, &value, sizeof value);
}

bool readWriteSettingsToRegistry::readInt(const wchar_t* name, int& value)
{
    return queryScalar(name, &value, sizeof value);
}

bool readWriteSettingsToRegistry::readWChar(const wchar_t* name, wchar_t& value)
{
    return queryScalar(name, &value, sizeof value);
}

bool readWriteSettingsToRegistry::readUChar(const wchar_t* name, unsigned char& value)
{
    return queryScalar(name, &value, sizeof value);
}

bool readWriteSettingsToRegistry::readChar(const wchar_t* name, char& value)
{
    return queryScalar(name, &value, sizeof value);
}

bool readWriteSettingsToRegistry::readTimeT(const wchar_t* name, time_t& value)
{
    return queryScalar(name, &value, sizeof value);
}

bool readWriteSettingsToRegistry::queryText(const wchar_t* name, stubString& text)
{
    if (!currentKey)
        return false;
    registryValueSnapshot::value stored;
    const registryValueSnapshot::lookup known = snapshotLookup(name, stored);
    if (known == registryValueSnapshot::lookup::absent)
        return false;
    if (known == registryValueSnapshot::lookup::found && stored.dataBytes <= kTextChars * sizeof(wchar_t)) {
        // What the first query would give: the data fits its buffer.
        const wchar_t* data = reinterpret_cast<const wchar_t*>(stored.data);
        text = stubString(data, static_cast<int>(textLength(data, stored.dataBytes / sizeof(wchar_t))));
        return true;
    }
    wchar_t local[kTextChars];
    DWORD size = sizeof local;
    LONG status = RegQueryValueExW(currentKey, name, nullptr, nullptr, reinterpret_cast<BYTE*>(local), &size);
    if (status == ERROR_SUCCESS) {
        text = stubString(local, static_cast<int>(textLength(local, size / sizeof(wchar_t))));
        return true;
    }
    if (status != ERROR_MORE_DATA)
        return false;
    std::wstring large(size / sizeof(wchar_t) + 1, L'\0');
    DWORD largeSize = static_cast<DWORD>(large.size() * sizeof(wchar_t));
    if (RegQueryValueExW(currentKey, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&large[0]), &largeSize) !=
        ERROR_SUCCESS)
        return false;
    text = stubString(large.c_str(), static_cast<int>(textLength(large.c_str(), largeSize / sizeof(wchar_t))));
    return true;
}

bool readWriteSettingsToRegistry::readStubString(const wchar_t* name, stubString& value)
{
    return outOfMemoryFails(false, [&] { return queryText(name, value); });
}

bool readWriteSettingsToRegistry::readCString(const wchar_t* name, CString& value)
{
    return outOfMemoryFails(false, [&] {
        stubString text;
        if (!queryText(name, text))
            return false;
        value = text.c_str();
        return true;
    });
}

bool readWriteSettingsToRegistry::readStubStringA(const char* name, stubString& value)
{
    return outOfMemoryFails(false, [&] { return queryNarrowText(name, value); });
}

bool readWriteSettingsToRegistry::queryNarrowText(const char* name, stubString& value)
{
    if (!currentKey)
        return false;
    char local[kTextChars * sizeof(wchar_t)];
    DWORD size = sizeof local;
    LONG status = RegQueryValueExA(currentKey, name, nullptr, nullptr, reinterpret_cast<BYTE*>(local), &size);
    if (status == ERROR_SUCCESS) {
        value = std::string(local, textLength(local, size)).c_str();
        return true;
    }
    if (status != ERROR_MORE_DATA)
        return false;
    std::string large(size + 1, '\0');
    DWORD largeSize = static_cast<DWORD>(large.size());
    if (RegQueryValueExA(currentKey, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&large[0]), &largeSize) !=
        ERROR_SUCCESS)
        return false;
    value = std::string(large.c_str(), textLength(large.c_str(), largeSize)).c_str();
    return true;
}

// A value a little longer than the buffer whose surplus is only NULs still holds a text that
// fits: a whole 260-character buffer stored by the settings file (its records keep a final
// NUL after the buffer, 522 bytes) must read back into a 260-character buffer. Anything else
// that does not fit stays ERROR_MORE_DATA.
LONG readWriteSettingsToRegistry::readPaddedText(const wchar_t* name, wchar_t* buffer, DWORD bufferChars,
                                                 DWORD& dataBytes)
{
    if (dataBytes == 0 || dataBytes > 64 * 1024 || bufferChars == 0)
        return ERROR_MORE_DATA;
    std::vector<wchar_t> whole((dataBytes + sizeof(wchar_t) - 1) / sizeof(wchar_t) + 1, L'\0');
    DWORD size = static_cast<DWORD>(whole.size() * sizeof(wchar_t));
    if (RegQueryValueExW(currentKey, name, nullptr, nullptr, reinterpret_cast<BYTE*>(whole.data()), &size) !=
        ERROR_SUCCESS)
        return ERROR_MORE_DATA;
    const size_t dataChars = (size + sizeof(wchar_t) - 1) / sizeof(wchar_t);
    for (size_t i = bufferChars; i < dataChars; ++i)
        if (whole[i] != L'\0')
            return ERROR_MORE_DATA;
    const size_t copied = dataChars < bufferChars ? dataChars : bufferChars;
    std::copy(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(copied), buffer);
    dataBytes = static_cast<DWORD>(copied * sizeof(wchar_t));
    return ERROR_SUCCESS;
}

bool readWriteSettingsToRegistry::readWCharBuffer(const wchar_t* name, wchar_t* buffer, DWORD bufferChars)
{
    return outOfMemoryFails(false, [&] { return queryBuffer(name, buffer, bufferChars); });
}

bool readWriteSettingsToRegistry::queryBuffer(const wchar_t* name, wchar_t* buffer, DWORD bufferChars)
{
    if (!currentKey)
        return false;
    DWORD size = bufferChars <= MAXDWORD / sizeof(wchar_t) ? bufferChars * sizeof(wchar_t) : MAXDWORD - 1;
    registryValueSnapshot::value stored;
    const registryValueSnapshot::lookup known = buffer ? snapshotLookup(name, stored) : registryValueSnapshot::lookup::unknown;
    if (known == registryValueSnapshot::lookup::absent) {
        if (bufferChars > 0)
            buffer[0] = L'\0';
        return false;
    }
    // Data longer than the buffer goes to the registry, which reads it whole for the padding test.
    if (known == registryValueSnapshot::lookup::found && stored.dataBytes <= size && answeredByData(stored, size)) {
        std::memcpy(buffer, stored.data, stored.dataBytes);
        endWithNul(buffer, bufferChars, stored.dataBytes);
        return true;
    }
    LONG status = RegQueryValueExW(currentKey, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    if (status == ERROR_MORE_DATA && buffer)
        status = readPaddedText(name, buffer, bufferChars, size);
    if (status != ERROR_SUCCESS) {
        if (buffer && bufferChars > 0)
            buffer[0] = L'\0';
        return false;
    }
    if (buffer)
        endWithNul(buffer, bufferChars, size);
    return true;
}

bool readWriteSettingsToRegistry::readCharBuffer(const char* name, char* buffer, DWORD bufferBytes)
{
    if (!currentKey)
        return false;
    DWORD size = bufferBytes;
    if (RegQueryValueExA(currentKey, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS) {
        if (buffer && bufferBytes > 0)
            buffer[0] = '\0';
        return false;
    }
    if (buffer)
        endWithNul(buffer, bufferBytes, size);
    return true;
}

// ---------------------------------------------------------------------------------------
// Writes

LONG readWriteSettingsToRegistry::setReported(const wchar_t* log, const wchar_t* name, DWORD type, const void* data,
                                              DWORD bytes, const char* operation)
{
    forgetValues();
    LONG status = RegSetValueExW(currentKey, name, 0, type, static_cast<const BYTE*>(data), bytes);
    report(log, status, operation, name);
    return status;
}

bool readWriteSettingsToRegistry::setScalar(const wchar_t* log, const wchar_t* name, DWORD type, const void* data,
                                            DWORD bytes, const char* operation)
{
    if (!currentKey)
        return false;
    return setReported(log, name, type, data, bytes, operation) == ERROR_SUCCESS;
}

bool readWriteSettingsToRegistry::writeStubString(const wchar_t* log, const wchar_t* name, const stubString& value)
{
    const wchar_t* text = value;
    return setScalar(log, name, REG_SZ, text, static_cast<DWORD>((value.GetLength() + 1) * sizeof(wchar_t)),
                     "setting string value");
}

bool readWriteSettingsToRegistry::writeStubStringA(const wchar_t* log, const char* name, const stubString& value)
{
    if (!currentKey)
        return false;
    forgetValues();
    return outOfMemoryFails(false, [&] {
        stubString wideName(name);
        const wchar_t* text = value;
        LONG status = RegSetValueExW(currentKey, wideName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                     static_cast<DWORD>((value.GetLength() + 1) * sizeof(wchar_t)));
        report(log, status, "setting string value", name);
        return status == ERROR_SUCCESS;
    });
}

bool readWriteSettingsToRegistry::writeStringA(const wchar_t* log, const char* name, const char* text)
{
    if (!currentKey)
        return false;
    forgetValues();
    DWORD bytes = text ? static_cast<DWORD>(std::strlen(text) + 1) : 0;
    LONG status = RegSetValueExA(currentKey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes);
    report(log, status, "setting string value", name);
    return status == ERROR_SUCCESS;
}

bool readWriteSettingsToRegistry::writeCString(const wchar_t* log, const wchar_t* name, const CString& value)
{
    const wchar_t* text = value;
    return setScalar(log, name, REG_SZ, text, static_cast<DWORD>((value.GetLength() + 1) * sizeof(wchar_t)),
                     "setting string value");
}

bool readWriteSettingsToRegistry::writeWCharBuffer(const wchar_t* log, const wchar_t* name, const wchar_t* buffer,
                                                   DWORD bufferChars)
{
    DWORD bytes = bufferChars <= MAXDWORD / sizeof(wchar_t) ? bufferChars * sizeof(wchar_t) : MAXDWORD - 1;
    return setScalar(log, name, REG_SZ, buffer, bytes, "setting string value");
}

bool readWriteSettingsToRegistry::writeBinary64(const wchar_t* log, const wchar_t* name, const ULARGE_INTEGER& value)
{
    ULARGE_INTEGER copy = value;
    return setScalar(log, name, REG_BINARY, &copy, sizeof copy, "setting string value");
}

bool readWriteSettingsToRegistry::writeInt64(const wchar_t* log, const wchar_t* name, const __int64& value)
{
    return setScalar(log, name, REG_DWORD, &value, sizeof value, "setting unsigned __int64 value");
}

bool readWriteSettingsToRegistry::writeUInt64(const wchar_t* log, const wchar_t* name, const unsigned __int64& value)
{
    return setScalar(log, name, REG_DWORD, &value, sizeof value, "setting unsigned __int64 value");
}

bool readWriteSettingsToRegistry::writeDword(const wchar_t* log, const wchar_t* name, const DWORD& value)
{
    return setScalar(log, name, REG_DWORD, &value, sizeof value, "setting dword value");
}

bool readWriteSettingsToRegistry::writeDouble(const wchar_t* log, const wchar_t* name, const double& value)
{
    return setScalar(log, name, REG_BINARY, &value, sizeof value, "setting double value");
}

bool readWriteSettingsToRegistry::writeWord(const wchar_t* log, const wchar_t* name, const WORD& value)
{
    return setScalar(log, name, REG_DWORD, &value, sizeof value, "setting dword value");
}

bool readWriteSettingsToRegistry::writeUInt(const wchar_t* log, const wchar_t* name, const unsigned int& value)
{
    return setScalar(log, name, REG_DWORD, &value, sizeof value, "setting unsigned int value");
}

bool readWriteSettingsToRegistry::writeInt(const wchar_t* log, const wchar_t* name, const int& value)
{
    return setScalar(log, name, REG_DWORD, &value, sizeof value, "setting int value");
}

bool readWriteSettingsToRegistry::writeWChar(const wchar_t* log, const wchar_t* name, const wchar_t& value)
{
    return setScalar(log, name, REG_BINARY, &value, sizeof value, "setting wchar_t value");
}

bool readWriteSettingsToRegistry::writeUChar(const wchar_t* log, const wchar_t* name, const unsigned char& value)
{
    return setScalar(log, name, REG_BINARY, &value, sizeof value, "setting unsigned char value");
}

bool readWriteSettingsToRegistry::writeChar(const wchar_t* log, const wchar_t* name, const char& value)
{
    return setScalar(log, name, REG_BINARY, &value, sizeof value, "setting char value");
}

bool readWriteSettingsToRegistry::writeTimeT(const wchar_t* log, const wchar_t* name, const time_t& value)
{
    return setScalar(log, name, REG_DWORD, &value, sizeof value, "setting unsigned time_t value");
}

// ---------------------------------------------------------------------------------------
// Value names

bool readWriteSettingsToRegistry::enumValueNames(const wchar_t* prefix, valueNameMap& names)
{
    if (!prefix)
        return false;
    return outOfMemoryFails(false, [&] {
        return withWalk([&](const registryValueSnapshot& walked) {
            bool all = true;
            walked.forEachListed(prefix, [&](const registryValueSnapshot::value& listed) {
                all = all && setName(names, listed.name, listed.name);
            });
            return all;
        });
    });
}

// ---------------------------------------------------------------------------------------
// String vectors

bool readWriteSettingsToRegistry::readStringVector(const wchar_t* base, std::vector<CString>& values)
{
    return outOfMemoryFails(false, [&] { return readVectorItems(base, values); });
}

bool readWriteSettingsToRegistry::readVectorItems(const wchar_t* base, std::vector<CString>& values)
{
    DWORD count = 0;
    const valueName countName = valueName::vectorCount(base);
    if (countName.ok())
        readDword(countName, count);
    if (count > getMaxArrayItems())
        count = getMaxArrayItems(); // a stored count is outside input: no endless walk
    values.clear();
    bool result = true;
    for (DWORD i = 0; i < count; ++i) {
        CString item;
        const valueName itemName = valueName::vectorItem(base, static_cast<int>(i));
        if (!itemName.ok() || !readCString(itemName, item)) {
            result = false;
            continue;
        }
        if (!item.IsEmpty())
            values.push_back(item);
    }
    return result;
}

bool readWriteSettingsToRegistry::writeStringVector(const wchar_t* log, const wchar_t* base,
                                                    const std::vector<CString>& values)
{
    return writeStringVectorItems(log, base, values);
}

// ---------------------------------------------------------------------------------------
// Unsigned arrays

bool readWriteSettingsToRegistry::readUIntArray(CStubVector<unsigned int>& values, const wchar_t* base)
{
    const valueName prefix = valueName::numberPrefix(base);
    if (!prefix.ok())
        return true;
    return outOfMemoryFails(false, [&] { return readNumberItems(prefix, values); });
}

bool readWriteSettingsToRegistry::readNumberItems(const valueName& prefix, CStubVector<unsigned int>& values)
{
    const prefixedValueNames names(*this, prefix);
    if (!names.listed())
        return false; // not every name could be kept
    bool all = true;
    values.Reserve(names.count());
    // The index comes from a name anyone may have stored: only an index below the longest list
    // the engine keeps is taken, so that no name makes the array grow to it (gigabytes for
    // "…I2147483647").
    names.forEachIndexed([&](const stubString& name, unsigned int index) {
        DWORD value = 0;
        if (!readDword(name, value))
            return;
        if (values.SetAtGrow(index, value) != vectorSuccess)
            all = false; // the array cannot grow: this element is lost
    });
    return all;
}

bool readWriteSettingsToRegistry::writeUIntArray(const wchar_t* log, const CStubVector<unsigned int>& values,
                                                 const wchar_t* base)
{
    for (unsigned int i = 0; i < values.GetCount(); ++i) {
        DWORD value = values.GetAt(i);
        const valueName itemName = valueName::numberItem(base, i);
        if (itemName.ok())
            setReported(log, itemName, REG_DWORD, &value, sizeof value, "set value");
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// String lists

bool readWriteSettingsToRegistry::readStringArray(CVector<stubString*>& values, const wchar_t* base)
{
    const valueName prefix = valueName::stringListPrefix(base);
    if (!prefix.ok())
        return true;
    // The walk gives every listed name with its data, which is what reading each name again
    // would give (the text up to its first NUL or the end of the data). The names go into a
    // name map as enumValueNames fills it, each mapped to its text, so the list keeps the map's
    // walk order.
    return outOfMemoryFails(false, [&] { return readListItems(prefix, values); });
}

bool readWriteSettingsToRegistry::readListItems(const valueName& prefix, CVector<stubString*>& values)
{
    valueNameMap texts(10);
    const bool walked = withWalk([&](const registryValueSnapshot& snapshot) {
        bool all = true;
        snapshot.forEachListed(prefix, [&](const registryValueSnapshot::value& listed) {
            const wchar_t* data = reinterpret_cast<const wchar_t*>(listed.data);
            const stubString text(data, static_cast<int>(textLength(data, listed.dataBytes / sizeof(wchar_t))));
            all = all && setName(texts, listed.name, text);
        });
        return all;
    });
    if (!walked)
        return false;
    auto position = texts.GetStartPosition();
    while (position) {
        const stubString* name = nullptr;
        const stubString* text = nullptr;
        texts.GetNextAssoc(position, name, text);
        stubString* item = new stubString(*text);
        if (values.Add(item) != vectorSuccess) {
            delete item; // the list could not grow: not added, not leaked
            return false;
        }
    }
    return true;
}

bool readWriteSettingsToRegistry::writeStringArray(const wchar_t* log, const CVector<stubString*>& values,
                                                   const wchar_t* base)
{
    bool result = true;
    for (unsigned int i = 0; i < values.GetCount(); ++i) {
        const stubString* item = values.GetAt(i);
        if (!item)
            continue;
        const valueName itemName = valueName::stringListItem(base, i);
        result = itemName.ok() && writeStubString(log, itemName, *item) && result;
    }
    return result;
}

// ---------------------------------------------------------------------------------------
// Deletes

void readWriteSettingsToRegistry::deleteIndexed(const wchar_t* base, valueName::itemPattern pattern, DWORD count)
{
    forgetValues();
    if (!currentKey)
        return;
    for (DWORD i = 0; i < count; ++i) {
        const valueName itemName = pattern(base, i);
        if (itemName.ok())
            RegDeleteValueW(currentKey, itemName); // a missing value is no failure
    }
}

bool readWriteSettingsToRegistry::deleteUIntArrayWithLog(const wchar_t* /*log*/, const wchar_t* base, DWORD count)
{
    deleteIndexed(base, valueName::numberItem, count);
    return true;
}

bool readWriteSettingsToRegistry::deleteMapValues(const wchar_t* base, DWORD count)
{
    deleteIndexed(base, valueName::numberItem, count);
    deleteIndexed(base, valueName::stringListItem, count);
    deleteIndexed(base, valueName::stringItem, count);
    return true;
}

bool readWriteSettingsToRegistry::deleteStringArrayValues(const wchar_t* base, DWORD count)
{
    deleteIndexed(base, valueName::stringListItem, count);
    return true;
}

bool readWriteSettingsToRegistry::deleteSValues(const wchar_t* base, DWORD count)
{
    deleteIndexed(base, valueName::stringItem, count);
    return true;
}

bool readWriteSettingsToRegistry::deleteIValues(const wchar_t* base, DWORD count)
{
    deleteIndexed(base, valueName::numberItem, count);
    return true;
}

// ---------------------------------------------------------------------------------------
// The DLL map

namespace {

// The DLL map's own walk (name buffer 520 characters, data buffer 1040 bytes): the values of
// the key that counts(type, dataBytes) accepts. ERROR_MORE_DATA skips an index, any other
// failure ends the walk.
template <class Counts> DWORD countDllCandidates(HKEY key, Counts counts)
{
    DWORD candidates = 0;
    for (DWORD index = 0;; ++index) {
        wchar_t name[kDllNameChars] = {};
        BYTE data[kDllDataBytes] = {};
        DWORD nameChars = kDllNameChars;
        DWORD dataBytes = kDllDataBytes;
        DWORD type = REG_NONE;
        LONG status = RegEnumValueW(key, index, name, &nameChars, nullptr, &type, data, &dataBytes);
        if (status == ERROR_MORE_DATA)
            continue;
        if (status != ERROR_SUCCESS)
            break;
        if (counts(type, dataBytes))
            ++candidates;
    }
    return candidates;
}

} // namespace

bool readWriteSettingsToRegistry::readDllMap(dllMap& map)
{
    map.RemoveAll();
    return outOfMemoryFails(false, [&] { return readDllPairs(map); });
}

bool readWriteSettingsToRegistry::readDllPairs(dllMap& map)
{
    // Every text and every 4-byte number of the key counts; half of them are taken as pairs.
    const auto counts = [](DWORD type, DWORD dataBytes) {
        return type == REG_SZ || (type == REG_DWORD && dataBytes == 4);
    };
    DWORD candidates = 0;
    const registryValueSnapshot* kept = keptValues();
    if (kept == nullptr || !kept->countValues(kDllNameChars, kDllDataBytes, counts, candidates))
        candidates = countDllCandidates(currentKey, counts);
    // The pairs are read by a second reader on the key, or, where this object keeps a
    // snapshot, from the snapshot (the same answers without a query each); either way not
    // through the reads that a class derived from this one may override.
    readWriteSettingsToRegistry pairs;
    pairs.setKey(currentKey);
    readWriteSettingsToRegistry& source = kept != nullptr ? *this : pairs;
    for (DWORD i = 0; i < candidates / 2; ++i) {
        DWORD number = 0;
        wchar_t dllName[kDllBufferChars] = {};
        bool numberRead = source.readWriteSettingsToRegistry::readDword(valueName::dllNumber(i), number);
        bool nameRead =
            source.readWriteSettingsToRegistry::readWCharBuffer(valueName::dllName(i), dllName, kDllBufferChars);
        if (numberRead && nameRead && !map.SetAt(dllName, number))
            return false; // no entry could be made
    }
    return true;
}

bool readWriteSettingsToRegistry::writeDllMap(const wchar_t* log, const dllMap& map)
{
    deleteSValues(L"dll", kDllEntriesCleared);
    deleteIValues(L"dll", kDllEntriesCleared);
    return outOfMemoryFails(false, [&] { return writeDllPairs(log, map); });
}

bool readWriteSettingsToRegistry::writeDllPairs(const wchar_t* log, const dllMap& map)
{
    unsigned int i = 0;
    auto position = map.GetStartPosition();
    while (position) {
        stubString dllName;
        unsigned int number = 0;
        map.GetNextAssoc(position, dllName, number);
        const wchar_t* text = dllName;
        if (setReported(log, valueName::dllName(i), REG_SZ, text,
                        static_cast<DWORD>((dllName.GetLength() + 1) * sizeof(wchar_t)),
                        "set string value") != ERROR_SUCCESS)
            continue; // the next entry takes this index
        DWORD value = number;
        if (setReported(log, valueName::dllNumber(i), REG_DWORD, &value, sizeof value, "set dword value") !=
            ERROR_SUCCESS)
            continue;
        ++i;
    }
    return true;
}
