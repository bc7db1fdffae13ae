#pragma once
// Names of accounts as the service helper library gives them.
#include <windows.h>

class accountHelper {
public:
    // The security identifier of `accountName` in its string form ("S-1-5-19" ...) in `sidText`,
    // a buffer of `bufferChars` characters. Non-zero on success; 0 when the name cannot be
    // resolved or the text does not fit (then `sidText` is left empty when it has room).
    static int convertAccountNameToSidString(const wchar_t* accountName, DWORD bufferChars, wchar_t* sidText);
};
