#pragma once
// The entries of a DLL map as an ordered map by name, so that tests compare and print maps
// without depending on the hash map's walk order.
#include "containers/hashMap.h"
#include "platform/support/stubString.h"
#include "storage/readWriteSettings.h"

#include <map>
#include <string>

namespace vxtest {

inline std::map<std::wstring, unsigned int> entries(const readWriteSettings::dllMap& map)
{
    std::map<std::wstring, unsigned int> result;
    auto position = map.GetStartPosition();
    while (position) {
        stubString name;
        unsigned int number = 0;
        map.GetNextAssoc(position, name, number);
        result[name.c_str()] = number;
    }
    return result;
}

} // namespace vxtest
