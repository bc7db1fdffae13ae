#pragma once
// CFileDialog: the system's Open and Save As dialogs (GetOpenFileNameW, GetSaveFileNameW).
//
// The filter is given in the framework's form, entries separated by '|' and ended by "||"
// ("Text Files (*.txt)|*.txt|All Files (*.*)|*.*||"). m_ofn is public, as callers adjust
// it before DoModal (nFilterIndex, lpstrInitialDir ...). Pointers that m_ofn holds point
// into this object, so it cannot be copied.
#include "platform/framework/CWnd.h"

#include <windows.h>

#include <commdlg.h>
#include <string>

class CFileDialog : public CWnd {
public:
    // `dialogSize` and `vistaStyle` are accepted for the framework's signature; this layer
    // always shows the system's explorer-style dialog.
    explicit CFileDialog(BOOL openFileDialog, const wchar_t* defaultExtension = nullptr,
                         const wchar_t* fileName = nullptr, DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                         const wchar_t* filter = nullptr, CWnd* parent = nullptr, DWORD dialogSize = 0,
                         BOOL vistaStyle = TRUE);

    // IDOK when the user confirmed a file, IDCANCEL otherwise (also when the dialog failed).
    virtual INT_PTR DoModal();

    // The chosen file's full path.
    CString GetPathName() const;
    // The chosen file's name with its extension.
    CString GetFileName() const;
    // The chosen file's extension without the dot; empty when the name has none.
    CString GetFileExt() const;

    OPENFILENAMEW m_ofn;

protected:
    BOOL m_bOpenFileDialog;
    CWnd* m_pParentWnd; // not owned

private:
    std::wstring m_defaultExtension;
    std::wstring m_filter; // '|' replaced by NULs
    wchar_t m_szFileName[MAX_PATH];
    wchar_t m_szFileTitle[MAX_PATH];
};
