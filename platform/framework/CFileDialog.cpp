#include "platform/framework/CFileDialog.h"

#include "platform/framework/CWinApp.h"
#include "platform/support/libraryFunction.h"

#include <cwchar>

CFileDialog::CFileDialog(BOOL openFileDialog, const wchar_t* defaultExtension, const wchar_t* fileName, DWORD flags,
                         const wchar_t* filter, CWnd* parent, DWORD, BOOL)
    : m_ofn(), m_bOpenFileDialog(openFileDialog), m_pParentWnd(parent), m_szFileName(), m_szFileTitle()
{
    m_ofn.lStructSize = sizeof(m_ofn);
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = MAX_PATH;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = MAX_PATH;
    m_ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLESIZING;
    if (defaultExtension) {
        m_defaultExtension = defaultExtension;
        m_ofn.lpstrDefExt = m_defaultExtension.c_str();
    }
    if (fileName) {
        wcsncpy(m_szFileName, fileName, MAX_PATH - 1);
        m_szFileName[MAX_PATH - 1] = L'\0';
    }
    if (filter) {
        m_filter = filter;
        for (wchar_t& ch : m_filter) {
            if (ch == L'|')
                ch = L'\0';
        }
        // The list ends with two NULs even when the caller left out the closing "||".
        m_filter.push_back(L'\0');
        m_ofn.lpstrFilter = m_filter.c_str();
    }
}

INT_PTR CFileDialog::DoModal()
{
    HWND owner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
    if (!owner) {
        CWinApp* app = AfxGetApp();
        if (app && app->m_pMainWnd)
            owner = app->m_pMainWnd->GetSafeHwnd();
    }
    m_ofn.hwndOwner = owner;
    m_ofn.hInstance = AfxGetInstanceHandle();
    // comdlg32, looked up when a file dialog is first shown: a start that shows none does not
    // load it. Without it the dialog counts as cancelled.
    using fileNameFunction = BOOL(WINAPI*)(LPOPENFILENAMEW);
    static const auto getOpenFileName = findSystemLibraryFunction<fileNameFunction>(L"comdlg32.dll", "GetOpenFileNameW");
    static const auto getSaveFileName = findSystemLibraryFunction<fileNameFunction>(L"comdlg32.dll", "GetSaveFileNameW");
    const fileNameFunction show = m_bOpenFileDialog ? getOpenFileName : getSaveFileName;
    BOOL confirmed = show != nullptr ? show(&m_ofn) : FALSE;
    return confirmed ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const
{
    return CString(m_ofn.lpstrFile ? m_ofn.lpstrFile : L"");
}

CString CFileDialog::GetFileName() const
{
    CString path = GetPathName();
    int separator = path.ReverseFind(L'\\');
    int slash = path.ReverseFind(L'/');
    if (slash > separator)
        separator = slash;
    return path.Mid(separator + 1);
}

CString CFileDialog::GetFileExt() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind(L'.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}
