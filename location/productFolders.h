#pragma once
// The product's per-user folders and file names.
//
// Files live in <application data>\Tarnwell\<product display name>; every caller in this
// program passes the display name "Velotrace x64" and an empty prefix. The folders are
// created on the way. None of these functions takes a lock: they are for the user-interface
// thread or for callers that serialise themselves.
#include <windows.h>

// Shell folders used.
constexpr int kAppDataFolder = 26; // CSIDL_APPDATA, the user's roaming application data
constexpr int kProfileFolder = 40; // CSIDL_PROFILE, the user's profile folder

// Names inside the product folder.
constexpr const wchar_t kMakerFolderName[] = L"Tarnwell";
constexpr const wchar_t kProductDisplayName[] = L"Velotrace x64";
constexpr const wchar_t kProductLogFileName[] = L"vxLog_x64.txt";
constexpr const wchar_t kUserInterfaceLogFileName[] = L"vxLogUI_x64.txt";
constexpr const wchar_t kDefaultHookLogFileName[] = L"twlVXFunctionHookerLog_x64.txt";
constexpr const wchar_t kDataTransferFolderName[] = L"DiskDataTransfer";

// SHGetFolderPathW, looked up at run time in shell32.dll (loaded from the system folder by the
// first call that needs it, and kept for the rest of the process: a start that asks for no
// folder never loads it). Returns 0 and leaves `path` (MAX_PATH characters) untouched when the
// function cannot be found: callers clear `path` first and judge by whether it is empty.
HRESULT getShellFolderPath(HWND owner, int folder, HANDLE token, DWORD flags, wchar_t* path);

// Full path of a file or folder in the product folder: <appdata>\Tarnwell\[prefix ]product[\fileName].
// `prefix`, `product` and `fileName` may be null. A null `fileName` gives the product folder
// without a trailing backslash. Creates the maker and product folders (failures ignored).
// Returns a process-wide buffer that the next call overwrites; empty when there is no
// application-data folder or when the whole path does not fit in 260 characters (cut, it
// would name another file): then nothing is created.
const wchar_t* getProductFilePath(const wchar_t* prefix, const wchar_t* product, const wchar_t* fileName);

// The product folder itself, without a trailing backslash, in a process-wide buffer of its own;
// empty (nothing created) as above.
const wchar_t* getProductFolder(const wchar_t* prefix, const wchar_t* product);

// Cached forms of getProductFilePath: the first call that yields a non-empty path fills the
// cache, and every later call returns it whatever its arguments. The caches hold 259
// characters: a longer path gives the empty path, creates nothing and leaves the cache empty.
const wchar_t* getProductLogFilePath(const wchar_t* prefix, const wchar_t* product, const wchar_t* fileName);
const wchar_t* getUserInterfaceLogFilePath(const wchar_t* prefix, const wchar_t* product, const wchar_t* fileName);

// Test seam, for tests only: empties both caches, so that the next call of each builds its
// path again. A test program runs many tests in one process, each with an application-data
// folder of its own; without this the paths of the first test would stay. The program never
// calls it: in the program the caches keep their first answer for the life of the process.
void resetProductFolderCaches();

// A new unique file name in the user's profile folder (_wtempnam); the file is not created.
// The caller releases the name with free(). Null when no name could be made.
wchar_t* getProfileTempFileName(const wchar_t* prefix);

// A name as getProfileTempFileName makes it, with the file created by this call (empty, with
// CREATE_NEW): a file that exists already is never taken, so no two callers, in this process
// or another, ever write into the same file; a name taken meanwhile is replaced by a new one.
// The caller writes the file, deletes it and releases the name with free(). Null when no file
// could be made. Unlike getProfileTempFileName it uses no shared buffer: callers on several
// threads may call it at once.
wchar_t* createProfileTempFile(const wchar_t* prefix);
