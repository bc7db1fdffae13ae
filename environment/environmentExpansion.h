#pragma once
// The expansion of one environment reference in a stored text (the IIS web root's stored form
// among others).
#include "platform/support/stubString.h"

#include <windows.h>

// Expands the first reference of `text`: the first pair of "%" characters, or when there is
// none the first pair of "$" characters, encloses a variable name. When the variable is set,
// `expanded` becomes the text before, its value and the text after, and `didExpand` TRUE;
// otherwise `expanded` is the text as it is. TRUE when a pair of delimiters was found.
BOOL expandFirstEnvironmentVariable(const wchar_t* text, stubString& expanded, BOOL& didExpand);
