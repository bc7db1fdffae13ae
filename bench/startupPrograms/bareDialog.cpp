// The floor of the dialog's start-up: a program that shows the same dialog template (with the
// same resources and manifest) and does nothing else. Cancel or the close box ends it.
#include <windows.h>

#include "resources/resource.h"

namespace {

INT_PTR CALLBACK bareDialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND && (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int)
{
    return static_cast<int>(DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_VXFUNCTIONHOOKCONTROLLER_DIALOG), nullptr,
                                            bareDialogProcedure, 0));
}
