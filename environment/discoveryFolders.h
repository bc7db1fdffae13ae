#pragma once
// The places the development environment discovery starts from: the program files folders and
// the user's profile folder (SHGetSpecialFolderPathW) and the running program's file. Tests
// point them at scratch folders of their own, so that discovery never looks at the machine's
// real folders there; the program never replaces them.
#include "platform/support/stubString.h"

#include <windows.h>

class discoveryFolders {
public:
    // The special folder CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86 or CSIDL_PROFILE (or another
    // one, always the system's). TRUE with `folder` set when it is known; else `folder` is empty.
    static BOOL getSpecialFolder(int csidl, stubString& folder);
    // The full path of the running program's file (empty when it cannot be had).
    static stubString getProgramFile();

    // Test seam: answer `folder` for one of the three special folders above, or the running
    // program's file. A null text removes the replacement.
    static void replaceSpecialFolder(int csidl, const wchar_t* folder);
    static void replaceProgramFile(const wchar_t* file);
    // Removes every replacement.
    static void restoreAll();
};
