#include "storage/readWriteSettings.h"

#include "platform/framework/CString.h"
#include "storage/valueName.h"

bool readWriteSettings::writeStringVectorItems(const wchar_t* log, const wchar_t* base,
                                               const std::vector<CString>& values)
{
    const DWORD count = static_cast<DWORD>(values.size());
    const valueName countName = valueName::vectorCount(base);
    if (countName.ok())
        writeDword(log, countName, count);
    bool result = true;
    for (DWORD i = 0; i < count; ++i) {
        const valueName itemName = valueName::vectorItem(base, static_cast<int>(i));
        result = itemName.ok() && writeCString(log, itemName, values[i]) && result;
    }
    return result;
}
