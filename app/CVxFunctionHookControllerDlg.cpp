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

// What Select All and Deselect All (and Reset, which deselects) do to a box.
enum allBoxes {
    follow,      // checked by Select All, cleared by Deselect All
    notSelected, // cleared by Deselect All; Select All leaves it unchecked
    cleared,     // cleared by both
    kept,        // neither touches it
};

// The record field that a box shows: a switch of the function hook information debug
// options, of the profiler hook tracing options, or a general settings flag.
struct boxField {
    int _fhiDebugData::*fhi;
    int _profilerHookDebugData::*phi;
    int SettingData::*general;

    int& of(MemoryData& settings) const
    {
        if (fhi)
            return settings.fhiDebugData.*fhi;
        if (phi)
            return settings.phdd.*phi;
        return settings.*general;
    }
};
constexpr boxField fhiSwitch(int _fhiDebugData::*field) { return {field, nullptr, nullptr}; }
constexpr boxField phiSwitch(int _profilerHookDebugData::*field) { return {nullptr, field, nullptr}; }
constexpr boxField generalFlag(int SettingData::*field) { return {nullptr, nullptr, field}; }

struct optionBox {
    int id;
    boxField field;
    allBoxes all;
};

// Every option box once, in the order of the dialog's box table: its field, and what Select
// All and Deselect All do to it. Loading sets each box from its field; saving copies each
// box into its field.
// clang-format off
const optionBox kOptionBoxes[] = {
    // affects hooking speed
    {IDC_DO_DISASSEMBLY,                  fhiSwitch(&_fhiDebugData::fhiDebugDoDisassembly),                follow},
    {IDC_WRITE_DISASSEMBLY_TO_LOG,        fhiSwitch(&_fhiDebugData::fhiDebugWriteDisassemblyToLog),        follow},
    {IDC_SHOW_DISASSEMBLY,                fhiSwitch(&_fhiDebugData::fhiDebugShowDisassembly),              follow},
    {IDC_TRACK_FHI_IN_LOG_FILE,           fhiSwitch(&_fhiDebugData::fhiDebugTrackFHIInLogFile),            follow},
    {IDC_TRACK_DOTNET_PROFILER,           phiSwitch(&_profilerHookDebugData::trackDotNetProfiler),         follow},
    {IDC_TRACK_FUNCTION_HOOKING,          phiSwitch(&_profilerHookDebugData::trackFunctionHooking),        follow},
    {IDC_TRACK_FILE_LINE_HOOKS,           phiSwitch(&_profilerHookDebugData::trackFileLineHooks),          follow},
    {IDC_DISASSEMBLE_LINE_HOOKING,        phiSwitch(&_profilerHookDebugData::disassembleLineHooking),      follow},
    {IDC_HIDE_SYMBOL_NAMES,               phiSwitch(&_profilerHookDebugData::hideSymbolNames),             cleared},
    {IDC_HIDE_FILENAMES,                  phiSwitch(&_profilerHookDebugData::hideFilenames),               cleared},
    // affects execution speed once hooking is complete
    {IDC_TRACK_FUNCTION_CALLS_ENTRY_EXIT, phiSwitch(&_profilerHookDebugData::trackFunctionCallsEntryExit), follow},
    {IDC_TRACK_FUNCTION_CALLS_EXTRA,      phiSwitch(&_profilerHookDebugData::trackFunctionCallsExtra),     kept},
    {IDC_TRACK_FUNCTION_CALL_PARENT_LIST, phiSwitch(&_profilerHookDebugData::trackFunctionCallParentList), kept},
    // below the rule
    {IDC_CHECK_CALLS,                     fhiSwitch(&_fhiDebugData::fhiDebugCheckCalls),                   follow},
    {IDC_LOG_VM_PROTECT,                  fhiSwitch(&_fhiDebugData::fhiDebugLogVMProtect),                 follow},
    {IDC_CHANGED_EPILOGUE_ORDER,          fhiSwitch(&_fhiDebugData::fhiDebugChangedEpilogueOrder),         follow},
    {IDC_DUMP_HOOKED_MEMORY_ADDRESSES,    fhiSwitch(&_fhiDebugData::fhiDebugDumpHookedMemoryAddresses),    follow},
    {IDC_SCAN_FAIL,                       fhiSwitch(&_fhiDebugData::fhiDebugScanFail),                     follow},
    {IDC_RET_CODE_BREAKPOINT,             fhiSwitch(&_fhiDebugData::fhiDebugRetCodeBreakpoint),            notSelected},
    {IDC_ENABLE_BREAKPOINTS,              fhiSwitch(&_fhiDebugData::fhiDebugEnableBreakpoints),            notSelected},
    {IDC_DEBUG_FHI,                       fhiSwitch(&_fhiDebugData::fhiDebugFHI),                          follow},
    {IDC_TRACK_EXCEPTIONS,                fhiSwitch(&_fhiDebugData::fhiDebugTrackExceptions),              follow},
    {IDC_TRACK_DLLMAIN_HOOK,              generalFlag(&SettingData::debugDllMainHook),                     follow},
    {IDC_TRACK_MEMORY_MAPPED_FILES,       phiSwitch(&_profilerHookDebugData::trackMemoryMappedFiles),      follow},
    {IDC_VALIDATE_FHI,                    fhiSwitch(&_fhiDebugData::fhiDebugValidateFHI),                  notSelected},
    {IDC_HEAP_VALIDATE,                   fhiSwitch(&_fhiDebugData::fhiDebugHeapValidate),                 notSelected},
};
// clang-format on
static_assert(sizeof kOptionBoxes / sizeof kOptionBoxes[0] == 26, "the dialog has 26 option boxes");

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
    SetDlgItemText(IDC_LOG_FILE, settings.fhiDebugData.fhiDebugLogFileName);
    for (const optionBox& box : kOptionBoxes)
        CheckDlgButton(box.id, box.field.of(settings) ? BST_CHECKED : BST_UNCHECKED);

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
    copyPath(phi.hookingLogFile, logFile);
    for (const optionBox& box : kOptionBoxes)
        box.field.of(settings) = boxState(box.id);
    // "Validate FHI" also stands for the hook's heap validation, which has no box of its own.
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
    for (const optionBox& box : kOptionBoxes) {
        if (box.all == follow || box.all == notSelected)
            CheckDlgButton(box.id, state);
        else if (box.all == cleared)
            CheckDlgButton(box.id, BST_UNCHECKED);
    }
}

void CVxFunctionHookControllerDlg::OnReset()
{
    resetOptions();
}

void CVxFunctionHookControllerDlg::OnSelectAll()
{
    setAllOptionBoxes(1);
    for (const optionBox& box : kOptionBoxes) {
        if (box.all == notSelected)
            CheckDlgButton(box.id, BST_UNCHECKED);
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
