#include "storage/CPersistStringArray.h"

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

void CPersistStringArray::save(const wchar_t* log, readWriteSettings* settings, const wchar_t* base) const
{
    if (settings == nullptr || IsEmpty()) {
        return;
    }
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        const valueName name = valueName::stringItem(base, static_cast<int>(i));
        if (name.ok()) {
            settings->writeCString(log, name, GetAt(i));
        }
    }
}

void CPersistStringArray::load(readWriteSettings* settings, const wchar_t* base)
{
    load(settings, TRUE, base);
}

void CPersistStringArray::load(readWriteSettings* settings, BOOL allowDuplicates, const wchar_t* base)
{
    if (settings == nullptr) {
        return;
    }
    const valueName prefix = valueName::stringPrefix(base);
    if (!prefix.ok()) {
        return;
    }
    // The index in a name is not used: the array takes the names' walk order.
    prefixedValueNames(*settings, prefix).forEach([&](const stubString& name) {
        stubString text;
        if (!settings->readStubString(name, text)) {
            return;
        }
        if (!allowDuplicates && contains(text)) {
            return;
        }
        Add(static_cast<const wchar_t*>(text));
    });
}

bool CPersistStringArray::contains(const wchar_t* text) const
{
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        if (GetAt(i) == text) {
            return true;
        }
    }
    return false;
}

void CPersistStringArray::removeSaved(readWriteSettings* settings, const wchar_t* base, DWORD count)
{
    if (settings != nullptr) {
        settings->deleteSValues(orEmpty(base), count);
    }
}
