#pragma once
// Helpers of the diagnostics tests: scratch folders and whole files come from the shared test
// support; the UTF-16 bytes of a text for comparing with what a writer stored.
#include "support/ScratchFolder.h"

#include <string>

namespace diagtest {

// The UTF-16 code units of text as bytes.
std::string utf16Bytes(const std::wstring& text);

} // namespace diagtest
