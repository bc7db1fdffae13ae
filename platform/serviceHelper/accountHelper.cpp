#include "platform/serviceHelper/accountHelper.h"
#include "platform/support/outOfMemoryFails.h"
#include "platform/support/uniqueHandle.h"

#include <sddl.h>
#include <wchar.h>

#include <vector>

namespace {

struct wellKnownAccount {
    const wchar_t* name;
    WELL_KNOWN_SID_TYPE type;
};
const wellKnownAccount kWellKnownAccounts[] = {
    {L"LocalService", WinLocalServiceSid},     {L"NT AUTHORITY\\LocalService", WinLocalServiceSid},
    {L"NetworkService", WinNetworkServiceSid}, {L"NT AUTHORITY\\NetworkService", WinNetworkServiceSid},
    {L"LocalSystem", WinLocalSystemSid},
};

bool lookUpSid(const wchar_t* accountName, std::vector<BYTE>& sid)
{
    DWORD sidBytes = 0;
    DWORD domainChars = 0;
    SID_NAME_USE use;
    LookupAccountNameW(nullptr, accountName, nullptr, &sidBytes, nullptr, &domainChars, &use);
    if (sidBytes != 0) {
        sid.resize(sidBytes);
        std::vector<wchar_t> domain(domainChars + 1);
        if (LookupAccountNameW(nullptr, accountName, sid.data(), &sidBytes, domain.data(), &domainChars, &use))
            return true;
    }
    for (const wellKnownAccount& account : kWellKnownAccounts) {
        if (_wcsicmp(account.name, accountName) == 0) {
            DWORD bytes = SECURITY_MAX_SID_SIZE;
            sid.resize(bytes);
            return CreateWellKnownSid(account.type, nullptr, sid.data(), &bytes) != FALSE;
        }
    }
    return false;
}

} // namespace

int accountHelper::convertAccountNameToSidString(const wchar_t* accountName, DWORD bufferChars, wchar_t* sidText)
{
    if (sidText != nullptr && bufferChars > 0) {
        sidText[0] = L'\0';
    }
    if (accountName == nullptr || sidText == nullptr || bufferChars == 0) {
        return 0;
    }
    std::vector<BYTE> sid;
    if (!outOfMemoryFails(false, [&] { return lookUpSid(accountName, sid); }))
        return 0;
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(sid.data(), &text)) {
        return 0;
    }
    const uniqueLocalMemory owner(text);
    const size_t length = wcslen(text);
    const bool fits = length < bufferChars;
    if (fits) {
        wmemcpy(sidText, text, length + 1);
    }
    return fits ? 1 : 0;
}
