#include "app/CVxFunctionHookControllerDlg.h"

#include "app/CAboutDlg.h"
#include "app/CIndexedFileDialog.h"
#include "location/productRegistryKey.h"
#include "optionBoxes/hookOptionBoxes.h"
#include "optionBoxes/hookOptionsRoad.h"
#include "platform/framework/CWinApp.h"
#include "platform/support/libraryFunction.h"
#include "resources/resource.h"
#include "settings/MemoryData.h"

#include <shellapi.h>

#include <string>

namespace {

const wchar_t kProgramName[] = L"vxFunctionHookController";
const wchar_t kTitleSuffix[] = L" x64";
const wchar_t kDescription[] = L"The options on this dialog allow you to control some data logging "
                               L"options in Velotrace";
const wchar_t kLogFileFilter[] = L"VX Log Files (*.txt)|*.txt|All Files (*.*)|*.*||";
const UINT kLogFileTimerPeriod = 100; // milliseconds
const UINT_PTR kLastTimerId = 100;

} // namespace

CVxFunctionHookControllerDlg::CVxFunctionHookControllerDlg(CWnd* parent)
    : CDialog(IDD_VXFUNCTIONHOOKCONTROLLER_DIALOG, parent), m_productKeys()
{
    m_hIcon = ::LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME));
}

CVxFunctionHookControllerDlg::~CVxFunctionHookControllerDlg() = default;

void CVxFunctionHookControllerDlg::DoDataExchange(CDataExchange* dataExchange)
{
    CDialog::DoDataExchange(dataExchange);
}

BOOL CVxFunctionHookControllerDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    using Handler = void (CVxFunctionHookControllerDlg::*)();
    static const struct {
        int id;
        Handler handler;
    } clicks[] = {
        {IDC_BROWSE, &CVxFunctionHookControllerDlg::OnBrowse},
        {IDC_RESET, &CVxFunctionHookControllerDlg::OnReset},
        {IDC_SELECT_ALL, &CVxFunctionHookControllerDlg::OnSelectAll},
        {IDC_DESELECT_ALL, &CVxFunctionHookControllerDlg::OnDeselectAll},
        {IDC_APPLY, &CVxFunctionHookControllerDlg::OnApply},
        {IDC_VIEW_LOG_FILE, &CVxFunctionHookControllerDlg::OnViewLogFile},
        {IDC_DELETE_LOG_FILE, &CVxFunctionHookControllerDlg::OnDeleteLogFile},
    };
    if (HIWORD(wParam) == BN_CLICKED) {
        for (const auto& click : clicks) {
            if (click.id == LOWORD(wParam)) {
                (this->*click.handler)();
                return TRUE;
            }
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CVxFunctionHookControllerDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    HMENU systemMenu = GetSystemMenu(FALSE);
    if (systemMenu) {
        wchar_t aboutText[256] = L"";
        ::LoadStringW(AfxGetInstanceHandle(), IDS_ABOUTBOX, aboutText, 256);
        if (aboutText[0]) {
            ::AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuW(systemMenu, MF_STRING, IDM_ABOUTBOX, aboutText);
        }
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    // The title is the program's file name with " x64" in place of its extension.
    wchar_t modulePath[MAX_PATH] = L"";
    CString name = ::GetModuleFileNameW(nullptr, modulePath, MAX_PATH) ? CString(modulePath) : CString(kProgramName);
    name = name.Mid(name.ReverseFind(L'\\') + 1);
    const int dot = name.ReverseFind(L'.');
    if (dot >= 0)
        name = name.Left(dot);
    SetWindowText(name + kTitleSuffix);

    SetDlgItemText(IDC_DESCRIPTION, CString(kDescription) + kTitleSuffix);

    // The reset state's log path (the product folder's hook log) is what the box shows only when
    // the key cannot be opened, since a load replaces it; it is built only then, for building it
    // loads shell32.
    setAllOptionBoxes(0);
    if (!loadOptions())
        resetOptions();

    for (UINT_PTR id = 1; id <= kLastTimerId; ++id) {
        if (SetTimer(id, kLogFileTimerPeriod))
            break;
    }
    return TRUE;
}

BOOL CVxFunctionHookControllerDlg::loadOptions()
{
    // The two records and the flag a load shows, as a fresh MemoryData (flag 0) holds them.
    hookOptionRecords settings;
    CString errorText;
    if (!openProductKey(0, errorText)) {
        // Silent: the dialog keeps its reset state.
        closeProductKey();
        return FALSE;
    }
    readHookOptions(m_productKeys[0], settings);
    SetDlgItemText(IDC_LOG_FILE, hookLogFileFromSettings(settings));
    UINT states[kHookOptionBoxCount];
    hookOptionStatesFromSettings(settings, states);
    for (const hookOptionBox& box : kHookOptionBoxes)
        CheckDlgButton(box.id, states[hookOptionBoxIndex(box)] ? BST_CHECKED : BST_UNCHECKED);

    closeProductKey();
    return TRUE;
}

UINT CVxFunctionHookControllerDlg::boxState(int id) const
{
    return IsDlgButtonChecked(id) == BST_CHECKED ? 1 : 0;
}

BOOL CVxFunctionHookControllerDlg::saveOptions()
{
    MemoryData settings(0);
    CString logFile;
    GetDlgItemText(IDC_LOG_FILE, logFile);
    UINT states[kHookOptionBoxCount];
    for (const hookOptionBox& box : kHookOptionBoxes)
        states[hookOptionBoxIndex(box)] = boxState(box.id);
    copyHookOptionsToSettings(states, logFile, static_cast<size_t>(logFile.GetLength()), settings);

    CString errorText;
    if (!openProductKey(1, errorText)) {
        closeProductKey();
        MessageBox(kRegistryErrorText, kRegistryErrorCaption, MB_ICONEXCLAMATION | MB_OK);
        return FALSE;
    }
    writeHookOptions(m_productKeys[0], settings);
    closeProductKey();
    return TRUE;
}

BOOL CVxFunctionHookControllerDlg::openProductKey(UINT mode, CString& errorText)
{
    std::wstring text = errorText.GetString();
    if (!openProductKeyLevels(mode, m_productKeys, text)) {
        errorText = text.c_str();
        return FALSE;
    }
    return TRUE;
}

void CVxFunctionHookControllerDlg::closeProductKey()
{
    for (HKEY& key : m_productKeys) {
        if (key)
            ::RegCloseKey(key);
        key = nullptr;
    }
}

void CVxFunctionHookControllerDlg::resetOptions()
{
    SetDlgItemText(IDC_LOG_FILE, defaultHookLogPath());
    setAllOptionBoxes(0);
}

void CVxFunctionHookControllerDlg::setAllOptionBoxes(UINT state)
{
    for (const hookOptionBox& box : kHookOptionBoxes) {
        UINT boxState = 0;
        if (boxStateAfterSetAll(box, state, boxState))
            CheckDlgButton(box.id, boxState);
    }
}

void CVxFunctionHookControllerDlg::OnReset()
{
    resetOptions();
}

void CVxFunctionHookControllerDlg::OnSelectAll()
{
    setAllOptionBoxes(1);
    for (const hookOptionBox& box : kHookOptionBoxes) {
        UINT boxState = 0;
        if (boxClearedAfterSelectAll(box, boxState))
            CheckDlgButton(box.id, boxState);
    }
}

void CVxFunctionHookControllerDlg::OnDeselectAll()
{
    setAllOptionBoxes(0);
}

void CVxFunctionHookControllerDlg::OnBrowse()
{
    CIndexedFileDialog picker(TRUE, L"txt", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kLogFileFilter, this);
    if (picker.DoModal() == IDOK)
        SetDlgItemText(IDC_LOG_FILE, picker.GetPathName());
}

void CVxFunctionHookControllerDlg::OnViewLogFile()
{
    CString logFile;
    GetDlgItemText(IDC_LOG_FILE, logFile);
    if (::GetFileAttributesW(logFile) == INVALID_FILE_ATTRIBUTES) {
        ::MessageBeep(0xFFFFFFFF);
        return;
    }
    SHELLEXECUTEINFOW execute = {};
    execute.cbSize = sizeof(execute);
    execute.lpVerb = L"open";
    execute.lpFile = logFile;
    execute.nShow = SW_SHOWNORMAL;
    // shell32, looked up when View is first clicked: the dialog's open does not load it.
    using shellExecuteFunction = BOOL(WINAPI*)(SHELLEXECUTEINFOW*);
    static const auto shellExecute = findSystemLibraryFunction<shellExecuteFunction>(L"shell32.dll", "ShellExecuteExW");
    if (shellExecute != nullptr)
        shellExecute(&execute);
}

void CVxFunctionHookControllerDlg::OnDeleteLogFile()
{
    CString logFile;
    GetDlgItemText(IDC_LOG_FILE, logFile);
    ::DeleteFileW(logFile);
}

void CVxFunctionHookControllerDlg::OnApply()
{
    saveOptions();
}

void CVxFunctionHookControllerDlg::OnOK()
{
    if (saveOptions())
        CDialog::OnOK();
}

void CVxFunctionHookControllerDlg::OnCancel()
{
    CDialog::OnCancel();
}

void CVxFunctionHookControllerDlg::updateLogFileButtons()
{
    CString logFile;
    GetDlgItemText(IDC_LOG_FILE, logFile);
    CWnd* view = GetDlgItem(IDC_VIEW_LOG_FILE);
    if (view)
        view->EnableWindow(::GetFileAttributesW(logFile) != INVALID_FILE_ATTRIBUTES);
    CWnd* erase = GetDlgItem(IDC_DELETE_LOG_FILE);
    if (erase)
        erase->EnableWindow(::GetFileAttributesW(logFile) != INVALID_FILE_ATTRIBUTES);
}

void CVxFunctionHookControllerDlg::OnTimer(UINT_PTR)
{
    updateLogFileButtons();
}

void CVxFunctionHookControllerDlg::OnSysCommand(UINT commandId, LPARAM lParam)
{
    if ((commandId & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
    } else {
        CDialog::OnSysCommand(commandId, lParam);
    }
}

void CVxFunctionHookControllerDlg::OnPaint()
{
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    GetClientRect(&client);
    const int x = (client.right - client.left - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - client.top - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
    ::DrawIcon(dc, x, y, m_hIcon);
    ::EndPaint(m_hWnd, &paint);
}

HCURSOR CVxFunctionHookControllerDlg::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hIcon);
}
