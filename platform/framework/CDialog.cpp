#include "platform/framework/CDialog.h"

#include "platform/framework/CWinApp.h"

namespace {
// The dialog object is kept with its window under this property.
const wchar_t dialogObjectProperty[] = L"vxDialogObject";
} // namespace

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDHelp(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog()
{
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        ::RemovePropW(m_hWnd, dialogObjectProperty);
        ::DestroyWindow(m_hWnd);
    }
}

INT_PTR CDialog::DoModal()
{
    HWND owner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
    if (!owner) {
        CWinApp* app = AfxGetApp();
        if (app && app->m_pMainWnd && app->m_pMainWnd != this)
            owner = app->m_pMainWnd->GetSafeHwnd();
    }
    return ::DialogBoxParamW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(m_nIDHelp), owner, dialogProc,
                             reinterpret_cast<LPARAM>(this));
}

void CDialog::EndDialog(int result)
{
    ::EndDialog(m_hWnd, result);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dataExchange(this, saveAndValidate);
    DoDataExchange(&dataExchange);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (code != BN_CLICKED)
        return FALSE;
    if (id == IDOK) {
        OnOK();
        return TRUE;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return TRUE;
    }
    CWinApp* app = AfxGetApp();
    return app ? app->OnCmdMsg(id) : FALSE;
}

INT_PTR CALLBACK CDialog::dialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CDialog* dialog = nullptr;
    if (message == WM_INITDIALOG) {
        dialog = reinterpret_cast<CDialog*>(lParam);
        dialog->m_hWnd = hWnd;
        ::SetPropW(hWnd, dialogObjectProperty, dialog);
    } else {
        dialog = static_cast<CDialog*>(::GetPropW(hWnd, dialogObjectProperty));
    }
    if (!dialog)
        return FALSE;
    if (message == WM_NCDESTROY) {
        ::RemovePropW(hWnd, dialogObjectProperty);
        dialog->detach();
        return FALSE;
    }
    return dialog->handleMessage(message, wParam, lParam);
}

INT_PTR CDialog::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    m_defaultRequested = false;
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_COMMAND:
        return OnCommand(wParam, lParam);
    case WM_TIMER:
        OnTimer(static_cast<UINT_PTR>(wParam));
        break;
    case WM_SYSCOMMAND:
        OnSysCommand(static_cast<UINT>(wParam), lParam);
        break;
    case WM_PAINT:
        OnPaint();
        break;
    case WM_QUERYDRAGICON: {
        HCURSOR icon = OnQueryDragIcon();
        // The one message whose result a dialog procedure returns directly.
        return m_defaultRequested ? FALSE : reinterpret_cast<INT_PTR>(icon);
    }
    default:
        return FALSE;
    }
    return m_defaultRequested ? FALSE : TRUE;
}
