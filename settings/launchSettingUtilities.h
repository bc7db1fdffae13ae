#pragma once
// Small utilities of the launch settings: the program type names, the IIS web root, the
// environment expansion of its stored form and the browser choice texts.
#include "platform/support/stubString.h"

#include <windows.h>

// The program type table entry for 0 to 6 (6 gives null); null for larger indexes.
const wchar_t* programTypeName(DWORD index);
// The index of the entry equal to `name` (exact comparison); 2 when none is (or for null).
DWORD programTypeFromName(const wchar_t* name);

// The IIS web root: PathWWWRoot of HKEY_LOCAL_MACHINE\Software\Microsoft\InetStp (REG_SZ, or
// REG_EXPAND_SZ with its first environment reference expanded). The key is opened for reading
// only, so asking never creates it. `root` is emptied first; TRUE when it is not empty.
BOOL getIisWebRoot(stubString& root);

// Expands the first reference of `text`: the first pair of "%" characters, or when there is
// none the first pair of "$" characters, encloses a variable name. When the variable is set,
// `expanded` becomes the text before, its value and the text after, and `didExpand` TRUE;
// otherwise `expanded` is the text as it is. TRUE when a pair of delimiters was found.
BOOL expandFirstEnvironmentVariable(const wchar_t* text, stubString& expanded, BOOL& didExpand);

const wchar_t* getStartBrowserMyselfText(); // "I'll start the browser myself"
const wchar_t* getUseDefaultBrowserText();  // "I will use the default browser"
// 1 for the start-it-myself text, 0 for the default browser text, 2 for any other text or null.
DWORD getBrowserChoice(const wchar_t* text);
