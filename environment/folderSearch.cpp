#include "environment/folderSearch.h"

#include "platform/support/uniqueHandle.h"

namespace {

bool isDotOrDotDot(const wchar_t* name)
{
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// NOLINTNEXTLINE(misc-no-recursion): at most folderSearch::maxSearchDepth levels deep
bool searchBelow(const stubString& folder, int depth,
                 const std::function<bool(const stubString&, const wchar_t*)>& accept, stubString& found)
{
    stubString prefix = folder;
    if (prefix[prefix.GetLength() - 1] != L'\\')
        prefix += L"\\";
    stubString pattern = prefix;
    pattern += L"*";
    WIN32_FIND_DATAW entry;
    uniqueFindHandle find(FindFirstFileW(pattern, &entry));
    if (!find)
        return false;
    do {
        if (isDotOrDotDot(entry.cFileName))
            continue;
        stubString path = prefix;
        path += entry.cFileName;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && depth < folderSearch::maxSearchDepth &&
                searchBelow(path, depth + 1, accept, found))
                return true;
        } else if (accept(path, entry.cFileName)) {
            found = path;
            return true;
        }
    } while (FindNextFileW(find.get(), &entry));
    return false;
}

} // namespace

BOOL folderSearch::fileExists(const wchar_t* path)
{
    if (path == nullptr || path[0] == L'\0')
        return FALSE;
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

BOOL folderSearch::folderExists(const wchar_t* path)
{
    if (path == nullptr || path[0] == L'\0')
        return FALSE;
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

BOOL folderSearch::findFile(const stubString& folder,
                            const std::function<bool(const stubString& path, const wchar_t* name)>& accept,
                            stubString& found)
{
    if (folder.IsEmpty())
        return FALSE;
    return searchBelow(folder, 0, accept, found) ? TRUE : FALSE;
}

stubString folderSearch::folderOf(const stubString& path)
{
    const int last = path.ReverseFind(L'\\');
    return last < 0 ? path : path.Left(last);
}
