#include "environment/iisWebRoot.h"

#include "environment/environmentExpansion.h"
#include "platform/support/uniqueHandle.h"

#include <vector>

// Read access only: opening with the create call would make the InetStp key on a machine
// where the caller may create it, and installers take that key to mean that IIS is there.
BOOL getIisWebRoot(stubString& root)
{
    root.Empty();
    uniqueKey key;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\InetStp", 0, KEY_READ, &opened) != ERROR_SUCCESS) {
        return FALSE;
    }
    key.reset(opened);
    DWORD type = REG_NONE;
    DWORD bytes = 0;
    if (RegQueryValueExW(key.get(), L"PathWWWRoot", nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) {
        return FALSE;
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        return FALSE;
    }
    // Room for the stored bytes and a NUL after them, also when the stored text has none.
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 2, L'\0');
    DWORD size = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
    if (RegQueryValueExW(key.get(), L"PathWWWRoot", nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return FALSE;
    }
    buffer[buffer.size() - 1] = L'\0';
    root = buffer.data();
    if (type == REG_EXPAND_SZ) {
        stubString expanded;
        BOOL didExpand = FALSE;
        if (expandFirstEnvironmentVariable(root, expanded, didExpand) && didExpand) {
            root = expanded;
        }
    }
    return root.IsEmpty() ? FALSE : TRUE;
}
