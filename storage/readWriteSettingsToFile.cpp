#include "storage/readWriteSettingsToFile.h"

#include "containers/CVector.h"
#include "containers/hashMap.h"
#include "platform/framework/CString.h"
#include "platform/support/stubString.h"
#include "storage/memoryBuffer.h"
#include "storage/registryValueFromBytes.h"
#include "storage/valueName.h"

#include <cstring>
#include <cwchar>
#include <new>

namespace {

const DWORD typeString = REG_SZ;    // 1
const DWORD typeNumber = REG_DWORD; // 4

// Narrow names of readCharBuffer and writeStringA become wide byte by byte.
std::wstring widenBytes(const char* text)
{
    std::wstring wide;
    for (; text && *text; ++text)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(*text));
    return wide;
}

// Number of characters of a stored string up to its first NUL or the end of its data.
size_t textLength(const readWriteSettingsToFile::valueEntry& entry)
{
    size_t characters = entry.byteCount() / sizeof(wchar_t);
    const wchar_t* text = reinterpret_cast<const wchar_t*>(entry.bytes());
    size_t length = 0;
    while (length < characters && text[length] != L'\0')
        ++length;
    return length;
}

// The data as a NUL-terminated wide text (entries keep their data aligned by allocation).
std::wstring textOf(const readWriteSettingsToFile::valueEntry& entry)
{
    const size_t length = textLength(entry);
    return length ? std::wstring(reinterpret_cast<const wchar_t*>(entry.bytes()), length) : std::wstring();
}

} // namespace

readWriteSettingsToFile::readWriteSettingsToFile() = default;

readWriteSettingsToFile::~readWriteSettingsToFile()
{
    flush();
    removeAllValues();
    delete[] fileName_;
}

void readWriteSettingsToFile::setFileName(const wchar_t* fileName)
{
    delete[] fileName_;
    fileName_ = nullptr;
    fileNameLost_ = false;
    if (!fileName)
        return;
    size_t length = wcslen(fileName);
    fileName_ = new (std::nothrow) wchar_t[length + 1];
    if (fileName_)
        wmemcpy(fileName_, fileName, length + 1);
    else
        fileNameLost_ = true; // flush cannot write the file it was given: it fails
}

void readWriteSettingsToFile::removeAllValues()
{
    store_.clear();
}

readWriteSettingsToFile::valueEntry* readWriteSettingsToFile::storeBytes(std::wstring_view name, DWORD type,
                                                                         const char* bytes, size_t byteCount,
                                                                         size_t nulBytes)
{
    return outOfMemoryFails(static_cast<valueEntry*>(nullptr), [&] {
        // Data of up to 15 bytes (every number) fits in the room every string has of its own
        // (an entry's, new or not), so that only the entry can fail to be made.
        if (byteCount + nulBytes <= 15) {
            valueEntry& entry = store_.findOrAdd(name);
            entry.type = type;
            entry.data.assign(bytes ? bytes : "", byteCount);
            entry.data.append(nulBytes, '\0');
            return &entry;
        }
        // Everything that can fail is made before the store changes: the bytes, then the entry.
        std::string copy;
        copy.reserve(byteCount + nulBytes);
        if (byteCount)
            copy.assign(bytes, byteCount);
        copy.append(nulBytes, '\0');
        valueEntry& entry = store_.findOrAdd(name);
        entry.type = type;
        entry.data.swap(copy);
        return &entry;
    });
}

readWriteSettingsToFile::valueEntry* readWriteSettingsToFile::setValue(const wchar_t* name, DWORD type, DWORD byteCount,
                                                                       const void* data)
{
    if (!name || (byteCount && !data))
        return nullptr;
    return storeBytes(name, type, static_cast<const char*>(data), byteCount);
}

bool readWriteSettingsToFile::deleteValue(const wchar_t* name)
{
    if (!name)
        return true;
    store_.erase(std::wstring_view(name));
    return true;
}

const readWriteSettingsToFile::valueEntry* readWriteSettingsToFile::findValue(const wchar_t* name) const
{
    if (!name)
        return nullptr;
    return store_.find(std::wstring_view(name));
}

// ---- the settings file ----

bool readWriteSettingsToFile::flush()
{
    if (!fileName_)
        return !fileNameLost_;
    // The file's size is known before it is built: one block, filled record by record.
    const fileValueStore::orderedValues values = store_.ordered();
    size_t total = 4;
    for (const auto& item : values)
        total += 12 + (item.first.size() + 1) * sizeof(wchar_t) + item.second.data.size();
    if (total > MAXDWORD)
        return false;
    memoryBuffer buffer;
    BYTE* at = buffer.reserve(total) ? buffer.appendSpace(total) : nullptr;
    if (!at)
        return false;
    auto put = [&at](const void* bytes, size_t count) {
        if (count)
            memcpy(at, bytes, count);
        at += count;
    };
    auto putDword = [&at](DWORD value) {
        for (int shift = 0; shift < 32; shift += 8)
            *at++ = static_cast<BYTE>(value >> shift);
    };
    putDword(static_cast<DWORD>(values.size()));
    for (const auto& item : values) {
        const valueEntry& entry = item.second;
        const DWORD nameBytes = static_cast<DWORD>((item.first.size() + 1) * sizeof(wchar_t));
        putDword(nameBytes);
        put(item.first.data(), nameBytes); // the arena keeps the NUL after the name
        putDword(entry.type);
        putDword(entry.byteCount());
        put(entry.data.data(), entry.data.size());
    }
    return buffer.saveToFile(fileName_);
}

bool readWriteSettingsToFile::loadFromFile(const wchar_t* fileName)
{
    removeAllValues();
    memoryBuffer buffer;
    if (!buffer.loadFromFile(fileName))
        return false;
    return loadFromMemory(buffer.getData(), buffer.getLength());
}

bool readWriteSettingsToFile::loadFromMemory(const BYTE* bytes, size_t length)
{
    removeAllValues();
    // The load keeps every record before the first one that does not fit or whose name is
    // damaged, of any type. A NUL inside a name does not end the load: the record is stored
    // under the name up to that NUL (the name the registry would give it).
    settingsFileRules rules;
    bool stored = true;
    const settingsFileWalk walked =
        settingsFileRecords::walk(bytes, length, rules, [&](const settingsFileRecord& record) {
            stored = storeRecord(record);
            return stored;
        });
    return walked.end != settingsFileEnd::noCount && stored;
}

bool readWriteSettingsToFile::storeRecord(const settingsFileRecord& record)
{
    // No memory: the records read so far stay, the rest are lost.
    return outOfMemoryFails(false, [&] {
        // Copied out of the file's bytes, which need not be aligned for wide characters; the
        // copy is the stored name unless the name was met before.
        wchar_t* text = store_.nameSpace(record.nameChars);
        record.copyName(text);
        const std::wstring_view name(text, record.nameChars);
        std::string data(reinterpret_cast<const char*>(record.data), record.dataBytes); // before the store changes
        valueEntry& entry = store_.findOrAdd(name, true);
        entry.type = record.type;
        entry.data.swap(data);
        return true;
    });
}

bool readWriteSettingsToFile::applyToKey(HKEY key) const
{
    // The entries' bytes come from a file: a text without its NUL must not make the registry
    // read outside them.
    registryValueFromBytes setter;
    bool ok = true;
    for (const auto& item : store_.ordered()) {
        const valueEntry& entry = item.second;
        const LONG status = setter.set(key, item.first.data(), entry.type, entry.bytes(), entry.byteCount());
        ok = status == ERROR_SUCCESS && ok;
    }
    return ok;
}

bool readWriteSettingsToFile::enumValueNames(const wchar_t*, valueNameMap&)
{
    return false;
}

// ---- scalar values ----

bool readWriteSettingsToFile::readNumber(const wchar_t* name, void* target, DWORD bytes) const
{
    const valueEntry* entry = findValue(name);
    if (!entry || entry->type != typeNumber || entry->byteCount() != bytes)
        return false;
    memcpy(target, entry->bytes(), bytes);
    return true;
}

bool readWriteSettingsToFile::writeNumber(const wchar_t* name, const void* value, DWORD bytes)
{
    return setValue(name, typeNumber, bytes, value) != nullptr;
}

// clang-format off
bool readWriteSettingsToFile::readWord(const wchar_t* name, WORD& value) { return readNumber(name, &value, 2); }
bool readWriteSettingsToFile::readInt64(const wchar_t* name, __int64& value) { return readNumber(name, &value, 8); }
bool readWriteSettingsToFile::readUInt64(const wchar_t* name, unsigned __int64& value) { return readNumber(name, &value, 8); }
bool readWriteSettingsToFile::readDword(const wchar_t* name, DWORD& value) { return readNumber(name, &value, 4); }
bool readWriteSettingsToFile::readDouble(const wchar_t* name, double& value) { return readNumber(name, &value, 8); }
bool readWriteSettingsToFile::readUInt(const wchar_t* name, unsigned int& value) { return readNumber(name, &value, 4); }
bool readWriteSettingsToFile::readInt(const wchar_t* name, int& value) { return readNumber(name, &value, 4); }
bool readWriteSettingsToFile::readWChar(const wchar_t* name, wchar_t& value) { return readNumber(name, &value, 2); }
bool readWriteSettingsToFile::readUChar(const wchar_t* name, unsigned char& value) { return readNumber(name, &value, 1); }
bool readWriteSettingsToFile::readChar(const wchar_t* name, char& value) { return readNumber(name, &value, 1); }
bool readWriteSettingsToFile::readTimeT(const wchar_t* name, time_t& value) { return readNumber(name, &value, 8); }

bool readWriteSettingsToFile::writeInt64(const wchar_t*, const wchar_t* name, const __int64& value) { return writeNumber(name, &value, 8); }
bool readWriteSettingsToFile::writeUInt64(const wchar_t*, const wchar_t* name, const unsigned __int64& value) { return writeNumber(name, &value, 8); }
bool readWriteSettingsToFile::writeDword(const wchar_t*, const wchar_t* name, const DWORD& value) { return writeNumber(name, &value, 4); }
bool readWriteSettingsToFile::writeDouble(const wchar_t*, const wchar_t* name, const double& value) { return writeNumber(name, &value, 8); }
bool readWriteSettingsToFile::writeWord(const wchar_t*, const wchar_t* name, const WORD& value) { return writeNumber(name, &value, 2); }
bool readWriteSettingsToFile::writeUInt(const wchar_t*, const wchar_t* name, const unsigned int& value) { return writeNumber(name, &value, 4); }
bool readWriteSettingsToFile::writeInt(const wchar_t*, const wchar_t* name, const int& value) { return writeNumber(name, &value, 4); }
bool readWriteSettingsToFile::writeWChar(const wchar_t*, const wchar_t* name, const wchar_t& value) { return writeNumber(name, &value, 2); }
bool readWriteSettingsToFile::writeUChar(const wchar_t*, const wchar_t* name, const unsigned char& value) { return writeNumber(name, &value, 1); }
bool readWriteSettingsToFile::writeChar(const wchar_t*, const wchar_t* name, const char& value) { return writeNumber(name, &value, 1); }
bool readWriteSettingsToFile::writeTimeT(const wchar_t*, const wchar_t* name, const time_t& value) { return writeNumber(name, &value, 8); }
// clang-format on

bool readWriteSettingsToFile::readBinary64(const wchar_t* name, ULARGE_INTEGER& value)
{
    ULARGE_INTEGER read = {};
    if (!readNumber(name, &read, 8))
        return false;
    value = read;
    return true;
}

bool readWriteSettingsToFile::writeBinary64(const wchar_t*, const wchar_t* name, const ULARGE_INTEGER& value)
{
    ULARGE_INTEGER copy = value;
    return writeNumber(name, &copy, 8);
}

// ---- strings ----

const readWriteSettingsToFile::valueEntry* readWriteSettingsToFile::findString(const wchar_t* name) const
{
    const valueEntry* entry = findValue(name);
    return entry && entry->type == typeString ? entry : nullptr;
}

// The text of a string value; the target is left alone when there is none or no memory.
template <typename Text> bool readWriteSettingsToFile::readText(const wchar_t* name, Text& value) const
{
    const valueEntry* entry = findString(name);
    if (!entry)
        return false;
    return outOfMemoryFails(false, [&] {
        value = textOf(*entry).c_str();
        return true;
    });
}

bool readWriteSettingsToFile::writeWide(const wchar_t* name, const wchar_t* text, size_t characters)
{
    if (!name || characters >= MAXDWORD / sizeof(wchar_t))
        return false;
    // The text's bytes and one NUL character.
    return storeBytes(name, typeString, reinterpret_cast<const char*>(text), characters * sizeof(wchar_t),
                      sizeof(wchar_t)) != nullptr;
}

bool readWriteSettingsToFile::readStubString(const wchar_t* name, stubString& value)
{
    return readText(name, value);
}

bool readWriteSettingsToFile::readStubStringA(const char* name, stubString& value)
{
    // No memory for the wide name: false.
    return outOfMemoryFails(false, [&] {
        stubString wideName(name ? name : "");
        return readStubString(static_cast<const wchar_t*>(wideName), value);
    });
}

bool readWriteSettingsToFile::readCString(const wchar_t* name, CString& value)
{
    return readText(name, value);
}

bool readWriteSettingsToFile::readWCharBuffer(const wchar_t* name, wchar_t* buffer, DWORD bufferChars)
{
    const valueEntry* entry = findString(name);
    if (!entry)
        return false;
    if (bufferChars == 0 || !buffer)
        return true;
    size_t stored = entry->byteCount() / sizeof(wchar_t);
    size_t copied = stored < bufferChars ? stored : bufferChars;
    const wchar_t* text = reinterpret_cast<const wchar_t*>(entry->bytes());
    if (copied)
        wmemcpy(buffer, text, copied);
    for (size_t i = copied; i < bufferChars; ++i)
        buffer[i] = L'\0';
    // A text as long as the buffer is cut so that the buffer still ends with a NUL.
    if (!wmemchr(buffer, L'\0', bufferChars))
        buffer[bufferChars - 1] = L'\0';
    return true;
}

bool readWriteSettingsToFile::readCharBuffer(const char* name, char* buffer, DWORD bufferBytes)
{
    const valueEntry* entry = nullptr;
    if (!outOfMemoryFails(false, [&] {
            entry = findString(widenBytes(name).c_str());
            return true;
        }))
        return false; // no memory for the wide name
    if (!entry)
        return false;
    if (bufferBytes == 0 || !buffer)
        return true;
    size_t length = textLength(*entry);
    if (length > bufferBytes - 1)
        length = bufferBytes - 1;
    const wchar_t* text = reinterpret_cast<const wchar_t*>(entry->bytes());
    for (size_t i = 0; i < length; ++i)
        buffer[i] = static_cast<char>(text[i] & 0xFF);
    buffer[length] = '\0';
    return true;
}

bool readWriteSettingsToFile::writeStubString(const wchar_t*, const wchar_t* name, const stubString& value)
{
    const wchar_t* text = value;
    return writeWide(name, text, static_cast<size_t>(value.GetLength()));
}

bool readWriteSettingsToFile::writeStubStringA(const wchar_t* log, const char* name, const stubString& value)
{
    // No memory for the wide name: false.
    return outOfMemoryFails(false, [&] {
        stubString wideName(name ? name : "");
        return writeStubString(log, static_cast<const wchar_t*>(wideName), value);
    });
}

bool readWriteSettingsToFile::writeCString(const wchar_t*, const wchar_t* name, const CString& value)
{
    const wchar_t* text = value;
    return writeWide(name, text, static_cast<size_t>(value.GetLength()));
}

bool readWriteSettingsToFile::writeStringA(const wchar_t*, const char* name, const char* text)
{
    return outOfMemoryFails(false, [&] {
        std::wstring wideName = widenBytes(name);
        if (!text) // like the registry back-end: a string value of no bytes
            return setValue(wideName.c_str(), typeString, 0, nullptr) != nullptr;
        std::wstring wideText = widenBytes(text);
        return writeWide(wideName.c_str(), wideText.c_str(), wideText.size());
    });
}

bool readWriteSettingsToFile::writeWCharBuffer(const wchar_t*, const wchar_t* name, const wchar_t* buffer,
                                               DWORD bufferChars)
{
    if (!buffer && bufferChars)
        return false;
    return writeWide(name, buffer, bufferChars);
}

// ---- composite values ----

bool readWriteSettingsToFile::readStringVector(const wchar_t* base, std::vector<CString>& values)
{
    values.clear();
    DWORD count = 0;
    const valueName countName = valueName::vectorCount(base);
    if (countName.ok())
        readDword(countName, count);
    if (count > getMaxArrayItems())
        count = getMaxArrayItems(); // the count comes from the file: no endless walk
    for (DWORD i = 0; i < count; ++i) {
        const valueName itemName = valueName::vectorItem(base, static_cast<int>(i));
        const valueEntry* entry = itemName.ok() ? findString(itemName) : nullptr;
        if (!entry)
            continue;
        const bool added = outOfMemoryFails(false, [&] {
            values.push_back(CString(textOf(*entry).c_str()));
            return true;
        });
        if (!added)
            return false; // no memory: the items after this one are not read
    }
    return true;
}

bool readWriteSettingsToFile::writeStringVector(const wchar_t* log, const wchar_t* base,
                                                const std::vector<CString>& values)
{
    return writeStringVectorItems(log, base, values);
}

bool readWriteSettingsToFile::readUIntArray(CStubVector<unsigned int>& values, const wchar_t* base)
{
    for (unsigned int i = 0;; ++i) {
        const valueName itemName = valueName::numberItem(base, i);
        unsigned int value = 0;
        if (!itemName.ok() || !readUInt(itemName, value))
            break;
        if (values.Add(value) != vectorSuccess)
            return false; // no memory: this element and the rest are lost
    }
    return true;
}

bool readWriteSettingsToFile::writeUIntArray(const wchar_t* log, const CStubVector<unsigned int>& values,
                                             const wchar_t* base)
{
    bool ok = true;
    unsigned int count = values.GetCount();
    for (unsigned int i = 0; i < count; ++i) {
        const valueName itemName = valueName::numberItem(base, i);
        unsigned int value = values.GetAt(i);
        ok = itemName.ok() && writeUInt(log, itemName, value) && ok;
    }
    return ok;
}

bool readWriteSettingsToFile::readStringArray(CVector<stubString*>& values, const wchar_t* base)
{
    for (unsigned int i = 0;; ++i) {
        const valueName itemName = valueName::numberItem(base, i);
        const valueEntry* entry = itemName.ok() ? findString(itemName) : nullptr;
        if (!entry)
            break;
        stubString* text =
            outOfMemoryFails(static_cast<stubString*>(nullptr), [&] { return new stubString(textOf(*entry).c_str()); });
        if (!text)
            return false; // no memory: this item and the rest are lost
        if (values.Add(text) != vectorSuccess) {
            delete text;
            return false;
        }
    }
    return true;
}

bool readWriteSettingsToFile::writeStringArray(const wchar_t* log, const CVector<stubString*>& values,
                                               const wchar_t* base)
{
    bool ok = true;
    unsigned int count = values.GetCount();
    for (unsigned int i = 0; i < count; ++i) {
        const stubString* item = values.GetAt(i);
        if (!item)
            continue;
        const valueName itemName = valueName::numberItem(base, i);
        ok = itemName.ok() && writeStubString(log, itemName, *item) && ok;
    }
    return ok;
}

bool readWriteSettingsToFile::deleteNames(valueName::itemPattern pattern, const wchar_t* base, DWORD count)
{
    for (DWORD i = 0; i < count; ++i) {
        const valueName itemName = pattern(base, i);
        if (itemName.ok())
            deleteValue(itemName);
    }
    return true;
}

bool readWriteSettingsToFile::deleteUIntArrayWithLog(const wchar_t*, const wchar_t* base, DWORD count)
{
    return deleteNames(valueName::numberItem, base, count);
}

bool readWriteSettingsToFile::deleteIValues(const wchar_t* base, DWORD count)
{
    return deleteNames(valueName::numberItem, base, count);
}

bool readWriteSettingsToFile::deleteStringArrayValues(const wchar_t* base, DWORD count)
{
    return deleteNames(valueName::stringListItem, base, count);
}

bool readWriteSettingsToFile::deleteSValues(const wchar_t* base, DWORD count)
{
    return deleteNames(valueName::stringItem, base, count);
}

bool readWriteSettingsToFile::deleteMapValues(const wchar_t* base, DWORD count)
{
    bool ok = deleteNames(valueName::numberItem, base, count);
    ok = deleteNames(valueName::stringListItem, base, count) && ok;
    return deleteNames(valueName::stringItem, base, count) && ok;
}

bool readWriteSettingsToFile::readDllMap(dllMap& map)
{
    map.RemoveAll();
    for (unsigned int i = 0;; ++i) {
        // The map ends at the first index without a name and a number; a name that is there
        // but cannot be copied (no memory) is no end of the map but a failed read.
        const valueEntry* name = findString(valueName::dllName(i));
        unsigned int number = 0;
        if (!name || !readUInt(valueName::dllNumber(i), number))
            break;
        const bool set = outOfMemoryFails(false, [&] {
            const std::wstring text = textOf(*name);
            return map.SetAt(text.c_str(), number); // false: no entry could be made
        });
        if (!set)
            return false;
    }
    return true;
}

bool readWriteSettingsToFile::writeDllMap(const wchar_t* log, const dllMap& map)
{
    deleteSValues(L"dll", getMaxArrayItems());
    deleteIValues(L"dll", getMaxArrayItems());
    bool ok = true;
    unsigned int i = 0;
    for (auto position = map.GetStartPosition(); position;) {
        const stubString* key = nullptr;
        const unsigned int* number = nullptr;
        map.GetNextAssoc(position, key, number);
        ok = writeStubString(log, valueName::dllName(i), *key) && ok;
        ok = writeUInt(log, valueName::dllNumber(i), *number) && ok;
        ++i;
    }
    return ok;
}
