#pragma once
// CWinApp: the application object of our framework layer, in plain Win32.
//
// The program defines exactly one global object of a class derived from CWinApp. Its
// constructor registers it (AfxGetApp); the program's entry point (wWinMain, in
// CWinApp.cpp) then calls InitInstance, runs a message loop when InitInstance returns TRUE,
// and ends with ExitInstance, whose result is the process exit code.
#include "platform/framework/CWnd.h"

#include <windows.h>

// Command id of the Help command, routed to CWinApp::OnHelp.
#ifndef ID_HELP
#define ID_HELP 0xE146
#endif

// Restart-manager support flags (m_dwRestartManagerSupportFlags).
#define AFX_RESTART_MANAGER_SUPPORT_RESTART 0x01
#define AFX_RESTART_MANAGER_SUPPORT_RECOVERY 0x02
#define AFX_RESTART_MANAGER_AUTOSAVE_AT_RESTART 0x04
#define AFX_RESTART_MANAGER_AUTOSAVE_AT_INTERVAL 0x08

class CWinApp {
public:
    // `appName` may be null: the application then has no name of its own.
    explicit CWinApp(const wchar_t* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance();
    // The process exit code.
    virtual int ExitInstance();
    // The message loop, used when InitInstance returns TRUE; returns ExitInstance().
    virtual int Run();

    // Command routing of the application: TRUE when the command was handled.
    virtual BOOL OnCmdMsg(UINT commandId);
    // The Help command: this program has no help file, so there is nothing to show.
    void OnHelp();

    // Restart-manager and recovery queries: all answer from the support flags (zero: none).
    virtual BOOL SupportsRestartManager() const;
    virtual BOOL SupportsApplicationRecovery() const;
    virtual BOOL SupportsAutosaveAtRestart() const;
    virtual BOOL SupportsAutosaveAtInterval() const;
    virtual DWORD GetApplicationRecoveryPingInterval() const { return m_nRecoveryPingInterval; }

    // Not owned: the main window (a dialog on the stack of InitInstance, for example).
    CWnd* m_pMainWnd = nullptr;
    HINSTANCE m_hInstance = nullptr;
    const wchar_t* m_pszAppName = nullptr;
    const wchar_t* m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    DWORD m_dwRestartManagerSupportFlags = 0;
    DWORD m_nRecoveryPingInterval = 5000; // milliseconds
};

// The application object, or null before it has been constructed.
CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
// Prepares hosting of ActiveX controls in dialogs. Our dialogs host none, so this only
// readies the common controls that the dialog templates use.
void AfxEnableControlContainer();
