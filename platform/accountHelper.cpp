#include "platform/accountHelper.h"

#include <sddl.h>
#include <wchar.h>

#include <vector>

int accountHelper::convertAccountNameToSidString(const wchar_t* accountName, DWORD bufferChars, wchar_t* sidText)
{
    if (sidText != nullptr && bufferChars > 0) {
        sidText[0] = L'\0';
    }
    if (accountName == nullptr || sidText == nullptr || bufferChars == 0) {
        return 0;
    }
    DWORD sidBytes = 0;
    DWORD domainChars = 0;
    SID_NAME_USE use;
    LookupAccountNameW(nullptr, accountName, nullptr, &sidBytes, nullptr, &domainChars, &use);
    if (sidBytes == 0) {
        return 0;
    }
    std::vector<BYTE> sid(sidBytes);
    std::vector<wchar_t> domain(domainChars + 1);
    if (!LookupAccountNameW(nullptr, accountName, sid.data(), &sidBytes, domain.data(), &domainChars, &use)) {
        return 0;
    }
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(sid.data(), &text)) {
        return 0;
    }
    const size_t length = wcslen(text);
    const bool fits = length < bufferChars;
    if (fits) {
        wmemcpy(sidText, text, length + 1);
    }
    LocalFree(text);
    return fits ? 1 : 0;
}
