#include "platform/support/safeFileSave.h"

#include "platform/support/outOfMemoryFails.h"

#include <atomic>
#include <cwchar>
#include <string_view>
#include <vector>

namespace {

const wchar_t kTemporaryEnding[] = L".vxtmp";
const size_t kTemporaryEndingChars = sizeof kTemporaryEnding / sizeof(wchar_t) - 1;
// The longest unique part, "<8 hex>-<8 hex>", and the dots and ending around it.
const size_t kTemporaryExtraChars = 1 + 8 + 1 + 8 + kTemporaryEndingChars;
// The attributes a new file can be made with, kept from the target.
const DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

std::atomic<unsigned long> temporaryNumber{0};

bool isSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

bool isHexDigits(std::wstring_view text)
{
    if (text.empty() || text.size() > 8)
        return false;
    for (wchar_t c : text)
        if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f')))
            return false;
    return true;
}

// Whether `name` is "<targetName>.<hex>-<hex>.vxtmp": a temporary file of this target. File
// names compare without case, as the file system does.
bool isTemporaryOf(std::wstring_view name, std::wstring_view targetName)
{
    if (name.size() <= targetName.size() + 1 + kTemporaryEndingChars)
        return false;
    if (CompareStringOrdinal(name.data(), static_cast<int>(targetName.size()), targetName.data(),
                             static_cast<int>(targetName.size()), TRUE) != CSTR_EQUAL)
        return false;
    if (name[targetName.size()] != L'.' ||
        name.substr(name.size() - kTemporaryEndingChars) != std::wstring_view(kTemporaryEnding))
        return false;
    const std::wstring_view unique =
        name.substr(targetName.size() + 1, name.size() - targetName.size() - 1 - kTemporaryEndingChars);
    const size_t dash = unique.find(L'-');
    return dash != std::wstring_view::npos && isHexDigits(unique.substr(0, dash)) &&
           isHexDigits(unique.substr(dash + 1));
}

// The full path of `path`; empty when it cannot be made.
std::wstring fullPathOf(const wchar_t* path)
{
    DWORD needed = GetFullPathNameW(path, 0, nullptr, nullptr);
    if (needed == 0)
        return std::wstring();
    std::wstring full(needed, L'\0');
    DWORD got = GetFullPathNameW(path, needed, &full[0], nullptr);
    if (got == 0 || got >= needed)
        return std::wstring();
    full.resize(got);
    return full;
}

// The "\\?\" form of a full path, for paths whose temporary name would not fit in MAX_PATH.
std::wstring longFormWhereNeeded(const std::wstring& full)
{
    if (full.size() + kTemporaryExtraChars < MAX_PATH || full.compare(0, 4, L"\\\\?\\") == 0 ||
        full.compare(0, 4, L"\\\\.\\") == 0)
        return full;
    if (full.size() > 2 && isSeparator(full[0]) && isSeparator(full[1]))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// Deletes the leftovers of earlier saves of `target` beside it. Failures are ignored: a file
// still open by its save stays, and anything else is met again by the next save.
void removeLeftovers(const std::wstring& target, size_t nameStart)
{
    const std::wstring folder = target.substr(0, nameStart);
    const std::wstring_view targetName = std::wstring_view(target).substr(nameStart);
    const std::wstring pattern = target + L".*" + kTemporaryEnding;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && isTemporaryOf(found.cFileName, targetName))
            DeleteFileW((folder + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

bool targetExists(const std::wstring& target)
{
    return GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

safeFileSave::~safeFileSave()
{
    abandon();
}

bool safeFileSave::fail(DWORD error)
{
    if (error_ == ERROR_SUCCESS)
        error_ = error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE;
    return false;
}

bool safeFileSave::open(const wchar_t* path)
{
    if (opened_)
        return fail(ERROR_ALREADY_INITIALIZED);
    opened_ = true;
    if (!path || !*path)
        return fail(ERROR_INVALID_NAME);
    if (outOfMemoryFails(false, [&] { return makeTemporary(path); }))
        return true;
    temporary_.clear();
    return fail(ERROR_NOT_ENOUGH_MEMORY); // the first failure's error stays
}

bool safeFileSave::makeTemporary(const wchar_t* path)
{
    target_ = longFormWhereNeeded(fullPathOf(path));
    if (target_.empty())
        return fail(GetLastError());
    size_t nameStart = target_.size();
    while (nameStart > 0 && !isSeparator(target_[nameStart - 1]))
        --nameStart;
    if (nameStart == target_.size())
        return fail(ERROR_INVALID_NAME); // a folder's path, not a file's
    const DWORD attributes = GetFileAttributesW(target_.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return fail(ERROR_ACCESS_DENIED); // as CreateFileW answers for a folder
    removeLeftovers(target_, nameStart);
    const DWORD made =
        FILE_ATTRIBUTE_NORMAL | (attributes != INVALID_FILE_ATTRIBUTES ? attributes & kKeptAttributes : 0);
    // A leftover that could not be removed has taken the name: the next number is tried.
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t unique[32];
        swprintf(unique, sizeof unique / sizeof unique[0], L".%lx-%lx", GetCurrentProcessId(),
                 temporaryNumber.fetch_add(1) + 1);
        temporary_ = target_ + unique + kTemporaryEnding;
        // With WRITE_DAC for the target's access list (copySecurity); where that right is not
        // given, without it (commit then leaves the access list to ReplaceFileW).
        file_ = CreateFileW(temporary_.c_str(), GENERIC_WRITE | WRITE_DAC, 0, nullptr, CREATE_NEW, made, nullptr);
        DWORD error = file_ != INVALID_HANDLE_VALUE ? ERROR_SUCCESS : GetLastError();
        if (error == ERROR_ACCESS_DENIED) {
            file_ = CreateFileW(temporary_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, made, nullptr);
            error = file_ != INVALID_HANDLE_VALUE ? ERROR_SUCCESS : GetLastError();
        }
        if (error == ERROR_SUCCESS)
            return true;
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return fail(error);
    }
    return fail(ERROR_FILE_EXISTS);
}

bool safeFileSave::write(const void* bytes, size_t byteCount)
{
    if (file_ == INVALID_HANDLE_VALUE || error_ != ERROR_SUCCESS)
        return fail(ERROR_INVALID_HANDLE);
    if (byteCount == 0)
        return true;
    if (!bytes)
        return fail(ERROR_INVALID_PARAMETER);
    const BYTE* at = static_cast<const BYTE*>(bytes);
    while (byteCount > 0) {
        const DWORD piece = byteCount > 0x40000000 ? 0x40000000 : static_cast<DWORD>(byteCount);
        DWORD written = 0;
        if (!WriteFile(file_, at, piece, &written, nullptr))
            return fail(GetLastError());
        if (written != piece)
            return fail(ERROR_DISK_FULL);
        at += piece;
        byteCount -= piece;
    }
    return true;
}

bool safeFileSave::commit()
{
    if (file_ == INVALID_HANDLE_VALUE || error_ != ERROR_SUCCESS) {
        fail(ERROR_INVALID_HANDLE);
        abandon();
        return false;
    }
    WIN32_FILE_ATTRIBUTE_DATA old;
    const bool replacing = GetFileAttributesExW(target_.c_str(), GetFileExInfoStandard, &old) != FALSE;
    bool securityCopied = false;
    if (replacing && (old.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        fail(ERROR_ACCESS_DENIED); // as an overwrite or a replace answers; some renames would not
    } else if (replacing) {
        SetFileTime(file_, &old.ftCreationTime, nullptr, nullptr); // the target's identity, as a replace keeps it
        securityCopied = copySecurity();
    }
    if (error_ == ERROR_SUCCESS && !FlushFileBuffers(file_))
        fail(GetLastError());
    // A file is written only when it is also closed without an error.
    if (!CloseHandle(file_))
        fail(GetLastError());
    file_ = INVALID_HANDLE_VALUE;
    if (error_ != ERROR_SUCCESS || !putInPlace(replacing, securityCopied)) {
        abandon();
        return false;
    }
    temporary_.clear();
    finished_ = true;
    return true;
}

// Gives the temporary file (through its handle) the target's access list, so that the rename
// keeps it.
bool safeFileSave::copySecurity() const
{
    const SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION;
    BYTE small[512];
    DWORD needed = 0;
    std::vector<BYTE> large;
    BYTE* descriptor = small;
    if (!GetFileSecurityW(target_.c_str(), what, small, sizeof small, &needed)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
            return false;
        if (!outOfMemoryFails(false, [&] {
                large.resize(needed);
                return true;
            }))
            return false;
        descriptor = large.data();
        if (!GetFileSecurityW(target_.c_str(), what, descriptor, needed, &needed))
            return false;
    }
    return SetKernelObjectSecurity(file_, what, descriptor) != FALSE;
}

// The temporary file, flushed and closed, takes the target's place. Where the target exists, one
// rename that replaces it (the path then names the old file or the new one at every moment);
// when that rename is refused because the target is open, ReplaceFileW, which can take the
// place of a file that is open sharing delete and keeps its attributes and security. Without
// the target's access list on the temporary file only ReplaceFileW is used. A target made or
// removed by someone else between the look and the rename is met by the other call, at most
// twice.
bool safeFileSave::putInPlace(bool targetWasThere, bool securityCopied)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt == 0 ? !targetWasThere : !targetExists(target_)) {
            if (MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_WRITE_THROUGH))
                return true;
            const DWORD error = GetLastError();
            if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS)
                return fail(error);
            continue;
        }
        if (securityCopied) {
            if (MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                return true;
            const DWORD error = GetLastError();
            if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)
                return fail(error);
        }
        // A handle open on the target without FILE_SHARE_DELETE refuses the replace as well; it is
        // asked first, because a refused ReplaceFileW may leave a file of its own behind (Wine's
        // does).
        HANDLE probe = CreateFileW(target_.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_SHARING_VIOLATION)
                return fail(ERROR_SHARING_VIOLATION);
        } else {
            CloseHandle(probe);
        }
        if (ReplaceFileW(target_.c_str(), temporary_.c_str(), nullptr, 0, nullptr, nullptr))
            return true;
        const DWORD error = GetLastError();
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
            // Without a backup name the system may have taken the old file away already.
            if (!targetExists(target_))
                MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_WRITE_THROUGH);
            return fail(error);
        }
        if (error == ERROR_FILE_NOT_FOUND && !targetExists(target_) &&
            GetFileAttributesW(temporary_.c_str()) != INVALID_FILE_ATTRIBUTES)
            continue; // the target went away meanwhile
        return fail(error);
    }
    return fail(ERROR_SHARING_VIOLATION);
}

void safeFileSave::abandon()
{
    if (!opened_ || finished_)
        return;
    finished_ = true;
    if (file_ != INVALID_HANDLE_VALUE) {
        CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
    }
    if (!temporary_.empty()) {
        DeleteFileW(temporary_.c_str());
        temporary_.clear();
    }
    fail(ERROR_CANCELLED); // only when nothing failed before
}

bool saveFileSafely(const wchar_t* path, const void* bytes, size_t byteCount)
{
    safeFileSave save;
    const bool saved = save.open(path) && save.write(bytes, byteCount) && save.commit();
    if (!saved) {
        save.abandon();
        SetLastError(save.lastError());
    }
    return saved;
}
