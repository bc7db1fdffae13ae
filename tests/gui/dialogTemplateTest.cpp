// The resources of the built program, read from its file (loaded as data, nothing of it
// runs): the dialog templates compared control by control with the layout the dialogs must
// have (class, id, position and size in dialog units, text and style), the About menu text,
// the version information and the manifest.
#include "support/DialogTemplate.h"
#include "dialogUnderTest.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

using vxtest::DialogTemplate;
using vxtest::loadTemplate;
using vxtest::TemplateItem;

struct ExpectedControl {
    int id; // -1 for the unnamed statics, found by their text
    const wchar_t* windowClass;
    short x, y, cx, cy;
    const wchar_t* text;
    DWORD styleBits; // these style bits must be set
    DWORD typeBits;  // the low four bits of a button's style (BS_...), or 0xFFFF to skip
};

const DWORD kBox = BS_AUTOCHECKBOX | WS_TABSTOP;
const DWORD kAnyType = 0xFFFF;

const ExpectedControl kMainControls[] = {
    {1030, L"Static", 6, 6, 340, 8,
     L"The options on this dialog allow you to control some data logging options in Velotrace.", 0, kAnyType},
    {-1, L"Static", 6, 22, 325, 20,
     L"The options on this dialog can help you provide information to the engineers at Tarnwell to\r\n"
     L"help them identify and fix instrumentation bugs. ",
     0, kAnyType},
    {-1, L"Static", 6, 46, 330, 20,
     L"None of the options on this dialog can be used to improve the performance of the software. If anything "
     L"these options will make the software run much more slowly than normal.",
     0, kAnyType},
    {-1, L"Static", 6, 71, 325, 20,
     L"If you have not been asked to use this software by an engineer, please reset all the check boxes to "
     L"unselected then click OK.",
     0, kAnyType},
    {-1, L"Static", 6, 99, 26, 8, L"Log file:", 0, kAnyType},
    {1000, L"Edit", 36, 96, 250, 14, L"", WS_BORDER | ES_AUTOHSCROLL, kAnyType},
    {1001, L"Button", 288, 96, 50, 14, L"&Browse...", 0, BS_PUSHBUTTON},
    {1037, L"Button", 342, 96, 50, 14, L"View...", 0, BS_PUSHBUTTON},
    {1039, L"Button", 396, 96, 50, 14, L"Delete", 0, BS_PUSHBUTTON},
    {-1, L"Static", 6, 120, 72, 8, L"Affects hooking speed", 0, kAnyType},
    {-1, L"Static", 6, 204, 160, 8, L"Affects execution speed once hooking is complete", 0, kAnyType},
    {1007, L"Button", 6, 337, 50, 14, L"&Reset", 0, BS_PUSHBUTTON},
    {1031, L"Button", 61, 337, 50, 14, L"Select All", 0, BS_PUSHBUTTON},
    {1032, L"Button", 116, 337, 50, 14, L"Deselect All", 0, BS_PUSHBUTTON},
    {1038, L"Button", 288, 337, 50, 14, L"Apply", 0, BS_PUSHBUTTON},
    {IDOK, L"Button", 342, 337, 50, 14, L"OK", 0, BS_DEFPUSHBUTTON},
    {IDCANCEL, L"Button", 397, 337, 50, 14, L"Cancel", 0, BS_PUSHBUTTON},
    {1002, L"Button", 12, 132, 143, 10, L"Disassemble code for each potential line", kBox, BS_AUTOCHECKBOX},
    {1003, L"Button", 12, 145, 102, 10, L"Write disassembly to log file", kBox, BS_AUTOCHECKBOX},
    {1004, L"Button", 12, 156, 161, 10, L"Show disassembly in debugger output window", kBox, BS_AUTOCHECKBOX},
    {1019, L"Button", 12, 169, 149, 10, L"Track Function Hook Information in log file", kBox, BS_AUTOCHECKBOX},
    {1042, L"Button", 12, 186, 73, 10, L"Track .Net Profiler", kBox, BS_AUTOCHECKBOX},
    {1027, L"Button", 186, 132, 89, 10, L"Track function hooking", kBox, BS_AUTOCHECKBOX},
    {1008, L"Button", 186, 144, 99, 10, L"Track file and line hooking", kBox, BS_AUTOCHECKBOX},
    {1026, L"Button", 186, 156, 117, 10, L"Disassemble before hooking line", kBox, BS_AUTOCHECKBOX},
    {1040, L"Button", 330, 132, 77, 10, L"Hide symbol names", kBox, BS_AUTOCHECKBOX},
    {1041, L"Button", 330, 145, 62, 10, L"Hide filenames", kBox, BS_AUTOCHECKBOX},
    {1043, L"Button", 12, 216, 109, 10, L"Track function calls entry/exit", kBox, BS_AUTOCHECKBOX},
    {1044, L"Button", 186, 216, 95, 10, L"Track function calls extra", kBox, BS_AUTOCHECKBOX},
    {1034, L"Button", 330, 216, 110, 10, L"Track function calls parent list", kBox, BS_AUTOCHECKBOX},
    {1005, L"Button", 12, 241, 77, 10, L"Check calls are OK", kBox, BS_AUTOCHECKBOX},
    {1006, L"Button", 12, 252, 124, 10, L"Log virtual memory protection calls", kBox, BS_AUTOCHECKBOX},
    {1011, L"Button", 12, 265, 87, 10, L"Change epilogue order", kBox, BS_AUTOCHECKBOX},
    {1012, L"Button", 12, 276, 121, 10, L"Dump hooked memory addresses", kBox, BS_AUTOCHECKBOX},
    {1014, L"Button", 12, 289, 45, 10, L"Scan Fail", kBox, BS_AUTOCHECKBOX},
    {1013, L"Button", 12, 306, 91, 10, L"Return code breakpoint", kBox, BS_AUTOCHECKBOX},
    {1015, L"Button", 12, 319, 151, 10, L"Enable breakpoints in FunctionHooker", kBox, BS_AUTOCHECKBOX},
    {1024, L"Button", 186, 241, 114, 10, L"Debug FHI in VX user interface", kBox, BS_AUTOCHECKBOX},
    {1017, L"Button", 186, 252, 71, 10, L"Track exceptions", kBox, BS_AUTOCHECKBOX},
    {1035, L"Button", 186, 265, 78, 10, L"Track DllMain hook", kBox, BS_AUTOCHECKBOX},
    {1036, L"Button", 186, 276, 102, 10, L"Track memory mapped files", kBox, BS_AUTOCHECKBOX},
    {1025, L"Button", 186, 306, 55, 10, L"Validate FHI", kBox, BS_AUTOCHECKBOX},
    {1010, L"Button", 186, 319, 134, 10, L"Heap Validate (caution: can be slow!)", kBox, BS_AUTOCHECKBOX},
};

std::string narrow(const std::wstring& text)
{
    std::string result;
    for (wchar_t ch : text)
        result += ch < 128 ? static_cast<char>(ch) : '?';
    return result;
}

const TemplateItem* findItem(const DialogTemplate& dialog, const ExpectedControl& expected)
{
    for (const TemplateItem& item : dialog.items) {
        if (expected.id != -1 ? item.id == expected.id
                              : (item.id == -1 || item.id == 0xFFFF) && item.text == expected.text)
            return &item;
    }
    return nullptr;
}

void expectControl(const DialogTemplate& dialog, const ExpectedControl& expected)
{
    const std::string what = "control " + std::to_string(expected.id) + " \"" + narrow(expected.text) + "\"";
    const TemplateItem* item = findItem(dialog, expected);
    ASSERT_NE(nullptr, item) << what << " is missing";
    EXPECT_EQ(0, _wcsicmp(expected.windowClass, item->windowClass.c_str()))
        << what << ": class " << narrow(item->windowClass);
    EXPECT_EQ(expected.x, item->x) << what;
    EXPECT_EQ(expected.y, item->y) << what;
    EXPECT_EQ(expected.cx, item->cx) << what;
    EXPECT_EQ(expected.cy, item->cy) << what;
    EXPECT_EQ(std::wstring(expected.text), item->text) << what;
    EXPECT_EQ(expected.styleBits, item->style & expected.styleBits) << what;
    EXPECT_TRUE(item->style & WS_VISIBLE) << what;
    if (expected.typeBits != kAnyType) {
        EXPECT_EQ(expected.typeBits, item->style & BS_TYPEMASK) << what;
    }
}

class DialogTemplates : public ::testing::Test {
protected:
    void SetUp() override
    {
        module_ = LoadLibraryExW(vxgui::Program::programPath().c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(nullptr, module_) << "cannot load the program's resources, error " << GetLastError();
    }
    void TearDown() override
    {
        if (module_)
            FreeLibrary(module_);
    }
    HMODULE module_ = nullptr;
};

TEST_F(DialogTemplates, theHookDiagnosticsDialogHasItsLayout)
{
    DialogTemplate dialog;
    ASSERT_TRUE(loadTemplate(module_, 103, dialog));
    EXPECT_EQ(L"vxFunctionHookController (Developer Edition)", dialog.caption);
    EXPECT_EQ(454, dialog.cx);
    EXPECT_EQ(356, dialog.cy);
    EXPECT_EQ(8, dialog.pointSize);
    EXPECT_EQ(L"MS Sans Serif", dialog.typeface);
    const DWORD frame = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    EXPECT_EQ(frame, dialog.style & frame);
    EXPECT_TRUE(dialog.exStyle & WS_EX_APPWINDOW);

    for (const ExpectedControl& expected : kMainControls)
        expectControl(dialog, expected);

    // The horizontal rule: a sunken frame, 438 units wide and one high, without text.
    bool rule = false;
    for (const TemplateItem& item : dialog.items) {
        if (_wcsicmp(item.windowClass.c_str(), L"Static") == 0 && item.x == 6 && item.y == 234 && item.cx == 438 &&
            item.cy == 1) {
            rule = true;
            EXPECT_TRUE(item.style & SS_SUNKEN);
            EXPECT_EQ(L"", item.text);
        }
    }
    EXPECT_TRUE(rule) << "no horizontal rule";
    // The controls above, the rule and no others.
    EXPECT_EQ(sizeof(kMainControls) / sizeof(kMainControls[0]) + 1, dialog.items.size());
}

TEST_F(DialogTemplates, theAboutBoxHasItsIconTextsAndOkButton)
{
    DialogTemplate about;
    ASSERT_TRUE(loadTemplate(module_, 100, about));
    EXPECT_EQ(L"About vxFunctionHookController", about.caption);
    EXPECT_EQ(235, about.cx);
    EXPECT_EQ(55, about.cy);
    EXPECT_EQ(8, about.pointSize);
    EXPECT_EQ(L"MS Sans Serif", about.typeface);

    bool icon = false, version = false, ok = false;
    for (const TemplateItem& item : about.items) {
        if (_wcsicmp(item.windowClass.c_str(), L"Static") == 0 && (item.style & SS_TYPEMASK) == SS_ICON) {
            icon = true;
            EXPECT_LT(item.x, 20);
            EXPECT_LT(item.y, 20);
        }
        if (item.text == L"vxFunctionHookController Version 1.0")
            version = true;
        if (item.id == IDOK) {
            ok = true;
            EXPECT_EQ(L"OK", item.text);
            EXPECT_EQ(static_cast<DWORD>(BS_DEFPUSHBUTTON), item.style & BS_TYPEMASK);
        }
    }
    EXPECT_TRUE(icon) << "no icon";
    EXPECT_TRUE(version) << "no version line";
    EXPECT_TRUE(ok) << "no OK button";
}

TEST_F(DialogTemplates, theSystemMenuTextIsInTheStringTable)
{
    wchar_t text[128] = L"";
    ASSERT_GT(LoadStringW(module_, 101, text, 128), 0);
    EXPECT_EQ(std::wstring(L"&About vxFunctionHookController..."), text);
}

TEST_F(DialogTemplates, theVersionIsOneZeroZeroOneInUsEnglish)
{
    const std::wstring program = vxgui::Program::programPath();
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), nullptr);
    ASSERT_GT(size, 0u) << "no version information";
    std::vector<BYTE> copy(size);
    ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, copy.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(copy.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(MAKELONG(0, 1), fixed->dwFileVersionMS);
    EXPECT_EQ(MAKELONG(1, 0), fixed->dwFileVersionLS);
    EXPECT_EQ(MAKELONG(0, 1), fixed->dwProductVersionMS);
    EXPECT_EQ(MAKELONG(1, 0), fixed->dwProductVersionLS);

    WORD* translation = nullptr;
    ASSERT_TRUE(
        VerQueryValueW(copy.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
    ASSERT_GE(length, 4u);
    EXPECT_EQ(0x0409, translation[0]);
    EXPECT_EQ(1200, translation[1]);

    for (const wchar_t* name : {L"FileVersion", L"ProductVersion"}) {
        wchar_t* text = nullptr;
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
        ASSERT_TRUE(VerQueryValueW(copy.data(), query.c_str(), reinterpret_cast<void**>(&text), &length))
            << narrow(name);
        EXPECT_EQ(std::wstring(L"1, 0, 0, 1"), text) << narrow(name);
    }
}

TEST_F(DialogTemplates, theManifestAsksForTheCallersRightsAndIsDpiAware)
{
    HRSRC resource = FindResourceW(module_, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)); // RT_MANIFEST
    ASSERT_NE(nullptr, resource);
    const char* data = static_cast<const char*>(LockResource(LoadResource(module_, resource)));
    ASSERT_NE(nullptr, data);
    const std::string manifest(data, SizeofResource(module_, resource));
    EXPECT_NE(std::string::npos, manifest.find("level=\"asInvoker\""));
    EXPECT_NE(std::string::npos, manifest.find("uiAccess=\"false\""));
    EXPECT_NE(std::string::npos, manifest.find(">true</dpiAware>"));
}

} // namespace
