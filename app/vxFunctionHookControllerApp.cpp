#include "app/vxFunctionHookControllerApp.h"

#include "app/CVxFunctionHookControllerDlg.h"
#include "app/describeThread.h"
#include "environment/visualStudioInfo.h"
#include "platform/support/CNexorStubObject.h"
#include "platform/support/stubHeap.h"

// The one application object; the framework's entry point runs it.
CVxFunctionHookControllerApp theApp;

CVxFunctionHookControllerApp::CVxFunctionHookControllerApp() : CWinApp(nullptr) {}

BOOL CVxFunctionHookControllerApp::OnCmdMsg(UINT commandId)
{
    if (commandId == ID_HELP) {
        CWinApp::OnHelp();
        return TRUE;
    }
    return CWinApp::OnCmdMsg(commandId);
}

BOOL CVxFunctionHookControllerApp::InitInstance()
{
    AfxEnableControlContainer();

    createStubHeap();
    CNexorStubObject::setHeap(getStubHeap());

    lookUpThreadDescriptionFunctions();
    describeThread(::GetCurrentThread(), L"Main Thread");

    {
        CVxFunctionHookControllerDlg dialog;
        m_pMainWnd = &dialog;
        dialog.DoModal(); // saving happens inside the dialog
    }
    // No message loop after the dialog: the framework goes on to ExitInstance.
    return FALSE;
}

int CVxFunctionHookControllerApp::ExitInstance()
{
    // The list's entries and pointer array live on the support heap: empty it first.
    emptyVisualStudioInstallations();
    destroyStubHeap();
    return CWinApp::ExitInstance();
}
