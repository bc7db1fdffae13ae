#pragma once
// Names of accounts as the service helper library gives them: security identifiers of
// accounts, for the registry hives that carry them.
#include <windows.h>

class accountHelper {
public:
    // The security identifier of `accountName` in its string form ("S-1-5-19" for
    // "LocalService") in `sidText`, a buffer of `bufferChars` characters, NUL-terminated.
    // Non-zero on success; 0 when the name cannot be resolved or the text does not fit (then
    // `sidText` is left empty when it has room). The service accounts are also known by the
    // names the service control manager takes for them ("LocalService", "NetworkService",
    // "LocalSystem") where the system's account lookup does not know those names.
    static int convertAccountNameToSidString(const wchar_t* accountName, DWORD bufferChars, wchar_t* sidText);
};
