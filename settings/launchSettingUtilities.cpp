#include "settings/launchSettingUtilities.h"

#include "platform/support/uniqueHandle.h"

#include <cwchar>
#include <vector>

namespace {

const wchar_t* const kProgramTypeNames[7] = {
    L"Native",
    L".Net",
    L"Native and .Net",
    L".Net Core",
    L".Net Core (Framework Dependent)",
    L".Net Core (Self Contained)",
    nullptr,
};

const wchar_t kStartBrowserMyself[] = L"I'll start the browser myself";
const wchar_t kUseDefaultBrowser[] = L"I will use the default browser";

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

const wchar_t* programTypeName(DWORD index)
{
    return index < 7 ? kProgramTypeNames[index] : nullptr;
}

DWORD programTypeFromName(const wchar_t* name)
{
    if (name != nullptr) {
        for (DWORD i = 0; kProgramTypeNames[i] != nullptr; ++i) {
            if (std::wcscmp(kProgramTypeNames[i], name) == 0) {
                return i;
            }
        }
    }
    return 2;
}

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

const wchar_t* getStartBrowserMyselfText()
{
    return kStartBrowserMyself;
}

const wchar_t* getUseDefaultBrowserText()
{
    return kUseDefaultBrowser;
}

DWORD getBrowserChoice(const wchar_t* text)
{
    if (text == nullptr) {
        return 2;
    }
    if (std::wcscmp(text, kStartBrowserMyself) == 0) {
        return 1;
    }
    if (std::wcscmp(text, kUseDefaultBrowser) == 0) {
        return 0;
    }
    return 2;
}
