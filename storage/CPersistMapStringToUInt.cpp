#include "storage/CPersistMapStringToUInt.h"

#include <cwchar>

#include "containers/hashMap.h"
#include "platform/support/stubString.h"
#include "storage/readWriteSettings.h"
#include "storage/valueName.h"

namespace {

const wchar_t* orEmpty(const wchar_t* text)
{
    return text != nullptr ? text : L"";
}

} // namespace

void CPersistMapStringToUInt::save(const wchar_t* log, readWriteSettings* settings, const wchar_t* base) const
{
    if (settings == nullptr) {
        return;
    }
    unsigned int i = 0;
    for (POSITION pos = GetStartPosition(); pos != nullptr; ++i) {
        CString key;
        unsigned int value = 0;
        GetNextAssoc(pos, key, value);
        const valueName keyName = valueName::stringItem(base, i);
        const valueName numberName = valueName::numberItem(base, i);
        if (!keyName.ok() || !numberName.ok()) {
            continue;
        }
        settings->writeCString(log, keyName, key);
        settings->writeUInt(log, numberName, value);
    }
}

void CPersistMapStringToUInt::load(readWriteSettings* settings, const wchar_t* base)
{
    if (settings == nullptr) {
        return;
    }
    const valueName prefix = valueName::stringPrefix(base);
    if (!prefix.ok()) {
        return;
    }
    readWriteSettings::valueNameMap names(10);
    settings->enumValueNames(prefix, names);
    for (HASHMAP_POSITION pos = names.GetStartPosition(); pos != nullptr;) {
        stubString name;
        stubString sameName;
        names.GetNextAssoc(pos, name, sameName);
        // The index is the number after the prefix's "]S"; a name without the prefix is skipped.
        const wchar_t* text = name;
        const size_t prefixLength = prefix.length();
        if (std::wcsncmp(text, prefix, prefixLength) != 0) {
            continue;
        }
        const int index = static_cast<int>(std::wcstol(text + prefixLength, nullptr, 10));
        stubString key;
        if (!settings->readStubString(name, key)) {
            continue;
        }
        const valueName numberName = valueName::numberItem(base, index);
        unsigned int value = 0;
        if (!numberName.ok() || !settings->readUInt(numberName, value)) {
            continue;
        }
        SetAt(key, value);
    }
}

void CPersistMapStringToUInt::removeSaved(readWriteSettings* settings, const wchar_t* base, DWORD count)
{
    if (settings == nullptr) {
        return;
    }
    settings->deleteSValues(orEmpty(base), count);
    settings->deleteIValues(orEmpty(base), count);
}

void CPersistMapStringToUInt::copyMap(const baseMap& other)
{
    if (&other == this) {
        return;
    }
    RemoveAll();
    for (POSITION pos = other.GetStartPosition(); pos != nullptr;) {
        CString key;
        unsigned int value = 0;
        other.GetNextAssoc(pos, key, value);
        SetAt(key, value);
    }
}

void CPersistMapStringToUInt::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<ULONGLONG>(GetCount());
        for (POSITION pos = GetStartPosition(); pos != nullptr;) {
            CString key;
            unsigned int value = 0;
            GetNextAssoc(pos, key, value);
            ar << key << value;
        }
        return;
    }
    ULONGLONG count = 0;
    ar >> count;
    for (ULONGLONG i = 0; i < count; ++i) {
        CString key;
        unsigned int value = 0;
        ar >> key >> value;
        SetAt(key, value);
    }
}
