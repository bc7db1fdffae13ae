#include "settings/launchSettingUtilities.h"

#include <cwchar>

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
