#include "location/dataTransferFolder.h"

#include "diagnostics/stubCriticalSection.h"
#include "diagnostics/stubSingleLock.h"
#include "location/productFolders.h"

#include <wchar.h>

namespace {

constexpr size_t kPathChars = 260;

struct folderCache {
    stubCriticalSection lock;
    bool known = false;
    wchar_t path[kPathChars] = L"";
};

folderCache& cache()
{
    static folderCache instance;
    return instance;
}

} // namespace

stubString getDataTransferFolder()
{
    folderCache& folder = cache();
    stubSingleLock guard(&folder.lock, TRUE);
    if (!folder.known) {
        // The product folder's buffer holds up to 260 characters; ours keeps 259 and a NUL. A
        // path that does not fit is no path at all, rather than the path of another folder.
        const wchar_t* path = getProductFilePath(L"", kProductDisplayName, kDataTransferFolderName);
        const size_t length = wcsnlen(path, kPathChars);
        if (length < kPathChars) {
            wmemcpy(folder.path, path, length + 1);
        } else {
            folder.path[0] = L'\0';
        }
        folder.known = folder.path[0] != L'\0';
    }
    if (folder.path[0] != L'\0') {
        CreateDirectoryW(folder.path, nullptr);
    }
    return stubString(folder.path);
}

void forgetDataTransferFolder()
{
    folderCache& folder = cache();
    stubSingleLock guard(&folder.lock, TRUE);
    folder.known = false;
    folder.path[0] = L'\0';
}
