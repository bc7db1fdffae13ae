// The program's entry point: runs the global application object.
#include "platform/CWinApp.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int showCommand)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return -1;
    app->m_hInstance = instance;
    app->m_lpCmdLine = commandLine;
    app->m_nCmdShow = showCommand;
    if (!app->InitInstance()) {
        // The work was done inside InitInstance (a modal dialog): no message loop.
        if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd && ::IsWindow(app->m_pMainWnd->m_hWnd))
            ::DestroyWindow(app->m_pMainWnd->m_hWnd);
        return app->ExitInstance();
    }
    return app->Run();
}
