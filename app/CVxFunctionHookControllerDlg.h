#pragma once
// CVxFunctionHookControllerDlg: the hook diagnostics dialog (template 103), the program's only
// window. Shows the hook engine's diagnostic options as check boxes with the hook log file
// path, fills them from the product key when it opens and writes them back on Apply or OK.
// Between operations the controls are the state: every load and save builds a fresh settings
// object, uses its two option records and discards it. Registry keys are open only during a
// load or a save.
#include "platform/framework/CDialog.h"

class CVxFunctionHookControllerDlg : public CDialog {
public:
    explicit CVxFunctionHookControllerDlg(CWnd* parent = nullptr);
    ~CVxFunctionHookControllerDlg() override;

    // The Reset button: the default hook log path, every option box cleared.
    void resetOptions();
    // Sets the boxes that Select All and Deselect All cover to `state` (0 or 1).
    void setAllOptionBoxes(UINT state);
    // TRUE when the product key could be opened for writing (the options were written or
    // attempted); FALSE after the registry error message.
    BOOL saveOptions();
    // Opens HKEY_CURRENT_USER\Software\Tarnwell\Velotracex64, `mode` 1 for writing, 0 for
    // reading; on failure `errorText` describes the level that failed.
    BOOL openProductKey(UINT mode, CString& errorText);
    void closeProductKey();
    // Enables View and Delete when the log file box names an existing file or folder.
    void updateLogFileButtons();

protected:
    void DoDataExchange(CDataExchange* dataExchange) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR eventId) override;
    void OnSysCommand(UINT commandId, LPARAM lParam) override;
    void OnPaint() override;
    HCURSOR OnQueryDragIcon() override;

    void OnBrowse();
    void OnReset();
    void OnSelectAll();
    void OnDeselectAll();
    void OnApply();
    void OnViewLogFile();
    void OnDeleteLogFile();

private:
    // Opening's load: TRUE when the product key could be opened (the boxes and the log file box
    // then show what it holds), FALSE with nothing changed otherwise.
    BOOL loadOptions();
    UINT boxState(int id) const;

    HICON m_hIcon;
    // Filled by openProductKey, released by closeProductKey: [0] the product key, [1] the
    // maker key, [2] the "Software" key.
    HKEY m_productKeys[3];
};
