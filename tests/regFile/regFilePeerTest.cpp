// The .reg files of this module against a peer we did not write: Wine's own reg.exe, run as a
// separate process in the test's prefix. A separate process does not see the registry
// sandbox's redirection, so these tests work in keys of their own below
//   HKEY_CURRENT_USER\Software\vxFunctionHookControllerTests\regFilePeer-<label>-<process>-<tick>-<n>
// in the real registry of the prefix, and delete them afterwards.
#include "regFile/regFile.h"

#include "regFileTestKeys.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cwctype>

namespace {

using namespace regFileTest;

std::wstring quoted(const std::wstring& text)
{
    return L"\"" + text + L"\"";
}

std::vector<valueRow> rowsWhere(bool (*keep)(const valueRow&))
{
    std::vector<valueRow> rows;
    for (const valueRow& row : everyKind())
        if (keep(row))
            rows.push_back(row);
    return rows;
}

std::wstring lowerCase(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(towlower(c));
    return text;
}

// The snapshot without the rows that `keep` does not keep.
void eraseRowsNotKept(treeSnapshot& tree, bool (*keep)(const valueRow&))
{
    for (const valueRow& row : everyKind())
        if (!keep(row))
            tree[lowerCase(row.subKey)].erase(row.name);
}

// The values Wine's own import gives back (the rest: weImportWinesExportAsWineDoes).
TEST(regFilePeer, wineImportsOurExportIntoAnEmptyKeyWithTheSameValues)
{
    peerScratchKey key(L"ourExport");
    vxtest::ScratchFolder folder(L"vxRegFilePeer");
    const std::vector<valueRow> rows = rowsWhere([](const valueRow& row) { return row.wineImportKeeps; });
    writeRows(HKEY_CURRENT_USER, key.subKey(), rows);
    const treeSnapshot before = snapshot(HKEY_CURRENT_USER, key.subKey());
    ASSERT_EQ(describe(expectedSnapshot(rows)), describe(before));

    const std::wstring file = folder.file(L"ours.reg");
    regFileReport report;
    ASSERT_TRUE(regFile::exportKey(key.fullPath().c_str(), file.c_str(), report)) << report.message;
    deleteTree(HKEY_CURRENT_USER, key.subKey());
    ASSERT_TRUE(snapshot(HKEY_CURRENT_USER, key.subKey()).empty());

    ASSERT_EQ(0, runRegTool(L"import " + quoted(file)));
    EXPECT_EQ(describe(before), describe(snapshot(HKEY_CURRENT_USER, key.subKey())));
}

// Wine's reg export writes a REG_DWORD of 1, 2 or 8 bytes as dword: (four bytes when read
// back) and a REG_SZ without its NUL as text; for those values the check is that this module
// reads Wine's file as Wine's own reg import does. Where Wine's import adds a NUL to a string
// value that its export wrote exactly (hex(2):, hex(7): without their NULs), this module gives
// back the exact bytes.
TEST(regFilePeer, weImportWinesExportAsWineDoes)
{
    peerScratchKey key(L"wineExport");
    vxtest::ScratchFolder folder(L"vxRegFilePeer");
    writeRows(HKEY_CURRENT_USER, key.subKey(), everyKind());
    const std::wstring file = folder.file(L"wine.reg");
    ASSERT_EQ(0, runRegTool(L"export " + quoted(key.fullPath()) + L" " + quoted(file) + L" /y"));
    deleteTree(HKEY_CURRENT_USER, key.subKey());

    ASSERT_EQ(0, runRegTool(L"import " + quoted(file)));
    const treeSnapshot byWine = snapshot(HKEY_CURRENT_USER, key.subKey());
    deleteTree(HKEY_CURRENT_USER, key.subKey());
    ASSERT_TRUE(snapshot(HKEY_CURRENT_USER, key.subKey()).empty());

    regFileReport report;
    ASSERT_TRUE(regFile::importFile(key.fullPath().c_str(), file.c_str(), report)) << report.message;
    const treeSnapshot byUs = snapshot(HKEY_CURRENT_USER, key.subKey());
    treeSnapshot sameAsWine = byUs, wine = byWine;
    eraseRowsNotKept(sameAsWine, [](const valueRow& row) { return row.wineImportKeeps; });
    eraseRowsNotKept(wine, [](const valueRow& row) { return row.wineImportKeeps; });
    EXPECT_EQ(describe(wine), describe(sameAsWine));

    treeSnapshot kept = expectedSnapshot(rowsWhere([](const valueRow& row) { return row.wineExportKeeps; }));
    treeSnapshot ours = byUs;
    eraseRowsNotKept(ours, [](const valueRow& row) { return row.wineExportKeeps; });
    EXPECT_EQ(describe(kept), describe(ours));
}

// Where Wine writes the forms Windows' tools write, our file is the same file, byte for byte
// (line wrapping, escapes, order and all).
TEST(regFilePeer, ourExportIsWinesExportWhereWineWritesWindowsForms)
{
    peerScratchKey key(L"sameText");
    vxtest::ScratchFolder folder(L"vxRegFilePeer");
    writeRows(HKEY_CURRENT_USER, key.subKey(), rowsWhere([](const valueRow& row) { return row.wineWritesAsWindows; }));
    const std::wstring wineFile = folder.file(L"wine.reg"), ourFile = folder.file(L"ours.reg");
    ASSERT_EQ(0, runRegTool(L"export " + quoted(key.fullPath()) + L" " + quoted(wineFile) + L" /y"));
    regFileReport report;
    ASSERT_TRUE(regFile::exportKey(key.fullPath().c_str(), ourFile.c_str(), report)) << report.message;
    const std::string wine = vxtest::readFileBytes(wineFile);
    ASSERT_FALSE(wine.empty());
    EXPECT_EQ(wine, vxtest::readFileBytes(ourFile));
}

} // namespace
