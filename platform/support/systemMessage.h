#pragma once
// The system's text for a Win32 error code (FormatMessageW from the system table, inserts
// ignored), with the line break and blanks that end it taken off; empty when the system has no
// text for the code. language: a language id as FormatMessageW takes it (0: the system's
// search order).
#include <windows.h>

#include <string>

std::wstring systemMessageText(DWORD status, DWORD language);
