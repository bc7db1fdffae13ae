#pragma once
// What a .reg file holds, as the reader gives it and the writer takes it: keys in file order,
// each with its values in file order.
#include <windows.h>

#include <string>
#include <vector>

struct regFileValue {
    std::wstring name; // empty for the key's unnamed value
    bool remove = false; // "name"=- : the value is deleted (type and bytes unused)
    DWORD type = REG_NONE;
    std::string bytes; // exactly the bytes stored, in bytes
    size_t line = 0;   // line of the file where the value starts (1 is the header); 0 when not read
};

struct regFileKey {
    std::wstring path; // full path, as written between the brackets
    bool remove = false; // [-path] : the key and everything below it are deleted
    std::vector<regFileValue> values;
    size_t line = 0;
};

using regFileKeys = std::vector<regFileKey>;
