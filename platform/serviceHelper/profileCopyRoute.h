#pragma once
// profileCopyRoute: how the settings model's copies for other profiles travel.
//
// The settings object writes the default user profile's and the LocalService account's
// product keys itself when the user is an administrator; for everyone else it writes a
// registry copy into a temporary file and hands it to the registry update service through
// the service's pipe. This class answers the two questions that choose the road, each for the
// whole process:
//
// - Is the user an administrator? Asked once per process (a thread that asks during the
//   first computation waits for it): shell32.dll's IsUserAnAdmin, looked up at run time with
//   the library loaded for the question when it is not loaded yet (and freed again). When the
//   function is missing the answer is yes; when the library cannot be loaded, no.
// - Which pipe serves the registry update service? "\\.\pipe\TwlUpdateRegistryServiceX64".
//
// Tests may set both for the process (the system's IsUserAnAdmin may always answer yes, and a
// test serves a pipe of its own); nothing in the product sets them.
#include <windows.h>

class profileCopyRoute {
public:
    // The administrator answer: the one set for the process, otherwise the system's, asked once.
    static BOOL isUserAnAdministrator();
    // The service's pipe: the one set for the process, otherwise the fixed one.
    static const wchar_t* getServicePipeName();

    // For tests. answer: TRUE or FALSE, or -1 for the system's answer again.
    static void setAdministratorAnswerForProcess(int answer);
    // For tests: pipeName must live until it is replaced; null for the fixed pipe again.
    static void setServicePipeNameForProcess(const wchar_t* pipeName);

    // The question itself, as the process asks it once with L"shell32.dll" and "IsUserAnAdmin":
    // the function of that library (loaded for the call when it is not loaded yet), yes when the
    // function is missing, no when the library cannot be loaded.
    static BOOL askShell(const wchar_t* library, const char* function);
};
