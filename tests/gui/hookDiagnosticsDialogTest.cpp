// The hook diagnostics dialog end to end: the real program on the (virtual) display, driven
// by window messages, its stored values checked with raw registry reads. The tests use this
// prefix's real HKEY_CURRENT_USER\Software\Tarnwell and delete it before and after each test.
#include "dialogUnderTest.h"
#include "screenshot.h"
#include "support/RegistrySandbox.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

using vxgui::Program;

const wchar_t kMakerKey[] = L"Software\\Tarnwell";
const wchar_t kProductKey[] = L"Software\\Tarnwell\\Velotracex64";
const wchar_t kRegistryErrorTitle[] = L"Registry Error";
const wchar_t kRegistryErrorText[] = L"Error writing to registry, try again as administrator";

// Every option box of the dialog.
const int kOptionBoxes[] = {1002, 1003, 1004, 1019, 1042, 1027, 1008, 1026, 1040, 1041, 1043, 1044, 1034,
                            1005, 1006, 1011, 1012, 1014, 1013, 1015, 1024, 1017, 1035, 1036, 1025, 1010};
// What Select All ticks.
const std::set<int> kSelectedByAll = {1002, 1003, 1004, 1019, 1042, 1027, 1008, 1026, 1043,
                                      1005, 1006, 1011, 1012, 1014, 1024, 1017, 1035, 1036};

const int kLogFile = 1000, kDescription = 1030, kView = 1037, kDelete = 1039;
const int kReset = 1007, kSelectAll = 1031, kDeselectAll = 1032, kApply = 1038;
const int kValidateFhi = 1025, kTrackDllMainHook = 1035, kTrackCallsExtra = 1044, kTrackParentList = 1034;

std::wstring appDataFolder()
{
    wchar_t path[MAX_PATH] = L"";
    SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, path);
    return path;
}

std::wstring defaultHookLogPath()
{
    return appDataFolder() + L"\\Tarnwell\\Velotrace x64\\twlVXFunctionHookerLog_x64.txt";
}

std::string narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

DWORD valueCount(const wchar_t* subKey)
{
    uniqueKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS)
        return 0;
    DWORD values = 0;
    RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                     nullptr, nullptr);
    return values;
}

class HookDiagnosticsDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, kMakerKey);
        // No window manager on the virtual display: Wine draws the frames itself, so that
        // the screenshots show the caption.
        RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\X11 Driver", L"Decorated", REG_SZ, L"N",
                        2 * sizeof(wchar_t));
    }
    void TearDown() override
    {
        program_.reset();
        RegDeleteTreeW(HKEY_CURRENT_USER, kMakerKey);
        for (const std::wstring& file : scratchFiles_)
            DeleteFileW(file.c_str());
    }

    Program& start()
    {
        program_.reset(new Program);
        program_->start();
        return *program_;
    }
    static void createEmptyProductKey()
    {
        uniqueKey key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kProductKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                                 key.put(), nullptr));
    }
    static vxtest::RawValue stored(const wchar_t* name)
    {
        return vxtest::queryRawValue(HKEY_CURRENT_USER, kProductKey, name);
    }
    static void expectDword(const wchar_t* name, DWORD value)
    {
        vxtest::RawValue raw = stored(name);
        ASSERT_TRUE(raw.present) << narrow(name);
        EXPECT_EQ(static_cast<DWORD>(REG_DWORD), raw.type) << narrow(name);
        EXPECT_EQ(vxtest::dwordBytes(value), raw.bytes) << narrow(name);
    }
    static void expectPath(const wchar_t* name, const std::wstring& text)
    {
        vxtest::RawValue raw = stored(name);
        ASSERT_TRUE(raw.present) << narrow(name);
        EXPECT_EQ(static_cast<DWORD>(REG_SZ), raw.type) << narrow(name);
        EXPECT_EQ(520u, raw.bytes.size()) << narrow(name);
        EXPECT_EQ(vxtest::wideBytes(text, 260), raw.bytes) << narrow(name);
    }
    // Closes the dialog with `button` (IDOK or IDCANCEL) and expects the process to end normally.
    void closeWith(int button)
    {
        program_->click(button == IDOK ? IDOK : IDCANCEL);
        DWORD exitCode = 99;
        ASSERT_TRUE(program_->waitForExit(30000, &exitCode)) << "the program did not end";
        EXPECT_EQ(0u, exitCode);
    }
    // A file in %TEMP% that the test deletes at the end.
    std::wstring scratchFile(const wchar_t* name)
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        std::wstring path = std::wstring(temp) + L"vxGuiTest_" + std::to_wstring(GetCurrentProcessId()) + L"_" + name;
        uniqueKernelHandle file(
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        EXPECT_TRUE(file.valid());
        scratchFiles_.push_back(path);
        return path;
    }
    void expectNoBoxTicked(const char* when)
    {
        for (int id : kOptionBoxes)
            EXPECT_FALSE(program_->checked(id)) << "box " << id << " " << when;
    }

    std::unique_ptr<Program> program_;
    std::vector<std::wstring> scratchFiles_;
};

TEST_F(HookDiagnosticsDialog, anEmptyProductKeyShowsAnEmptyLogBoxAndNoTicks)
{
    createEmptyProductKey();
    Program& dialog = start();

    wchar_t title[128] = L"";
    GetWindowTextW(dialog.dialog(), title, 128);
    EXPECT_EQ(std::wstring(vxgui::kDialogTitle), title);
    EXPECT_EQ(L"The options on this dialog allow you to control some data logging options in Velotrace x64",
              dialog.text(kDescription));
    EXPECT_EQ(L"", dialog.text(kLogFile));
    expectNoBoxTicked("after opening an empty key");
    // An empty path names no file: the timer disables View and Delete.
    EXPECT_TRUE(vxgui::waitFor([&] { return !dialog.enabled(kView) && !dialog.enabled(kDelete); }, 3000));
    vxgui::saveScreenshot(dialog.dialog(), L"dialog-opened");

    closeWith(IDCANCEL);
    EXPECT_EQ(0u, valueCount(kProductKey)); // Cancel saves nothing
}

// The title comes from the program's file name: its extension, from the last '.', becomes " x64".
TEST_F(HookDiagnosticsDialog, theTitleIsTheProgramsFileNameWithX64ForItsExtension)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring copy =
        std::wstring(temp) + L"vxGuiTest_" + std::to_wstring(GetCurrentProcessId()) + L"_hook.tool.exe";
    ASSERT_TRUE(CopyFileW(Program::programPath().c_str(), copy.c_str(), FALSE));
    scratchFiles_.push_back(copy);
    const std::wstring title = L"vxGuiTest_" + std::to_wstring(GetCurrentProcessId()) + L"_hook.tool x64";

    createEmptyProductKey();
    program_.reset(new Program);
    program_->start(copy, title.c_str());
    ASSERT_NE(nullptr, program_->dialog()) << "no dialog titled " << narrow(title);
    EXPECT_EQ(L"The options on this dialog allow you to control some data logging options in Velotrace x64",
              program_->text(kDescription));
    closeWith(IDCANCEL);
}

TEST_F(HookDiagnosticsDialog, selectAllTicksExactlyTheListedBoxesAndKeepsTheTwoCallTrackers)
{
    createEmptyProductKey();
    Program& dialog = start();
    dialog.click(kTrackCallsExtra); // ticked by the user; the parent list stays unticked

    dialog.click(kSelectAll);
    for (int id : kOptionBoxes) {
        const bool expected = kSelectedByAll.count(id) != 0 || id == kTrackCallsExtra;
        EXPECT_EQ(expected, dialog.checked(id)) << "box " << id << " after Select All";
    }
    EXPECT_FALSE(dialog.checked(kTrackParentList));
    // The picture shows the timer's work too: an empty path names no file.
    EXPECT_TRUE(vxgui::waitFor([&] { return !dialog.enabled(kView) && !dialog.enabled(kDelete); }, 3000));
    vxgui::saveScreenshot(dialog.dialog(), L"dialog-select-all");

    dialog.click(kTrackParentList);
    dialog.click(kDeselectAll);
    for (int id : kOptionBoxes) {
        const bool expected = id == kTrackCallsExtra || id == kTrackParentList;
        EXPECT_EQ(expected, dialog.checked(id)) << "box " << id << " after Deselect All";
    }

    dialog.click(kSelectAll);
    dialog.click(kReset);
    EXPECT_EQ(defaultHookLogPath(), dialog.text(kLogFile));
    for (int id : kOptionBoxes) {
        const bool expected = id == kTrackCallsExtra || id == kTrackParentList;
        EXPECT_EQ(expected, dialog.checked(id)) << "box " << id << " after Reset";
    }
    closeWith(IDCANCEL);
}

TEST_F(HookDiagnosticsDialog, applyStoresTheBoxesAndThePathAndReopeningShowsThem)
{
    createEmptyProductKey();
    const std::wstring path = L"C:\\logs\\hook trace.txt";
    {
        Program& dialog = start();
        dialog.type(kLogFile, path);
        dialog.click(kValidateFhi);
        dialog.click(kTrackDllMainHook);
        dialog.click(kTrackCallsExtra);
        dialog.click(kApply);
        ASSERT_TRUE(dialog.running()); // Apply leaves the dialog open

        expectDword(L"fhiDebugValidateFHI", 1);
        expectDword(L"phiDoHeapValidate", 1);
        expectDword(L"debugDllMainHook", 1);
        expectDword(L"phiTrackFunctionCallsExtra", 1);
        expectDword(L"fhiDebugHeapValidate", 0);
        expectDword(L"phiTrackFunctionCallParentList", 0);
        expectDword(L"fhiDebugDoDisassembly", 0);
        expectDword(L"phiTrackMemoryMappedFiles", 0);
        expectPath(L"fhiDebugLogFileName", path);
        expectPath(L"phiBreakpointLogFile", path);
        closeWith(IDCANCEL);
    }
    {
        Program& dialog = start();
        EXPECT_EQ(path, dialog.text(kLogFile));
        for (int id : kOptionBoxes) {
            const bool expected = id == kValidateFhi || id == kTrackDllMainHook || id == kTrackCallsExtra;
            EXPECT_EQ(expected, dialog.checked(id)) << "box " << id << " after reopening";
        }
        closeWith(IDCANCEL);
    }
}

TEST_F(HookDiagnosticsDialog, okSavesAndEndsTheProcessAndReopeningShowsTheSelection)
{
    createEmptyProductKey();
    {
        Program& dialog = start();
        dialog.setText(kLogFile, L"C:\\ok.txt");
        dialog.click(kSelectAll);
        closeWith(IDOK);
    }
    expectPath(L"fhiDebugLogFileName", L"C:\\ok.txt");
    expectDword(L"debugDllMainHook", 1);
    expectDword(L"fhiDebugValidateFHI", 0);
    expectDword(L"phiDoHeapValidate", 0);
    expectDword(L"phiHideSymbolNames", 0);
    expectDword(L"phiTrackFunctionHooking", 1);
    {
        Program& dialog = start();
        EXPECT_EQ(L"C:\\ok.txt", dialog.text(kLogFile));
        for (int id : kOptionBoxes)
            EXPECT_EQ(kSelectedByAll.count(id) != 0, dialog.checked(id)) << "box " << id << " after reopening";
        closeWith(IDCANCEL);
    }
}

// Each box and the value it shows and stores.
struct BoxValue {
    int id;
    const wchar_t* valueName;
};
const BoxValue kBoxValues[] = {
    {1002, L"fhiDebugDoDisassembly"},
    {1003, L"fhiDebugWriteDisassemblyToLog"},
    {1004, L"fhiDebugShowDisassembly"},
    {1019, L"fhiDebugTrackFHIInLogFile"},
    {1042, L"phiTrackDotNetProfiler"},
    {1027, L"phiTrackFunctionHooking"},
    {1008, L"phiTrackFileLineHooks"},
    {1026, L"phiDisassembleLineHooking"},
    {1040, L"phiHideSymbolNames"},
    {1041, L"phiHideFilenames"},
    {1043, L"phiTrackFunctionCallsEntryExit"},
    {1044, L"phiTrackFunctionCallsExtra"},
    {1034, L"phiTrackFunctionCallParentList"},
    {1005, L"fhiDebugCheckCalls"},
    {1006, L"fhiDebugLogVMProtect"},
    {1011, L"fhiDebugChangedEpilogueOrder"},
    {1012, L"fhiDebugDumpHookedMemoryAddresses"},
    {1014, L"fhiDebugScanFail"},
    {1013, L"fhiDebugRetCodeBreakpoint"},
    {1015, L"fhiDebugEnableBreakpoints"},
    {1024, L"fhiDebugFHI"},
    {1017, L"fhiDebugTrackExceptions"},
    {1035, L"debugDllMainHook"},
    {1036, L"phiTrackMemoryMappedFiles"},
    {1025, L"fhiDebugValidateFHI"},
    {1010, L"fhiDebugHeapValidate"},
};

// Five patterns: pattern k sets box i to bit k of i + 1, so any two boxes differ in at least
// one of them and a box showing (or storing) another box's value is caught.
TEST_F(HookDiagnosticsDialog, everyBoxShowsAndStoresItsOwnValue)
{
    const size_t boxes = sizeof(kBoxValues) / sizeof(kBoxValues[0]);
    const size_t validateFhi = boxes - 2;
    ASSERT_EQ(kValidateFhi, kBoxValues[validateFhi].id);
    for (int bit = 0; bit < 5; ++bit) {
        SCOPED_TRACE("pattern " + std::to_string(bit));
        RegDeleteTreeW(HKEY_CURRENT_USER, kMakerKey);
        createEmptyProductKey();
        auto state = [bit](size_t i) -> DWORD { return ((i + 1) >> bit) & 1; };
        for (size_t i = 0; i < boxes; ++i) {
            const DWORD value = state(i);
            ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_CURRENT_USER, kProductKey, kBoxValues[i].valueName, REG_DWORD,
                                                     &value, sizeof(value)));
        }
        const DWORD heapValidate = 1 - state(validateFhi); // opposite of "Validate FHI"
        RegSetKeyValueW(HKEY_CURRENT_USER, kProductKey, L"phiDoHeapValidate", REG_DWORD, &heapValidate,
                        sizeof(heapValidate));
        const std::wstring fhiPath = L"C:\\fhi" + std::to_wstring(bit) + L".txt";
        const std::wstring phiPath = L"C:\\phi" + std::to_wstring(bit) + L".txt";
        RegSetKeyValueW(HKEY_CURRENT_USER, kProductKey, L"fhiDebugLogFileName", REG_SZ, fhiPath.c_str(),
                        static_cast<DWORD>((fhiPath.size() + 1) * sizeof(wchar_t)));
        RegSetKeyValueW(HKEY_CURRENT_USER, kProductKey, L"phiBreakpointLogFile", REG_SZ, phiPath.c_str(),
                        static_cast<DWORD>((phiPath.size() + 1) * sizeof(wchar_t)));

        Program& dialog = start();
        EXPECT_EQ(fhiPath, dialog.text(kLogFile)); // the phi path is not shown
        for (size_t i = 0; i < boxes; ++i)
            EXPECT_EQ(state(i) != 0, dialog.checked(kBoxValues[i].id)) << "box " << kBoxValues[i].id;

        dialog.click(kApply);
        for (size_t i = 0; i < boxes; ++i)
            expectDword(kBoxValues[i].valueName, state(i));
        expectDword(L"phiDoHeapValidate", state(validateFhi)); // takes "Validate FHI"
        expectPath(L"fhiDebugLogFileName", fhiPath);
        expectPath(L"phiBreakpointLogFile", fhiPath);
        closeWith(IDCANCEL);
    }
}

TEST_F(HookDiagnosticsDialog, aPathOf300CharactersIsStoredAsItsFirst259)
{
    createEmptyProductKey();
    std::wstring path = L"C:\\";
    for (int i = 0; path.size() < 300; ++i)
        path += static_cast<wchar_t>(L'a' + i % 26);
    ASSERT_EQ(300u, path.size());

    Program& dialog = start();
    dialog.setText(kLogFile, path);
    ASSERT_EQ(path, dialog.text(kLogFile));
    dialog.click(kApply);
    expectPath(L"fhiDebugLogFileName", path.substr(0, 259));
    expectPath(L"phiBreakpointLogFile", path.substr(0, 259));
    closeWith(IDCANCEL);
}

TEST_F(HookDiagnosticsDialog, viewAndDeleteFollowWhetherTheLogFileExists)
{
    createEmptyProductKey();
    const std::wstring logFile = scratchFile(L"hook.txt");
    Program& dialog = start();

    dialog.setText(kLogFile, logFile);
    EXPECT_TRUE(vxgui::waitFor([&] { return dialog.enabled(kView) && dialog.enabled(kDelete); }, 3000))
        << "View and Delete were not enabled for an existing file";

    dialog.click(kDelete);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(logFile.c_str())) << "Delete did not delete the file";
    const ULONGLONG deleted = GetTickCount64();
    EXPECT_TRUE(vxgui::waitFor([&] { return !dialog.enabled(kView) && !dialog.enabled(kDelete); }, 3000))
        << "View and Delete stayed enabled";
    std::printf("View and Delete disabled %llu ms after the file was deleted\n", GetTickCount64() - deleted);

    const std::wstring other = scratchFile(L"other.txt");
    dialog.type(kLogFile, other);
    EXPECT_TRUE(vxgui::waitFor([&] { return dialog.enabled(kView) && dialog.enabled(kDelete); }, 3000))
        << "typing an existing file's name did not enable View and Delete";
    closeWith(IDCANCEL);
}

// Software\Tarnwell as a volatile key: the system refuses to create the (non-volatile) product
// key below it, so the dialog cannot open the product key, for reading or for writing.
TEST_F(HookDiagnosticsDialog, aProductKeyThatCannotBeOpenedShowsDefaultsAndRefusesToSave)
{
    uniqueKey maker;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kMakerKey, 0, nullptr, REG_OPTION_VOLATILE,
                                             KEY_ALL_ACCESS, nullptr, maker.put(), nullptr));
    uniqueKey product;
    ASSERT_NE(ERROR_SUCCESS, RegCreateKeyExW(maker.get(), L"Velotracex64", 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             KEY_ALL_ACCESS, nullptr, product.put(), nullptr))
        << "the system allowed a non-volatile key below a volatile one";
    maker.close();

    Program& dialog = start();
    EXPECT_EQ(defaultHookLogPath(), dialog.text(kLogFile));
    expectNoBoxTicked("when the product key cannot be opened");

    dialog.click(kSelectAll);
    for (int button : {kApply, IDOK}) {
        dialog.postClick(button);
        HWND box = dialog.waitForWindow(kRegistryErrorTitle);
        ASSERT_NE(nullptr, box) << "no registry error message after button " << button;
        std::vector<std::wstring> texts = vxgui::staticTexts(box);
        EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), std::wstring(kRegistryErrorText)))
            << "button " << button;
        EXPECT_EQ(dialog.dialog(), GetWindow(box, GW_OWNER)); // owned by the dialog
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(vxgui::waitFor([&] { return !IsWindow(box); }, 10000)) << "the message box stayed";
        dialog.sync();
        EXPECT_TRUE(dialog.running()) << "button " << button << " closed the dialog";
        EXPECT_TRUE(IsWindowVisible(dialog.dialog()));
    }
    EXPECT_FALSE(vxtest::keyExists(HKEY_CURRENT_USER, kProductKey));
    EXPECT_EQ(0u, valueCount(kMakerKey));
    closeWith(IDCANCEL);
}

TEST_F(HookDiagnosticsDialog, theSystemMenuCommandShowsTheAboutBox)
{
    createEmptyProductKey();
    Program& dialog = start();
    PostMessageW(dialog.dialog(), WM_SYSCOMMAND, 0x0010, 0); // the About item of the system menu
    HWND about = dialog.waitForWindow(L"About vxFunctionHookController");
    ASSERT_NE(nullptr, about) << "no About box";
    EXPECT_EQ(dialog.dialog(), GetWindow(about, GW_OWNER));
    std::vector<std::wstring> texts = vxgui::staticTexts(about);
    EXPECT_NE(texts.end(),
              std::find(texts.begin(), texts.end(), std::wstring(L"vxFunctionHookController Version 1.0")));
    EXPECT_FALSE(IsWindowEnabled(dialog.dialog())); // modal to the dialog
    SendMessageW(GetDlgItem(about, IDOK), BM_CLICK, 0, 0);
    EXPECT_TRUE(vxgui::waitFor([&] { return !IsWindow(about); }, 10000)) << "OK did not close the About box";
    EXPECT_TRUE(dialog.running());
    closeWith(IDCANCEL);
}

// Chooses `path` in the system's Open dialog that Browse shows: types it into the file name
// box and confirms.
void chooseInOpenDialog(const Program& dialog, const std::wstring& path)
{
    dialog.postClick(1001); // Browse...
    HWND picker = dialog.waitForWindow(L"Open");
    ASSERT_NE(nullptr, picker) << "no Open dialog";
    // The file name box: the edit inside control 0x47C (a combo box, possibly an extended one).
    HWND edit = nullptr;
    HWND fileName = GetDlgItem(picker, 0x47C);
    if (fileName) {
        EnumChildWindows(
            fileName,
            [](HWND child, LPARAM found) -> BOOL {
                wchar_t className[32] = L"";
                GetClassNameW(child, className, 32);
                if (_wcsicmp(className, L"Edit") != 0)
                    return TRUE;
                *reinterpret_cast<HWND*>(found) = child;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&edit));
    }
    ASSERT_NE(nullptr, edit) << "no file name box";
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    PostMessageW(picker, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    ASSERT_TRUE(vxgui::waitFor([&] { return !IsWindow(picker); }, 10000)) << "the Open dialog stayed";
    dialog.sync();
}

TEST_F(HookDiagnosticsDialog, browseOffersTheLogFilesEntryFirstAndCancelChangesNothing)
{
    createEmptyProductKey();
    Program& dialog = start();
    dialog.setText(kLogFile, L"C:\\unchanged.txt");
    dialog.postClick(1001); // Browse...
    HWND picker = dialog.waitForWindow(L"Open");
    ASSERT_NE(nullptr, picker) << "no Open dialog";
    HWND types = GetDlgItem(picker, 0x470); // the file type list
    ASSERT_NE(nullptr, types) << "no file type list";
    ASSERT_EQ(2, SendMessageW(types, CB_GETCOUNT, 0, 0));
    const LRESULT selected = SendMessageW(types, CB_GETCURSEL, 0, 0);
    ASSERT_EQ(0, selected);
    std::wstring entry(static_cast<size_t>(SendMessageW(types, CB_GETLBTEXTLEN, 0, 0)) + 1, L'\0');
    entry.resize(static_cast<size_t>(SendMessageW(types, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(&entry[0]))));
    EXPECT_EQ(L"VX Log Files (*.txt)", entry);

    PostMessageW(picker, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    ASSERT_TRUE(vxgui::waitFor([&] { return !IsWindow(picker); }, 10000)) << "the Open dialog stayed";
    dialog.sync();
    EXPECT_EQ(L"C:\\unchanged.txt", dialog.text(kLogFile));
    closeWith(IDCANCEL);
}

TEST_F(HookDiagnosticsDialog, browsePutsTheChosenFileIntoTheLogBoxAndOpensNextTimeInItsFolder)
{
    createEmptyProductKey();
    const std::wstring chosen = scratchFile(L"chosen.txt");
    Program& dialog = start();
    chooseInOpenDialog(dialog, chosen);
    EXPECT_EQ(chosen, dialog.text(kLogFile));

    // A file of another extension in another folder: the system's own memory of the last
    // folder now points there, the picker's memory for txt still at the first folder.
    const std::wstring folder = chosen.substr(0, chosen.rfind(L'\\'));
    const std::wstring otherFolder = folder + L"\\vxGuiTest_" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(otherFolder.c_str(), nullptr));
    chooseInOpenDialog(dialog, otherFolder + L"\\other.log");
    EXPECT_EQ(otherFolder + L"\\other.log", dialog.text(kLogFile));

    // The next Browse (default extension txt) opens in the txt folder: a bare name is taken from there.
    chooseInOpenDialog(dialog, L"next.txt");
    EXPECT_EQ(folder + L"\\next.txt", dialog.text(kLogFile));
    RemoveDirectoryW(otherFolder.c_str());
    closeWith(IDCANCEL);
}

} // namespace
