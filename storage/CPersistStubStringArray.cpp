#include "storage/CPersistStubStringArray.h"

#include "platform/support/outOfMemoryFails.h"

#include <new>
#include <utility>
#include <vector>

#include "platform/framework/CArchive.h"
#include "platform/framework/CString.h"

CPersistStubStringArray::~CPersistStubStringArray()
{
    removeAllStrings();
}

BOOL CPersistStubStringArray::adopt(stubString* text)
{
    if (text == nullptr) {
        return FALSE;
    }
    if (Add(text) != vectorSuccess) {
        delete text;
        return FALSE;
    }
    return TRUE;
}

BOOL CPersistStubStringArray::addString(const wchar_t* text)
{
    return outOfMemoryFails(FALSE, [&] { return adopt(new stubString(text != nullptr ? text : L"")); });
}

BOOL CPersistStubStringArray::addStringA(const char* text)
{
    return outOfMemoryFails(FALSE, [&] { return adopt(new stubString(text != nullptr ? text : "")); });
}

void CPersistStubStringArray::removeAllStrings()
{
    for (unsigned int i = 0; i < GetCount(); ++i) {
        delete GetAt(i);
    }
    RemoveAll();
}

BOOL CPersistStubStringArray::copyStrings(const CVector<stubString*>& other)
{
    if (&other == this) {
        return TRUE;
    }
    removeAllStrings();
    BOOL all = TRUE;
    for (unsigned int i = 0; i < other.GetCount(); ++i) {
        const stubString* text = other.GetAt(i);
        if (!addString(text != nullptr ? static_cast<const wchar_t*>(*text) : L"")) {
            all = FALSE;
        }
    }
    return all;
}

unsigned int CPersistStubStringArray::indexOfNoCase(const wchar_t* text) const
{
    for (unsigned int i = 0; i < GetCount(); ++i) {
        const stubString* item = GetAt(i);
        if (item != nullptr && item->CompareNoCase(text != nullptr ? text : L"") == 0) {
            return i;
        }
    }
    return 0xFFFFFFFF;
}

void CPersistStubStringArray::storeToArchive(CArchive& ar) const
{
    ar << static_cast<DWORD>(GetCount());
    for (unsigned int i = 0; i < GetCount(); ++i) {
        const stubString* item = GetAt(i);
        ar << CString(item != nullptr ? static_cast<const wchar_t*>(*item) : L"");
    }
}

// The count is outside input: nothing is reserved from it. The strings are gathered first and
// appended once they are read (also those read before the archive ended early), so that the
// list's storage, which grows one element at a time, is reallocated once, for the strings the
// archive really held, and a damaged count ends in endOfFile.
void CPersistStubStringArray::loadFromArchive(CArchive& ar)
{
    int count = 0;
    ar >> count;
    std::vector<CString> texts;
    // Whether every text read could be kept.
    auto appendTexts = [&] {
        Reserve(GetCount() + static_cast<unsigned int>(texts.size()));
        bool all = true;
        for (const CString& text : texts) {
            all = addString(text) && all;
        }
        return all;
    };
    try {
        for (int i = 0; i < count; ++i) {
            CString text;
            ar >> text;
            texts.push_back(std::move(text));
        }
    } catch (const CArchiveException&) {
        appendTexts();
        throw;
    }
    if (!appendTexts()) {
        throw std::bad_alloc(); // a list shorter than its archive must not pass for read
    }
}
