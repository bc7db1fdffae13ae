#include "storage/CPersistMapStringToUInt.h"

#include "platform/support/stubString.h"
#include "storage/prefixedValueNames.h"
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
    // The key's name gives the index of its value: "[%s]S<index>" and "[%s]I<index>".
    prefixedValueNames(*settings, prefix).forEachIndexed([&](const stubString& name, unsigned int index) {
        stubString key;
        if (!settings->readStubString(name, key)) {
            return;
        }
        const valueName numberName = valueName::numberItem(base, index);
        unsigned int value = 0;
        if (!numberName.ok() || !settings->readUInt(numberName, value)) {
            return;
        }
        SetAt(key, value);
    });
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
