#pragma once
// The debugger output of a test program, for tests of what it writes there (lock traces).
//
// runSelfUnderDebugger starts the test program itself again, with one more argument, as a child
// under a small debugger loop, and collects every OutputDebugString of the child until it exits.
// The child recognises the argument and runs its scenario (before any test), writing a begin
// and an end marker around it; stringsBetween gives what came between them.
#include <windows.h>

#include <string>
#include <vector>

namespace vxtest {

struct DebugString {
    DWORD threadId;
    std::wstring text;
};

// True when the child ran and exited within a minute (otherwise it is ended). childMainThread
// is the id of the child's first thread.
bool runSelfUnderDebugger(const wchar_t* argument, std::vector<DebugString>& strings, DWORD& childMainThread);

// The strings after the first beginMarker and before the endMarker after it, in order.
std::vector<DebugString> stringsBetween(const std::vector<DebugString>& strings, const wchar_t* beginMarker,
                                        const wchar_t* endMarker);

// Whether this program was started with the argument (as runSelfUnderDebugger starts it).
bool startedWith(const wchar_t* argument);

} // namespace vxtest
