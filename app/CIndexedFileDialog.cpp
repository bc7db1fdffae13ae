#include "app/CIndexedFileDialog.h"

#include <vector>

CMapStringToString rememberedFolders(10);

namespace {

// Pieces of `text` between separators; empty pieces are dropped.
std::vector<CString> split(const CString& text, wchar_t separator)
{
    std::vector<CString> pieces;
    int start = 0;
    while (start <= text.GetLength()) {
        int end = text.Find(separator, start);
        if (end < 0)
            end = text.GetLength();
        if (end > start)
            pieces.push_back(text.Mid(start, end - start));
        start = end + 1;
    }
    return pieces;
}

} // namespace

CIndexedFileDialog::CIndexedFileDialog(BOOL openFileDialog, const wchar_t* defaultExtension, const wchar_t* fileName,
                                       DWORD flags, const wchar_t* filter, CWnd* parent)
    : CFileDialog(openFileDialog, defaultExtension, fileName, flags, filter, parent, 0, TRUE)
{
    m_ofn.nFilterIndex = computeFilterIndex(filter, defaultExtension);
    rememberFolder = TRUE;
}

UINT CIndexedFileDialog::computeFilterIndex(const wchar_t* filter, const wchar_t* extension)
{
    if (!filter || !extension)
        return 0;
    std::vector<CString> patternLists;
    for (const CString& piece : split(CString(filter), L'|')) {
        if (piece.Find(L'(') < 0)
            patternLists.push_back(piece);
    }
    for (size_t i = 0; i < patternLists.size(); ++i) {
        for (const CString& pattern : split(patternLists[i], L';')) {
            CString patternExtension = pattern.Mid(pattern.ReverseFind(L'.') + 1);
            if (patternExtension.CompareNoCase(extension) == 0)
                return static_cast<UINT>(i + 1);
        }
    }
    return 0;
}

void CIndexedFileDialog::applyRememberedFolder()
{
    CString extension(m_ofn.lpstrDefExt);
    extension.MakeLower();
    CString folder;
    if (rememberedFolders.Lookup(extension, folder) && ::GetFileAttributesW(folder) != INVALID_FILE_ATTRIBUTES) {
        initialFolder = folder;
        m_ofn.lpstrInitialDir = initialFolder;
    }
}

void CIndexedFileDialog::rememberChosenFolder()
{
    CString extension = GetFileExt();
    rememberedFolders.RemoveKey(extension);
    extension.MakeLower();
    CString path = GetPathName();
    int separator = path.ReverseFind(L'\\');
    int slash = path.ReverseFind(L'/');
    if (slash > separator)
        separator = slash;
    rememberedFolders.SetAt(extension, separator >= 0 ? path.Left(separator) : path);
}

INT_PTR CIndexedFileDialog::DoModal()
{
    if (rememberFolder)
        applyRememberedFolder();
    INT_PTR result = CFileDialog::DoModal();
    if (result == IDOK && rememberFolder)
        rememberChosenFolder();
    return result;
}
