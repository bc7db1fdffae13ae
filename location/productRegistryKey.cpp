#include "location/productRegistryKey.h"

#include "platform/support/systemMessage.h"

#include <wctype.h>

REGSAM productKeyAccess(int accessMode)
{
    return accessMode == 1 ? (KEY_READ | KEY_WRITE) : KEY_READ;
}

std::wstring formatKeyFailureText(const wchar_t* displayPath, DWORD status)
{
    std::wstring text = L"Failure accessing registry key:\r\n";
    text += displayPath;
    text += L"\r\n\r\n ";

    text += systemMessageText(status, 0x0400);

    size_t end = text.size();
    while (end > 0 && iswspace(text[end - 1])) {
        --end;
    }
    text.resize(end);
    return text;
}

LONG openKeyLevels(HKEY root, keyLevel* levels, size_t count, REGSAM access, size_t* failedLevel)
{
    HKEY parent = root;
    for (size_t i = 0; i < count; ++i) {
        HKEY opened = nullptr;
        const LONG status = RegCreateKeyExW(parent, levels[i].name, 0, nullptr, 0, access, nullptr, &opened, nullptr);
        if (status != ERROR_SUCCESS) {
            *failedLevel = i;
            return status;
        }
        *levels[i].handle = opened;
        parent = opened;
    }
    *failedLevel = count;
    return ERROR_SUCCESS;
}

BOOL openProductKeyLevels(UINT mode, HKEY handles[3], std::wstring& errorText)
{
    const std::wstring software = std::wstring(L"HKEY_CURRENT_USER\\") + kSoftwareKeyName;
    const std::wstring maker = software + L"\\" + kMakerKeyName;
    keyLevel levels[] = {
        {kSoftwareKeyName, &handles[2], software},
        {kMakerKeyName, &handles[1], maker},
        {kProductKeyName, &handles[0], maker + L"\\" + kProductKeyName},
    };
    size_t failed = 0;
    const LONG status = openKeyLevels(HKEY_CURRENT_USER, levels, 3, productKeyAccess(static_cast<int>(mode)), &failed);
    if (status != ERROR_SUCCESS) {
        errorText = formatKeyFailureText(levels[failed].displayPath.c_str(), static_cast<DWORD>(status));
        return FALSE;
    }
    return TRUE;
}
