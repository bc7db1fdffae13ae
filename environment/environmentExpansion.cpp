#include "environment/environmentExpansion.h"

#include <vector>

namespace {

// The value of an environment variable; false when it is not set.
bool environmentValue(const stubString& name, stubString& value)
{
    const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
    if (needed == 0) {
        return false;
    }
    std::vector<wchar_t> buffer(needed + 1, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0 || length >= buffer.size()) {
        return false;
    }
    value = stubString(buffer.data(), static_cast<int>(length));
    return true;
}

} // namespace

BOOL expandFirstEnvironmentVariable(const wchar_t* text, stubString& expanded, BOOL& didExpand)
{
    didExpand = FALSE;
    const stubString source(text);
    expanded = source;
    int first = -1;
    int second = -1;
    for (wchar_t delimiter : {L'%', L'$'}) {
        first = source.Find(delimiter);
        second = first < 0 ? -1 : source.Find(delimiter, first + 1);
        if (second >= 0) {
            break;
        }
    }
    if (second < 0) {
        return FALSE;
    }
    stubString value;
    if (environmentValue(source.Mid(first + 1, second - first - 1), value)) {
        expanded = source.Left(first) + value + source.Mid(second + 1);
        didExpand = TRUE;
    }
    return TRUE;
}
