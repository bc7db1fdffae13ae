#pragma once
// CDialog: modal dialogs from a dialog template resource, in plain Win32.
//
// DoModal runs the template with DialogBoxParamW and routes the dialog's messages to the
// virtual handlers of CWnd and CDialog: WM_INITDIALOG to OnInitDialog, WM_COMMAND to
// OnCommand (IDOK to OnOK, IDCANCEL to OnCancel; other commands, when the dialog does not
// handle them, to the application's OnCmdMsg), WM_TIMER, WM_SYSCOMMAND, WM_PAINT and
// WM_QUERYDRAGICON to their handlers. A handler that calls Default() leaves the message
// to the system's dialog processing.
#include "platform/framework/CWnd.h"

#include <windows.h>

// Data exchange between a dialog's controls and its members; this layer has no exchange
// helpers of its own, so DoDataExchange implementations only see the direction.
class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
};

class CDialog : public CWnd {
public:
    // `parent` is not owned; when null, the application's main window (if it is another
    // window) becomes the owner of the modal dialog.
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // IDOK, IDCANCEL (or the value given to EndDialog); -1 when the dialog could not be created.
    virtual INT_PTR DoModal();
    void EndDialog(int result);

    // FALSE when the data exchange reported a failure.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    UINT templateId() const { return m_nIDHelp; }

protected:
    virtual void DoDataExchange(CDataExchange* dataExchange);
    // TRUE: the system sets the focus to the first control.
    virtual BOOL OnInitDialog();
    // Takes the controls' data and ends the dialog with IDOK.
    virtual void OnOK();
    // Ends the dialog with IDCANCEL.
    virtual void OnCancel();

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    UINT m_nIDHelp;
    CWnd* m_pParentWnd;

private:
    static INT_PTR CALLBACK dialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
};
