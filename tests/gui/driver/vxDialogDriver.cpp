// vx_dialog_driver: drives a dialog of the desktop from the command line, as a user would,
// through window messages.
//
//   vx_dialog_driver close "<title>"          posts Cancel (IDCANCEL) to the dialog
//   vx_dialog_driver wait "<title>" [seconds] waits until the dialog is shown
//   vx_dialog_driver click "<title>" <id>     posts a click to control <id>
//   vx_dialog_driver text "<title>" <id>      prints the text of control <id>
//   vx_dialog_driver check "<title>" <id>     prints 1 when box <id> is ticked, else 0
//
// Exit code 0 on success, 1 when the dialog or control is not there, 2 on a usage error.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

const DWORD kFindTimeoutMs = 10000;

HWND findDialog(const wchar_t* title, DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        HWND dialog = FindWindowW(L"#32770", title);
        if (dialog && IsWindowVisible(dialog))
            return dialog;
        if (GetTickCount64() > deadline)
            return nullptr;
        Sleep(50);
    }
}

int usage()
{
    std::fwprintf(stderr, L"usage: vx_dialog_driver close|wait|click|text|check \"<title>\" [id|seconds]\n");
    return 2;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3)
        return usage();
    const std::wstring command = argv[1];
    const wchar_t* title = argv[2];

    if (command == L"wait") {
        const DWORD seconds = argc > 3 ? static_cast<DWORD>(_wtoi(argv[3])) : 30;
        return findDialog(title, seconds * 1000) ? 0 : 1;
    }
    HWND dialog = findDialog(title, kFindTimeoutMs);
    if (!dialog) {
        std::fwprintf(stderr, L"no dialog \"%ls\"\n", title);
        return 1;
    }
    if (command == L"close") {
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
    }
    if (argc < 4)
        return usage();
    HWND control = GetDlgItem(dialog, _wtoi(argv[3]));
    if (!control) {
        std::fwprintf(stderr, L"no control %ls\n", argv[3]);
        return 1;
    }
    if (command == L"click") {
        PostMessageW(control, BM_CLICK, 0, 0);
        return 0;
    }
    if (command == L"text") {
        wchar_t text[1024] = L"";
        SendMessageW(control, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
        std::wprintf(L"%ls\n", text);
        return 0;
    }
    if (command == L"check") {
        std::wprintf(L"%d\n", SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
        return 0;
    }
    return usage();
}
