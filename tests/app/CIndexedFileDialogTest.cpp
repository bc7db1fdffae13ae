// The log file picker: the pre-selected filter entry and the folders it remembers per
// extension. The system's dialog is not shown: the tests put a "chosen" file into the
// dialog's file buffer and run the halves of DoModal around the system's dialog.
#include "app/CIndexedFileDialog.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

const wchar_t kLogFilter[] = L"VX Log Files (*.txt)|*.txt|All Files (*.*)|*.*||";

struct FilterCase {
    const wchar_t* filter;
    const wchar_t* extension;
    UINT expected;
    const char* why;
};

const FilterCase kFilterCases[] = {
    {kLogFilter, L"txt", 1, "the dialog's own filter"},
    {kLogFilter, L"TXT", 1, "case is ignored"},
    {kLogFilter, L"*", 2, "the all-files pattern *.* ends in *"},
    {kLogFilter, L"log", 0, "no pattern ends in .log"},
    {L"Logs (*.log;*.txt)|*.log;*.txt|All Files (*.*)|*.*||", L"txt", 1, "second pattern of a list"},
    {L"Images (*.bmp)|*.bmp|Text (*.txt)|*.txt||", L"txt", 2, "second entry"},
    {L"Logs|*.log|Text (*.txt)|*.txt||", L"txt", 3, "a display name without '(' counts as a pattern list"},
    {L"Text (*.txt)||*.txt||||", L"txt", 1, "empty pieces are dropped"},
    {L"Text (*.txt)|*.tar.txt||", L"txt", 1, "text after the last dot"},
    {L"Archives (*.tar.gz)|*.tar.gz||", L"tar.gz", 0, "only the text after the last dot is compared"},
    {L"Text (*.txt)|*.txt", L"txt", 1, "no closing ||"},
    {L"", L"txt", 0, "empty filter"},
    {L"All (*.*)||", L"txt", 0, "only display names"},
    {nullptr, L"txt", 0, "null filter"},
    {kLogFilter, nullptr, 0, "null extension"},
};

TEST(CIndexedFileDialog, computeFilterIndexTable)
{
    for (const FilterCase& c : kFilterCases) {
        EXPECT_EQ(c.expected, CIndexedFileDialog::computeFilterIndex(c.filter, c.extension)) << c.why;
    }
}

TEST(CIndexedFileDialog, constructionSelectsTheDefaultExtensionsEntryAndRemembers)
{
    CIndexedFileDialog dialog(TRUE, L"txt", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kLogFilter, nullptr);
    EXPECT_EQ(1u, dialog.m_ofn.nFilterIndex);
    EXPECT_TRUE(dialog.getRememberFolder());
    EXPECT_EQ(nullptr, dialog.m_ofn.lpstrInitialDir);
    dialog.setRememberFolder(FALSE);
    EXPECT_FALSE(dialog.getRememberFolder());

    CIndexedFileDialog other(TRUE, L"log", nullptr, 0, kLogFilter, nullptr);
    EXPECT_EQ(0u, other.m_ofn.nFilterIndex); // the system then shows the first entry
}

class RememberedFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        rememberedFolders.RemoveAll();
        wchar_t temp[MAX_PATH];
        ASSERT_NE(0u, GetTempPathW(MAX_PATH, temp));
        scratch_ = std::wstring(temp) + L"vxIndexedFileDialogTest_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                   std::to_wstring(GetTickCount64());
        ASSERT_TRUE(CreateDirectoryW(scratch_.c_str(), nullptr));
    }
    void TearDown() override
    {
        RemoveDirectoryW(scratch_.c_str());
        rememberedFolders.RemoveAll();
    }

    // Acts as if the user had confirmed `path` in the dialog.
    static void choose(CIndexedFileDialog& dialog, const std::wstring& path)
    {
        wcsncpy(dialog.m_ofn.lpstrFile, path.c_str(), dialog.m_ofn.nMaxFile - 1);
        dialog.m_ofn.lpstrFile[dialog.m_ofn.nMaxFile - 1] = L'\0';
        dialog.rememberChosenFolder();
    }
    static CIndexedFileDialog* makeDialog(const wchar_t* extension = L"txt")
    {
        return new CIndexedFileDialog(TRUE, extension, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kLogFilter,
                                      nullptr);
    }
    static std::wstring remembered(const wchar_t* extension)
    {
        CString folder;
        return rememberedFolders.Lookup(extension, folder) ? std::wstring(folder.GetString()) : L"<none>";
    }

    std::wstring scratch_;
};

TEST_F(RememberedFolders, firstDialogOpensWhereTheSystemChoosesThenInTheChosenFolder)
{
    std::unique_ptr<CIndexedFileDialog> first(makeDialog());
    first->applyRememberedFolder();
    EXPECT_EQ(nullptr, first->m_ofn.lpstrInitialDir);
    choose(*first, scratch_ + L"\\hook.txt");
    EXPECT_EQ(scratch_, remembered(L"txt"));

    std::unique_ptr<CIndexedFileDialog> next(makeDialog());
    next->applyRememberedFolder();
    ASSERT_NE(nullptr, next->m_ofn.lpstrInitialDir);
    EXPECT_EQ(scratch_, std::wstring(next->m_ofn.lpstrInitialDir));

    // Another default extension has no folder yet.
    std::unique_ptr<CIndexedFileDialog> logs(makeDialog(L"log"));
    logs->applyRememberedFolder();
    EXPECT_EQ(nullptr, logs->m_ofn.lpstrInitialDir);
}

TEST_F(RememberedFolders, aFolderThatNoLongerExistsIsIgnoredAndKept)
{
    const std::wstring gone = scratch_ + L"\\gone";
    ASSERT_TRUE(CreateDirectoryW(gone.c_str(), nullptr));
    std::unique_ptr<CIndexedFileDialog> first(makeDialog());
    choose(*first, gone + L"\\hook.txt");
    ASSERT_TRUE(RemoveDirectoryW(gone.c_str()));

    std::unique_ptr<CIndexedFileDialog> next(makeDialog());
    next->applyRememberedFolder();
    EXPECT_EQ(nullptr, next->m_ofn.lpstrInitialDir);
    EXPECT_EQ(gone, remembered(L"txt"));
}

TEST_F(RememberedFolders, aFileInADriveRootStoresTheDriveWithoutBackslash)
{
    std::unique_ptr<CIndexedFileDialog> dialog(makeDialog());
    choose(*dialog, L"C:\\log.txt");
    EXPECT_EQ(L"C:", remembered(L"txt"));

    std::unique_ptr<CIndexedFileDialog> next(makeDialog());
    next->applyRememberedFolder(); // "C:" exists: the current folder of drive C
    ASSERT_NE(nullptr, next->m_ofn.lpstrInitialDir);
    EXPECT_EQ(std::wstring(L"C:"), next->m_ofn.lpstrInitialDir);
}

TEST_F(RememberedFolders, anUpperCaseExtensionIsStoredInLowerCaseAndFound)
{
    rememberedFolders.SetAt(L"TXT", L"D:\\stale");
    std::unique_ptr<CIndexedFileDialog> dialog(makeDialog());
    choose(*dialog, scratch_ + L"\\HOOK.TXT");
    EXPECT_EQ(scratch_, remembered(L"txt"));
    EXPECT_EQ(L"<none>", remembered(L"TXT")); // the entry of exactly that text was removed

    std::unique_ptr<CIndexedFileDialog> next(makeDialog(L"txt"));
    next->applyRememberedFolder();
    ASSERT_NE(nullptr, next->m_ofn.lpstrInitialDir);
    EXPECT_EQ(scratch_, std::wstring(next->m_ofn.lpstrInitialDir));
}

TEST_F(RememberedFolders, laterChoicesReplaceEarlierOnesAndSlashesSeparateToo)
{
    std::unique_ptr<CIndexedFileDialog> dialog(makeDialog());
    choose(*dialog, L"C:\\first\\a.txt");
    choose(*dialog, L"C:/second/b.txt");
    EXPECT_EQ(L"C:/second", remembered(L"txt"));
    EXPECT_EQ(1, rememberedFolders.GetCount());

    choose(*dialog, L"noFolder.log");
    EXPECT_EQ(L"noFolder.log", remembered(L"log")); // neither separator: the whole path
}

} // namespace
