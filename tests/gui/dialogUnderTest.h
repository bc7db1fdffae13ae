#pragma once
// Drives the real program from the test process as a user would: starts it, finds its dialog
// and talks to the controls by window messages (these work across processes under Wine; UI
// Automation does not). Clicks that open a modal message box are posted, not sent, since a
// sent message would only return once the box was closed.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/support/uniqueHandle.h"
#include "support/startProcess.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vxgui {

constexpr const wchar_t kDialogClass[] = L"#32770";
constexpr const wchar_t kDialogTitle[] = L"vxFunctionHookController x64";

// Polls `done` every 10 ms until it holds or `timeoutMs` passed; true when it held.
inline bool waitFor(const std::function<bool()>& done, DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        if (done())
            return true;
        if (GetTickCount64() > deadline)
            return false;
        Sleep(10);
    }
}

inline DWORD windowProcess(HWND window)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    return processId;
}

// A top-level dialog of process `processId` with the title `title`, or null.
inline HWND findDialog(DWORD processId, const wchar_t* title)
{
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, kDialogClass, title)) != nullptr) {
        if (windowProcess(window) == processId)
            return window;
    }
    return nullptr;
}

// WM_GETTEXT: the control's own text (GetWindowTextW does not ask another process's control).
inline std::wstring windowText(HWND window)
{
    const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied = SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(static_cast<size_t>(copied));
    return text;
}

// Texts of the static controls of `dialog`, in window order.
inline std::vector<std::wstring> staticTexts(HWND dialog)
{
    std::vector<std::wstring> texts;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t className[64] = L"";
        GetClassNameW(child, className, 64);
        if (_wcsicmp(className, L"Static") == 0)
            texts.push_back(windowText(child));
    }
    return texts;
}

// The program under test, started with CreateProcessW; terminated if still running at the end.
class Program {
public:
    Program() = default;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program()
    {
        if (process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_.get(), 99);
            WaitForSingleObject(process_.get(), 10000);
        }
    }

    // Starts the program (or a copy of it at `path`) and waits until its dialog, titled
    // `title`, is shown and has finished opening.
    void start(const std::wstring& path = programPath(), const wchar_t* title = kDialogTitle)
    {
        std::wstring commandLine = L"\"" + path + L"\"";
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION started = {};
        ASSERT_TRUE(vxtest::createProcess(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                          &startup, &started))
            << "cannot start " << std::string(path.begin(), path.end()) << ", error " << GetLastError();
        process_.reset(started.hProcess);
        uniqueKernelHandle(started.hThread).close();
        processId_ = started.dwProcessId;
        ASSERT_TRUE(waitFor(
            [this, title] {
                dialog_ = findDialog(processId_, title);
                return dialog_ && IsWindowVisible(dialog_);
            },
            30000))
            << "the dialog did not appear";
        sync();
    }

    HWND dialog() const { return dialog_; }
    DWORD processId() const { return processId_; }

    HWND item(int id) const
    {
        HWND control = GetDlgItem(dialog_, id);
        EXPECT_NE(nullptr, control) << "no control " << id;
        return control;
    }
    // Returns once the dialog has handled everything sent before.
    void sync() const { SendMessageW(dialog_, WM_NULL, 0, 0); }

    void click(int id) const
    {
        SendMessageW(item(id), BM_CLICK, 0, 0);
        sync();
    }
    // For clicks that open a modal window.
    void postClick(int id) const { PostMessageW(item(id), BM_CLICK, 0, 0); }
    bool checked(int id) const { return SendMessageW(item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    std::wstring text(int id) const { return windowText(item(id)); }
    void setText(int id, const std::wstring& text) const
    {
        SendMessageW(item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        sync();
    }
    // Types `text` into the control character by character, replacing what it held.
    void type(int id, const std::wstring& text) const
    {
        HWND control = item(id);
        SendMessageW(control, EM_SETSEL, 0, -1);
        SendMessageW(control, WM_CLEAR, 0, 0);
        for (wchar_t ch : text)
            SendMessageW(control, WM_CHAR, ch, 1);
        sync();
    }
    bool enabled(int id) const { return IsWindowEnabled(item(id)) != FALSE; }

    // Waits for a window of this process with the title `title` (a message box, for example).
    HWND waitForWindow(const wchar_t* title, DWORD timeoutMs = 10000) const
    {
        HWND found = nullptr;
        waitFor(
            [&] {
                found = findDialog(processId_, title);
                return found && IsWindowVisible(found);
            },
            timeoutMs);
        return found;
    }

    // True when the process ended within `timeoutMs`; `exitCode` receives its exit code.
    bool waitForExit(DWORD timeoutMs, DWORD* exitCode) const
    {
        if (WaitForSingleObject(process_.get(), timeoutMs) != WAIT_OBJECT_0)
            return false;
        GetExitCodeProcess(process_.get(), exitCode);
        return true;
    }
    bool running() const { return WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }

    // The build's program as a Windows path (the build gives a Unix path, on drive Z:).
    static std::wstring programPath()
    {
        std::string path = VX_PROGRAM_PATH;
        std::wstring wide(path.begin(), path.end());
        if (!wide.empty() && wide[0] == L'/')
            wide = L"Z:" + wide;
        for (wchar_t& ch : wide) {
            if (ch == L'/')
                ch = L'\\';
        }
        return wide;
    }

private:
    uniqueKernelHandle process_;
    DWORD processId_ = 0;
    HWND dialog_ = nullptr;
};

} // namespace vxgui
