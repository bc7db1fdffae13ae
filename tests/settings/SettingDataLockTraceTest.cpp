// The trace names of the settings lock, as the registry operations write them to the debugger
// output when lock tracing is on. The test runs this test program again as a child under a
// small debugger loop; the child runs every operation once, with tracing on, before any test,
// with the registry roots pointed at a volatile scratch key so that every key open fails and
// nothing is written anywhere.
#include "settings/MemoryData.h"

#include "diagnostics/stubSingleLock.h"
#include "platform/serviceHelper/profileCopyRoute.h"
#include "support/DebugOutputCapture.h"
#include "support/RegistrySandbox.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const wchar_t kChildArgument[] = L"--vx-settings-lock-trace-child";
const wchar_t kBeginMarker[] = L"vx-settings-trace-begin";
const wchar_t kEndMarker[] = L"vx-settings-trace-end";
const wchar_t kSoftware[] = L"Software";
const wchar_t kMaker[] = L"Tarnwell";
const wchar_t kProduct[] = L"Velotracex64";
const wchar_t kHive[] = L".DEFAULT";

// One call and the lock traces it writes, in order: "+name" for taking, "-name" for releasing.
struct tracedCall {
    const char* what;
    std::vector<std::wstring> traces;
    std::function<void(MemoryData&)> call;
};

std::vector<tracedCall> tracedCalls()
{
    DWORD processId = 0, enable = 0;
    auto once = [](const wchar_t* name) {
        const std::wstring full = std::wstring(L"SettingData::") + name + L"()";
        return std::vector<std::wstring>{L"+" + full, L"-" + full};
    };
    const wchar_t* s = kSoftware;
    const wchar_t* m = kMaker;
    const wchar_t* p = kProduct;
    const wchar_t* h = kHive;
    return {
        {"saveIDToRegistry 0", once(L"saveIDToRegistry"),
         [=](MemoryData& d) { d.saveIDToRegistry(0, s, m, p, h, nullptr); }},
        {"saveIDToRegistry 2", once(L"saveIDToRegistry"),
         [=](MemoryData& d) { d.saveIDToRegistry(2, s, m, p, h, nullptr); }},
        {"loadIDFromRegistry", once(L"loadIDFromRegistry"),
         [=](MemoryData& d) { d.loadIDFromRegistry(s, m, p, h, nullptr); }},
        {"writeSuppressPipeWarning", once(L"writeSuppressPipeWarning"),
         [=](MemoryData& d) { d.writeSuppressPipeWarning(s, m, p, h, nullptr); }},
        {"readThreadData", once(L"readThreadData"), [=](MemoryData& d) { d.readThreadData(s, m, p, h, nullptr); }},
        {"writeThreadData", once(L"writeThreadData"), [=](MemoryData& d) { d.writeThreadData(s, m, p, h, nullptr); }},
        {"readStubStartData", once(L"readStubStartData"),
         [=](MemoryData& d) { d.readStubStartData(s, m, p, h, nullptr); }},
        {"writeStubStartData", once(L"writeStubStartData"),
         [=](MemoryData& d) { d.writeStubStartData(s, m, p, h, nullptr); }},
        {"getApplicationLaunchCount", once(L"getApplicationLaunchCount"),
         [=](MemoryData& d) { d.getApplicationLaunchCount(s, m, p, h, nullptr, 3); }},
        {"setApplicationLaunchCount", once(L"setApplicationLaunchCount"),
         [=](MemoryData& d) { d.setApplicationLaunchCount(s, m, p, h, nullptr, 3, 7); }},
        {"getApplicationLaunchedCount", once(L"getApplicationLaunchedCount"),
         [=](MemoryData& d) { d.getApplicationLaunchedCount(s, m, p, h, nullptr, 3); }},
        {"setApplicationLaunchedCount", once(L"setApplicationLaunchedCount"),
         [=](MemoryData& d) { d.setApplicationLaunchedCount(s, m, p, h, nullptr, 3, 7); }},
        {"incrementApplicationLaunchedCount", once(L"incrementApplicationLaunchedCount"),
         [=](MemoryData& d) { d.incrementApplicationLaunchedCount(s, m, p, h, nullptr, 3); }},
        {"resetApplicationLaunchCounts", once(L"resetApplicationLaunchCounts"),
         [=](MemoryData& d) { d.resetApplicationLaunchCounts(s, m, p, h, nullptr); }},
        {"resetApplicationLaunchedCounts", once(L"resetApplicationLaunchedCounts"),
         [=](MemoryData& d) { d.resetApplicationLaunchedCounts(s, m, p, h, nullptr); }},
        // Without a trace name of their own: those of the operations they call.
        {"resetApplicationLaunchCount 0", once(L"resetApplicationLaunchCounts"),
         [=](MemoryData& d) { d.resetApplicationLaunchCount(s, m, p, h, nullptr, 0); }},
        {"resetApplicationLaunchCount 5", once(L"setApplicationLaunchCount"),
         [=](MemoryData& d) { d.resetApplicationLaunchCount(s, m, p, h, nullptr, 5); }},
        {"resetApplicationLaunchedCount 0", once(L"resetApplicationLaunchedCounts"),
         [=](MemoryData& d) { d.resetApplicationLaunchedCount(s, m, p, h, nullptr, 0); }},
        {"resetApplicationLaunchedCount 5", once(L"setApplicationLaunchedCount"),
         [=](MemoryData& d) { d.resetApplicationLaunchedCount(s, m, p, h, nullptr, 5); }},
        {"setIgnoreDotNetApplicationLaunchedCount", once(L"setIgnoreDotNetApplicationLaunchedCount"),
         [=](MemoryData& d) { d.setIgnoreDotNetApplicationLaunchedCount(s, m, p, h, nullptr, 1, 1); }},
        {"getIgnoreDotNetApplicationLaunchedCount", once(L"getIgnoreDotNetApplicationLaunchedCount"),
         [=](MemoryData& d) mutable {
             d.getIgnoreDotNetApplicationLaunchedCount(s, m, p, h, nullptr, processId, enable);
         }},
        {"areApplicationsToMonitorInfoInRegistry", once(L"areApplicationsToMonitorInfoInRegistry"),
         [=](MemoryData& d) { d.areApplicationsToMonitorInfoInRegistry(s, m, p, h, nullptr); }},
        {"loadFromRegistry", once(L"loadFromRegistry"),
         [=](MemoryData& d) { d.loadFromRegistry(s, m, p, h, nullptr); }},
        {"saveToRegistry 0", once(L"saveToRegistry"), [=](MemoryData& d) { d.saveToRegistry(0, s, m, p, h, nullptr); }},
        {"saveToRegistry 1", once(L"saveToRegistry"), [=](MemoryData& d) { d.saveToRegistry(1, s, m, p, h, nullptr); }},
        // Each target's save inside the lock of the whole.
        {"saveToAllTargets",
         {L"+SettingData::saveToAllTargets()", L"+SettingData::saveToRegistry()", L"-SettingData::saveToRegistry()",
          L"+SettingData::saveToRegistry()", L"-SettingData::saveToRegistry()", L"+SettingData::saveToRegistry()",
          L"-SettingData::saveToRegistry()", L"-SettingData::saveToAllTargets()"},
         [=](MemoryData& d) { d.saveToAllTargets(s, m, p, h, nullptr); }},
    };
}

// The child: every call with tracing on, between the markers. The registry roots point at a
// volatile key, under which no key can be made: every open fails at its first level.
void traceScenario()
{
    const std::wstring scratch =
        std::wstring(vxtest::kSandboxRoot) + L"\\lockTrace-" + std::to_wstring(GetCurrentProcessId());
    uniqueKey root;
    uniqueKey isolated;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, vxtest::kSandboxRoot, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, root.put(),
                        nullptr) != ERROR_SUCCESS ||
        RegCreateKeyExW(HKEY_CURRENT_USER, scratch.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        isolated.put(), nullptr) != ERROR_SUCCESS)
        return;
    const HKEY roots[] = {HKEY_CURRENT_USER, HKEY_USERS, HKEY_LOCAL_MACHINE};
    for (HKEY predefined : roots)
        RegOverridePredefKey(predefined, isolated.get());
    profileCopyRoute::setAdministratorAnswerForProcess(TRUE); // keys opened directly, no service
    {
        MemoryData settings(FALSE);
        const std::vector<tracedCall> calls = tracedCalls();
        OutputDebugStringW(kBeginMarker);
        stubSingleLock::setLockTracing(true);
        for (const tracedCall& call : calls)
            call.call(settings);
        stubSingleLock::setLockTracing(false);
        OutputDebugStringW(kEndMarker);
    }
    for (HKEY predefined : roots)
        RegOverridePredefKey(predefined, nullptr);
    isolated.close();
    RegDeleteKeyW(root.get(), scratch.substr(wcslen(vxtest::kSandboxRoot) + 1).c_str());
}

// In the child the scenario runs once every static object of the program is made, before the
// first test, and the child ends there.
class childScenario : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!vxtest::startedWith(kChildArgument))
            return;
        traceScenario();
        ExitProcess(0);
    }
};

const ::testing::Environment* const registered = ::testing::AddGlobalTestEnvironment(new childScenario);

} // namespace

TEST(SettingDataLockTrace, EveryRegistryOperationTracesTheSettingsLockUnderItsName)
{
    std::vector<vxtest::DebugString> strings;
    DWORD childThread = 0;
    ASSERT_TRUE(vxtest::runSelfUnderDebugger(kChildArgument, strings, childThread));
    const std::wstring tid = std::to_wstring(childThread);
    std::vector<std::wstring> expected;
    for (const tracedCall& call : tracedCalls())
        for (const std::wstring& trace : call.traces)
            // The settings lock is a critical section: no handle, so the pointer field shows 0.
            expected.push_back(tid + (trace[0] == L'+' ? L": Locked    " : L":  Unlocked ") + trace.substr(1) +
                               L" 0x0000000000000000\r\n");
    std::vector<std::wstring> got;
    for (const vxtest::DebugString& s : vxtest::stringsBetween(strings, kBeginMarker, kEndMarker))
        got.push_back(s.text);
    ASSERT_EQ(expected.size(), got.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], got[i]) << i;
}
