#include "storage/stringListInIndexOrder.h"

#include "containers/hashMap.h"
#include "storage/valueName.h"

#include <algorithm>
#include <cwchar>
#include <utility>

namespace {

// The decimal index that follows `prefixLength` characters of `name`; false when the rest is
// not a plain decimal number.
bool storedIndex(const wchar_t* name, size_t prefixLength, unsigned long& index)
{
    const wchar_t* digits = name + prefixLength;
    if (*digits < L'0' || *digits > L'9') {
        return false;
    }
    wchar_t* end = nullptr;
    index = std::wcstoul(digits, &end, 10);
    return end != nullptr && *end == L'\0';
}

} // namespace

void readStringListInIndexOrder(readWriteSettings& reader, const wchar_t* base, CPersistStubStringArray& list,
                                std::vector<unsigned long>& indexes)
{
    const unsigned long longest = readWriteSettings::getMaxArrayItems();
    const valueName prefix = valueName::stringListPrefix(base);
    readWriteSettings::valueNameMap names(10);
    if (!prefix.ok() || !reader.enumValueNames(prefix, names)) {
        const unsigned long before = list.GetCount();
        reader.readStringArray(list, base);
        while (list.GetCount() - before > longest) {
            delete list.GetAt(list.GetCount() - 1);
            list.RemoveAt(list.GetCount() - 1);
        }
        for (unsigned long i = before; i < list.GetCount(); ++i) {
            indexes.push_back(i - before);
        }
        return;
    }
    std::vector<std::pair<unsigned long, stubString>> stored;
    auto position = names.GetStartPosition();
    while (position) {
        stubString name;
        stubString same;
        names.GetNextAssoc(position, name, same);
        unsigned long index = 0;
        if (storedIndex(name, prefix.length(), index) && index < longest) {
            stored.emplace_back(index, name);
        }
    }
    std::stable_sort(stored.begin(), stored.end(),
                     [](const std::pair<unsigned long, stubString>& a, const std::pair<unsigned long, stubString>& b) {
                         return a.first < b.first;
                     });
    unsigned long appended = 0;
    for (const auto& entry : stored) {
        if (appended >= longest) {
            break; // names that spell one index in more than one way ("SS1", "SS01")
        }
        stubString text;
        if (reader.readStubString(entry.second, text) && list.addString(text)) {
            indexes.push_back(entry.first);
            ++appended;
        }
    }
}
