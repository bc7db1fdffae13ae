// vxFunctionHookControllerCli: the hook diagnostics dialog's console companion. Its commands
// are listed by --help (consoleArguments.cpp).
#include "appConsole/consoleCommands.h"
#include "appConsole/consoleOutput.h"
#include "environment/visualStudioInfo.h"
#include "platform/support/CNexorStubObject.h"
#include "platform/support/stubHeap.h"

int wmain(int argc, wchar_t** argv)
{
    // The process is prepared as the dialog's program prepares it.
    createStubHeap();
    CNexorStubObject::setHeap(getStubHeap());
    int exitCode = 0;
    {
        standardHandleOutput out(STD_OUTPUT_HANDLE);
        standardHandleOutput err(STD_ERROR_HANDLE);
        exitCode = runConsoleCommand(argc, argv, out, err);
    }
    emptyVisualStudioInstallations();
    destroyStubHeap();
    return exitCode;
}
