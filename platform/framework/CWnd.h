#pragma once
// CWnd: our small window wrapper of the framework layer, in plain Win32.
//
// A CWnd does not own its window: it is attached to an HWND that the system (or a dialog
// created through CDialog) owns, and is detached again when that window is destroyed.
// The message handlers below are this layer's message map: a window class overrides the
// ones it handles; the base versions ask for the system's default processing (Default()).
#include "platform/framework/CString.h"

#include <windows.h>

#include <map>
#include <memory>

class CWnd {
public:
    CWnd() = default;
    explicit CWnd(HWND hWnd) : m_hWnd(hWnd) {}
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Not owned: the window belongs to the system; null when no window is attached.
    HWND m_hWnd = nullptr;

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return GetSafeHwnd(); }

    // A wrapper for the child window `id`, or null when there is none. The wrapper belongs
    // to this window and stays valid while it lives.
    CWnd* GetDlgItem(int id);

    void SetWindowText(const wchar_t* text);
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL IsIconic() const;
    void GetClientRect(LPRECT rect) const;
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    HICON SetIcon(HICON icon, BOOL bigIcon);
    HMENU GetSystemMenu(BOOL revert) const;
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC timerProc = nullptr);
    BOOL KillTimer(UINT_PTR id);
    int MessageBox(const wchar_t* text, const wchar_t* caption = nullptr, UINT type = MB_OK);

    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    void SetDlgItemText(int id, const wchar_t* text);
    int GetDlgItemText(int id, CString& text) const;

protected:
    // Handlers of the messages this layer routes. The base versions call Default().
    virtual void OnTimer(UINT_PTR eventId);
    virtual void OnSysCommand(UINT commandId, LPARAM lParam);
    virtual void OnPaint();
    virtual HCURSOR OnQueryDragIcon();
    // WM_COMMAND: TRUE when handled.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);

    // Asks for the system's default processing of the message being handled.
    void Default() { m_defaultRequested = true; }
    bool m_defaultRequested = false;

    // Called when the window has been destroyed: detaches the wrapper and its children.
    void detach();

private:
    std::map<int, std::unique_ptr<CWnd>> m_children;
};
