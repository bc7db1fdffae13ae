#pragma once
// CVxFunctionHookControllerApp: the application object. Prepares the process (control
// hosting, the support library's heap, the main thread's description), runs the hook
// diagnostics dialog modally and ends the process when the dialog closes.
#include "platform/framework/CWinApp.h"

class CVxFunctionHookControllerApp : public CWinApp {
public:
    CVxFunctionHookControllerApp();

    // Runs the dialog; always FALSE, so that no message loop follows it.
    BOOL InitInstance() override;
    // Empties the process-wide caches and destroys the support heap; the exit code.
    int ExitInstance() override;

    // Command map: ID_HELP goes to CWinApp::OnHelp.
    BOOL OnCmdMsg(UINT commandId) override;
};

extern CVxFunctionHookControllerApp theApp;
