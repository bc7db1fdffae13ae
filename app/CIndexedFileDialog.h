#pragma once
// CIndexedFileDialog: the program's common file dialog. A CFileDialog that pre-selects the
// filter entry of its default extension and remembers, for the life of the process, the
// folder of the last file chosen for each extension, so that the next dialog for that
// extension opens there.
#include "platform/framework/CFileDialog.h"
#include "platform/framework/CMapStringToString.h"

// Extension (without the dot, lower case) -> folder of the last file chosen with it
// (without a trailing separator). Lives for the whole process and is never stored.
extern CMapStringToString rememberedFolders;

class CIndexedFileDialog : public CFileDialog {
public:
    CIndexedFileDialog(BOOL openFileDialog, const wchar_t* defaultExtension, const wchar_t* fileName, DWORD flags,
                       const wchar_t* filter, CWnd* parent);

    // IDOK or IDCANCEL, as CFileDialog::DoModal.
    INT_PTR DoModal() override;

    // 1-based position of the first pattern list of `filter` ('|'-separated, display names
    // being the pieces with a '(') that has a pattern ending in ".<extension>" (case
    // ignored); 0 when none does or an argument is null.
    static UINT computeFilterIndex(const wchar_t* filter, const wchar_t* extension);

    void setRememberFolder(BOOL remember) { rememberFolder = remember; }
    BOOL getRememberFolder() const { return rememberFolder; }

    // The two halves of DoModal around the system's dialog, also usable on their own:
    // opens the dialog in the remembered folder of the default extension, if it still exists.
    void applyRememberedFolder();
    // Remembers the folder of the file in m_ofn (the user's choice) for its extension.
    void rememberChosenFolder();

private:
    BOOL rememberFolder;
    CString initialFolder; // what m_ofn.lpstrInitialDir points to
};
