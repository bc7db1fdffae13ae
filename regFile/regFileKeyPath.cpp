#include "regFile/regFileKeyPath.h"

#include "platform/support/outOfMemoryFails.h"

namespace {

struct rootRow {
    const wchar_t* name;
    const wchar_t* shortName;
    HKEY root;
};

const rootRow kRoots[] = {
    {L"HKEY_CLASSES_ROOT", L"HKCR", HKEY_CLASSES_ROOT},
    {L"HKEY_CURRENT_USER", L"HKCU", HKEY_CURRENT_USER},
    {L"HKEY_LOCAL_MACHINE", L"HKLM", HKEY_LOCAL_MACHINE},
    {L"HKEY_USERS", L"HKU", HKEY_USERS},
    {L"HKEY_CURRENT_CONFIG", L"HKCC", HKEY_CURRENT_CONFIG},
};

bool equalIgnoringCase(const wchar_t* a, int aLength, const wchar_t* b, int bLength)
{
    return CompareStringOrdinal(a, aLength, b, bLength, TRUE) == CSTR_EQUAL;
}

bool equalIgnoringCase(const std::wstring& a, const wchar_t* b)
{
    return equalIgnoringCase(a.c_str(), static_cast<int>(a.size()), b, -1);
}

// Every component between backslashes has a name, and none is "." or "..".
bool componentsAreNamed(const std::wstring& subKey)
{
    size_t start = 0;
    while (start <= subKey.size()) {
        size_t end = subKey.find(L'\\', start);
        if (end == std::wstring::npos)
            end = subKey.size();
        const size_t length = end - start;
        if (length == 0)
            return false;
        if (subKey.compare(start, length, L".") == 0 || subKey.compare(start, length, L"..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

BOOL regFileKeyPath::parse(const std::wstring& path)
{
    return outOfMemoryFails<BOOL>(FALSE, [&]() -> BOOL {
        const size_t separator = path.find(L'\\');
        const std::wstring rootText = path.substr(0, separator);
        const rootRow* found = nullptr;
        for (const rootRow& row : kRoots) {
            if (equalIgnoringCase(rootText, row.name) || equalIgnoringCase(rootText, row.shortName)) {
                found = &row;
                break;
            }
        }
        if (!found)
            return FALSE;
        std::wstring subKey;
        if (separator != std::wstring::npos) {
            subKey = path.substr(separator + 1);
            if (!componentsAreNamed(subKey))
                return FALSE;
        }
        root_ = found->root;
        rootName_ = found->name;
        subKey_.swap(subKey);
        return TRUE;
    });
}

std::wstring regFileKeyPath::fullPath() const
{
    std::wstring path(rootName_);
    if (!subKey_.empty()) {
        path += L'\\';
        path += subKey_;
    }
    return path;
}

BOOL regFileKeyPath::isSameKey(const regFileKeyPath& other) const
{
    return root_ == other.root_ &&
           equalIgnoringCase(subKey_.c_str(), static_cast<int>(subKey_.size()), other.subKey_.c_str(),
                             static_cast<int>(other.subKey_.size()));
}

BOOL regFileKeyPath::isWithin(const regFileKeyPath& scope) const
{
    if (root_ != scope.root_)
        return FALSE;
    const size_t scopeLength = scope.subKey_.size();
    if (scopeLength == 0)
        return TRUE;
    if (subKey_.size() < scopeLength)
        return FALSE;
    if (subKey_.size() > scopeLength && subKey_[scopeLength] != L'\\')
        return FALSE;
    return equalIgnoringCase(subKey_.c_str(), static_cast<int>(scopeLength), scope.subKey_.c_str(),
                             static_cast<int>(scopeLength));
}
