#pragma once
// CAboutDlg: the About box (template 100), shown from the dialog's system menu.
#include "platform/framework/CDialog.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();

protected:
    void DoDataExchange(CDataExchange* dataExchange) override;
};
