#pragma once
// Small utilities of the launch settings: the program type names and the browser choice texts.
// (The IIS web root and the environment expansion of its stored form are in environment/.)
#include "platform/support/stubString.h"

#include <windows.h>

// The program type table entry for 0 to 6 (6 gives null); null for larger indexes.
const wchar_t* programTypeName(DWORD index);
// The index of the entry equal to `name` (exact comparison); 2 when none is (or for null).
DWORD programTypeFromName(const wchar_t* name);

const wchar_t* getStartBrowserMyselfText(); // "I'll start the browser myself"
const wchar_t* getUseDefaultBrowserText();  // "I will use the default browser"
// 1 for the start-it-myself text, 0 for the default browser text, 2 for any other text or null.
DWORD getBrowserChoice(const wchar_t* text);
