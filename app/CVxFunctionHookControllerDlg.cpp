#include "app/CVxFunctionHookControllerDlg.h"

#include "app/CAboutDlg.h"
#include "app/CIndexedFileDialog.h"
#include "location/productFolders.h"
#include "location/productRegistryKey.h"
#include "platform/framework/CWinApp.h"
#include "resources/resource.h"
#include "settings/MemoryData.h"
#include "storage/readWriteSettingsToRegistry.h"

#include <shellapi.h>

#include <string>

namespace {

const wchar_t kProgramName[] = L"vxFunctionHookController";
const wchar_t kTitleSuffix[] = L" x64";
const wchar_t kDescription[] = L"The options on this dialog allow you to control some data logging "
                               L"options in Velotrace";
const wchar_t kLogFileFilter[] = L"VX Log Files (*.txt)|*.txt|All Files (*.*)|*.*||";
const wchar_t kRegistryErrorText[] = L"Error writing to registry, try again as administrator";
const wchar_t kRegistryErrorCaption[] = L"Registry Error";
// The general settings value behind "Track DllMain hook".
const wchar_t kDllMainHookValueName[] = L"debugDllMainHook";
const UINT kLogFileTimerPeriod = 100; // milliseconds
const UINT_PTR kLastTimerId = 100;

// A path record field: at most 259 characters of `text`, then NULs to the end
// of the buffer.
template <size_t N> void copyPath(wchar_t (&field)[N], const CString& text)
{
    const size_t length = static_cast<size_t>(text.GetLength()) < N - 1 ? static_cast<size_t>(text.GetLength()) : N - 1;
    const wchar_t* source = text;
    for (size_t i = 0; i < N; ++i)
        field[i] = i < length ? source[i] : L'\0';
}

// The boxes that setAllOptionBoxes sets to its state, in its order (1026 comes
// twice); 1040 and 1041 are cleared in between whatever the state.
const int kAllBoxesFirst[] = {1026, 1002, 1003, 1004, 1008, 1019, 1043, 1027, 1026};
const int kAlwaysCleared[] = {1040, 1041};
const int kAllBoxesSecond[] = {1042, 1005, 1006, 1011, 1012, 1014, 1015, 1035, 1024, 1010, 1013, 1025, 1017, 1036};
// Select All leaves these unchecked: heap validate, return code breakpoint,
// validate FHI, enable breakpoints.
const int kNotSelectedByAll[] = {1010, 1013, 1025, 1015};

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

    resetOptions();
    loadOptions();

    for (UINT_PTR id = 1; id <= kLastTimerId; ++id) {
        if (SetTimer(id, kLogFileTimerPeriod))
            break;
    }
    return TRUE;
}

void CVxFunctionHookControllerDlg::loadOptions()
{
    MemoryData settings(0);
    CString errorText;
    if (!openProductKey(0, errorText)) {
        // Silent: the dialog keeps its reset state.
        closeProductKey();
        return;
    }
    {
        readWriteSettingsToRegistry reader;
        reader.setKey(m_productKeys[0]);
        settings.readFhiDebugSettings(&reader);
        settings.readProfilerTracingSettings(reader);
        reader.readInt(kDllMainHookValueName, settings.debugDllMainHook);
    }
    const _fhiDebugData& fhi = settings.fhiDebugData;
    const _profilerHookDebugData& phi = settings.phdd;

    SetDlgItemText(IDC_LOG_FILE, fhi.fhiDebugLogFileName);
    const struct {
        int id;
        int value;
    } boxes[] = {
        {1026, phi.disassembleLineHooking},
        {1002, fhi.fhiDebugDoDisassembly},
        {1003, fhi.fhiDebugWriteDisassemblyToLog},
        {1004, fhi.fhiDebugShowDisassembly},
        {1008, phi.trackFileLineHooks},
        {1019, fhi.fhiDebugTrackFHIInLogFile},
        {1043, phi.trackFunctionCallsEntryExit},
        {1044, phi.trackFunctionCallsExtra},
        {1034, phi.trackFunctionCallParentList},
        {1027, phi.trackFunctionHooking},
        {1035, settings.debugDllMainHook},
        {1040, phi.hideSymbolNames},
        {1041, phi.hideFilenames},
        {1042, phi.trackDotNetProfiler},
        {1005, fhi.fhiDebugCheckCalls},
        {1006, fhi.fhiDebugLogVMProtect},
        {1011, fhi.fhiDebugChangedEpilogueOrder},
        {1012, fhi.fhiDebugDumpHookedMemoryAddresses},
        {1014, fhi.fhiDebugScanFail},
        {1015, fhi.fhiDebugEnableBreakpoints},
        {1024, fhi.fhiDebugFHI},
        {1010, fhi.fhiDebugHeapValidate},
        {1013, fhi.fhiDebugRetCodeBreakpoint},
        {1025, fhi.fhiDebugValidateFHI},
        {1017, fhi.fhiDebugTrackExceptions},
        {1036, phi.trackMemoryMappedFiles},
    };
    for (const auto& box : boxes)
        CheckDlgButton(box.id, box.value ? BST_CHECKED : BST_UNCHECKED);

    closeProductKey();
}

UINT CVxFunctionHookControllerDlg::boxState(int id) const
{
    return IsDlgButtonChecked(id) == BST_CHECKED ? 1 : 0;
}

BOOL CVxFunctionHookControllerDlg::saveOptions()
{
    MemoryData settings(0);
    _fhiDebugData& fhi = settings.fhiDebugData;
    _profilerHookDebugData& phi = settings.phdd;

    CString logFile;
    GetDlgItemText(IDC_LOG_FILE, logFile);
    copyPath(fhi.fhiDebugLogFileName, logFile);

    fhi.fhiDebugDoDisassembly = boxState(1002);
    fhi.fhiDebugWriteDisassemblyToLog = boxState(1003);
    fhi.fhiDebugShowDisassembly = boxState(1004);
    fhi.fhiDebugTrackFHIInLogFile = boxState(1019);
    settings.debugDllMainHook = boxState(1035);
    phi.disassembleLineHooking = boxState(1026);
    phi.trackFunctionCallsEntryExit = boxState(1043);
    phi.trackFunctionCallsExtra = boxState(1044);
    phi.trackFunctionCallParentList = boxState(1034);
    phi.trackFunctionHooking = boxState(1027);
    phi.trackFileLineHooks = boxState(1008);
    phi.hideSymbolNames = boxState(1040);
    phi.hideFilenames = boxState(1041);
    phi.trackDotNetProfiler = boxState(1042);

    copyPath(phi.hookingLogFile, logFile);

    fhi.fhiDebugCheckCalls = boxState(1005);
    fhi.fhiDebugLogVMProtect = boxState(1006);
    fhi.fhiDebugHeapValidate = boxState(1010);
    fhi.fhiDebugChangedEpilogueOrder = boxState(1011);
    fhi.fhiDebugDumpHookedMemoryAddresses = boxState(1012);
    fhi.fhiDebugRetCodeBreakpoint = boxState(1013);
    fhi.fhiDebugScanFail = boxState(1014);
    fhi.fhiDebugEnableBreakpoints = boxState(1015);
    fhi.fhiDebugFHI = boxState(1024);
    fhi.fhiDebugValidateFHI = boxState(1025);
    fhi.fhiDebugTrackExceptions = boxState(1017);
    phi.trackMemoryMappedFiles = boxState(1036);

    phi.doHeapValidate = fhi.fhiDebugValidateFHI;

    CString errorText;
    if (!openProductKey(1, errorText)) {
        closeProductKey();
        MessageBox(kRegistryErrorText, kRegistryErrorCaption, MB_ICONEXCLAMATION | MB_OK);
        return FALSE;
    }
    {
        readWriteSettingsToRegistry writer;
        writer.setKey(m_productKeys[0]);
        // Copy each path before the next call: the cache may be rebuilt on a later
        // call.
        std::wstring log = getUserInterfaceLogFilePath(L"", kProductDisplayName, kUserInterfaceLogFileName);
        settings.writeFhiDebugSettings(log.c_str(), &writer, TRUE, TRUE);
        log = getUserInterfaceLogFilePath(L"", kProductDisplayName, kUserInterfaceLogFileName);
        settings.writeProfilerTracingSettings(log.c_str(), writer, TRUE, TRUE);
        writer.writeInt(log.c_str(), kDllMainHookValueName, settings.debugDllMainHook);
    }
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
    SetDlgItemText(IDC_LOG_FILE, getProductFilePath(L"", kProductDisplayName, kDefaultHookLogFileName));
    setAllOptionBoxes(0);
}

void CVxFunctionHookControllerDlg::setAllOptionBoxes(UINT state)
{
    for (int id : kAllBoxesFirst)
        CheckDlgButton(id, state);
    for (int id : kAlwaysCleared)
        CheckDlgButton(id, BST_UNCHECKED);
    for (int id : kAllBoxesSecond)
        CheckDlgButton(id, state);
}

void CVxFunctionHookControllerDlg::OnReset()
{
    resetOptions();
}

void CVxFunctionHookControllerDlg::OnSelectAll()
{
    setAllOptionBoxes(1);
    for (int id : kNotSelectedByAll)
        CheckDlgButton(id, BST_UNCHECKED);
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
    ::ShellExecuteExW(&execute);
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
