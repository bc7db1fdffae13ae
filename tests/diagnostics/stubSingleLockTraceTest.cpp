// The traces of stubSingleLock, captured from the debugger output: the test runs this test
// program again as a child under a small debugger loop, the child runs a fixed scenario of
// guards before any test starts, and the parent collects every OutputDebugString of it.
#include "diagnostics/stubCriticalSection.h"
#include "diagnostics/stubSingleLock.h"
#include "support/DebugOutputCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const wchar_t kChildArgument[] = L"--vx-lock-trace-child";
const wchar_t kBeginMarker[] = L"vx-trace-begin";
const wchar_t kEndMarker[] = L"vx-trace-end";

// The child's scenario. Only the first three guards may write lines.
void traceScenario()
{
    OutputDebugStringW(kBeginMarker);
    stubSingleLock::setLockTracing(true);
    stubCriticalSection cs;
    {
        stubSingleLock guard(&cs, TRUE, L"childScenario::locked()");
    }
    {
        stubSingleLock failed(nullptr, TRUE, L"childScenario::nullObject()");
    }
    {
        stubSingleLock unnamed(&cs, TRUE); // no trace name: no lock or unlock trace
    }
    {
        stubSingleLock notTaken(&cs, FALSE, L"childScenario::notTaken()"); // never locked: nothing
    }
    stubSingleLock::setLockTracing(false);
    {
        stubSingleLock silent(&cs, TRUE, L"childScenario::tracingOff()");
    }
    OutputDebugStringW(kEndMarker);
}

// Runs before main when this program is started as the child.
const bool childRan = [] {
    if (!vxtest::startedWith(kChildArgument))
        return false;
    traceScenario();
    ExitProcess(0);
}();

} // namespace

TEST(stubSingleLockTrace, TracesTakingReleasingAndFailingToTakeALock)
{
    ASSERT_FALSE(childRan);
    std::vector<vxtest::DebugString> strings;
    DWORD childThread = 0;
    ASSERT_TRUE(vxtest::runSelfUnderDebugger(kChildArgument, strings, childThread));

    std::vector<std::wstring> between;
    for (const vxtest::DebugString& s : vxtest::stringsBetween(strings, kBeginMarker, kEndMarker)) {
        EXPECT_EQ(childThread, s.threadId) << "written on another thread";
        between.push_back(s.text);
    }
    // A critical section has no handle: the pointer field shows 0.
    const std::wstring tid = std::to_wstring(childThread);
    const std::vector<std::wstring> expected = {
        tid + L": Locked    childScenario::locked() 0x0000000000000000\r\n",
        tid + L":  Unlocked childScenario::locked() 0x0000000000000000\r\n",
        tid + L": FAILED TO Lock a CS! childScenario::nullObject() 0x0000000000000000\r\n",
    };
    EXPECT_EQ(expected, between);
}
