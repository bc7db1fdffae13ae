#include "storage/stringListInIndexOrder.h"

#include "storage/prefixedValueNames.h"
#include "storage/valueName.h"

#include <algorithm>
#include <utility>

void readStringListInIndexOrder(readWriteSettings& reader, const wchar_t* base, CPersistStubStringArray& list,
                                std::vector<unsigned long>& indexes)
{
    const unsigned long longest = readWriteSettings::getMaxArrayItems();
    const valueName prefix = valueName::stringListPrefix(base);
    const prefixedValueNames names(reader, prefix);
    if (!names.listed()) {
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
    names.forEachIndexed([&](const stubString& name, unsigned int index) { stored.emplace_back(index, name); });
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
