#include "regFile/regFile.h"

#include "platform/support/safeFileSave.h"
#include "platform/support/systemMessage.h"
#include "platform/support/uniqueHandle.h"
#include "regFile/regFileContent.h"
#include "regFile/regFileKeyPath.h"
#include "regFile/regFileReader.h"
#include "regFile/regFileWriter.h"

#include <new>

namespace {

std::wstring systemMessage(DWORD status)
{
    std::wstring text = systemMessageText(status, 0);
    if (text.empty())
        return L"error " + std::to_wstring(status);
    while (!text.empty() && (text.back() == L'.' || text.back() == L' '))
        text.pop_back();
    return text;
}

BOOL fail(regFileReport& report, regFileFailure failure, const std::wstring& message)
{
    report.failure = failure;
    report.message = message;
    return FALSE;
}

// The boundary of the two public operations: running out of memory is their failure, reported
// as outOfMemory with `message` alone (what was counted before is not reported).
template <typename Operation>
BOOL failsWhenOutOfMemory(regFileReport& report, const wchar_t* message, Operation operation)
{
    report = regFileReport();
    try {
        return operation();
    } catch (const std::bad_alloc&) {
        report = regFileReport();
        return fail(report, regFileFailure::outOfMemory, message);
    }
}

// ---- export

// Every value of an open key, in the registry's order. The walk starts again when a value
// grows between the size query and the read.
LONG readValues(HKEY key, std::vector<regFileValue>& values)
{
    for (;;) {
        DWORD count = 0, maxName = 0, maxData = 0;
        LONG status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                                       &maxName, &maxData, nullptr, nullptr);
        if (status != ERROR_SUCCESS)
            return status;
        std::vector<regFileValue> result;
        std::wstring name(maxName + 1, L'\0');
        std::string data(maxData, '\0');
        bool grew = false;
        for (DWORD index = 0;; ++index) {
            DWORD nameLength = static_cast<DWORD>(name.size());
            DWORD dataSize = static_cast<DWORD>(data.size());
            DWORD type = REG_NONE;
            status = RegEnumValueW(key, index, &name[0], &nameLength, nullptr, &type,
                                   data.empty() ? nullptr : reinterpret_cast<BYTE*>(&data[0]), &dataSize);
            if (status == ERROR_NO_MORE_ITEMS)
                break;
            if (status == ERROR_MORE_DATA) {
                grew = true;
                break;
            }
            if (status != ERROR_SUCCESS)
                return status;
            regFileValue value;
            value.name.assign(name.data(), nameLength);
            value.type = type;
            value.bytes.assign(data.data(), dataSize);
            result.push_back(std::move(value));
        }
        if (!grew) {
            values.swap(result);
            return ERROR_SUCCESS;
        }
    }
}

LONG readSubkeyNames(HKEY key, std::vector<std::wstring>& names)
{
    DWORD maxName = 0;
    LONG status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, &maxName, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    std::wstring name(maxName + 1, L'\0');
    for (DWORD index = 0;; ++index) {
        DWORD length = static_cast<DWORD>(name.size());
        status = RegEnumKeyExW(key, index, &name[0], &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            return ERROR_SUCCESS;
        if (status == ERROR_MORE_DATA) { // a longer name came in: ask again for this index
            name.resize(name.size() * 2);
            --index;
            continue;
        }
        if (status != ERROR_SUCCESS)
            return status;
        names.emplace_back(name.data(), length);
    }
}

// The key at `path` and everything below it, the key first and each subkey after it in the
// registry's order. `failedPath` names the key that could not be read.
LONG readTree(HKEY key, const std::wstring& path, regFileKeys& keys, std::wstring& failedPath)
{
    regFileKey entry;
    entry.path = path;
    LONG status = readValues(key, entry.values);
    std::vector<std::wstring> subkeys;
    if (status == ERROR_SUCCESS)
        status = readSubkeyNames(key, subkeys);
    if (status != ERROR_SUCCESS) {
        failedPath = path;
        return status;
    }
    keys.push_back(std::move(entry));
    for (const std::wstring& name : subkeys) {
        uniqueKey subkey;
        const std::wstring subkeyPath = path + L"\\" + name;
        status = RegOpenKeyExW(key, name.c_str(), 0, KEY_READ, subkey.put());
        if (status == ERROR_FILE_NOT_FOUND)
            continue; // deleted since the walk
        if (status == ERROR_SUCCESS)
            status = readTree(subkey.get(), subkeyPath, keys, failedPath);
        else
            failedPath = subkeyPath;
        if (status != ERROR_SUCCESS)
            return status;
    }
    return ERROR_SUCCESS;
}

// Writes the bytes with the safe save (a temporary file beside `filePath`, flushed, renamed into
// place), so that a failed write leaves an earlier file as it was.
DWORD writeWholeFile(const wchar_t* filePath, const std::string& bytes)
{
    return saveFileSafely(filePath, bytes.data(), bytes.size()) ? ERROR_SUCCESS : GetLastError();
}

BOOL exportKeyOrThrow(const wchar_t* keyPath, const wchar_t* filePath, regFileReport& report)
{
    regFileKeyPath path;
    if (!keyPath || !path.parse(keyPath) || path.subKey().empty())
        return fail(report, regFileFailure::badKeyPath,
                    L"\"" + std::wstring(keyPath ? keyPath : L"") + L"\" is not a registry key path.");
    uniqueKey key;
    LONG status = RegOpenKeyExW(path.root(), path.subKey().c_str(), 0, KEY_READ, key.put());
    if (status == ERROR_FILE_NOT_FOUND)
        return fail(report, regFileFailure::keyNotFound, L"The key " + path.fullPath() + L" does not exist.");
    if (status != ERROR_SUCCESS)
        return fail(report, regFileFailure::keyUnavailable,
                    L"The key " + path.fullPath() + L" cannot be read: " + systemMessage(status) + L".");
    regFileKeys keys;
    std::wstring failedPath;
    status = readTree(key.get(), path.fullPath(), keys, failedPath);
    if (status != ERROR_SUCCESS)
        return fail(report, regFileFailure::keyUnavailable,
                    L"The key " + failedPath + L" cannot be read: " + systemMessage(status) + L".");
    std::wstring text, error;
    if (!regFileWriter::format(keys, text, error))
        return fail(report, regFileFailure::notExportable, error);
    const DWORD written = writeWholeFile(filePath, regFileWriter::encode(text));
    if (written != ERROR_SUCCESS)
        return fail(report, regFileFailure::fileUnwritable,
                    L"The file " + std::wstring(filePath) + L" cannot be written: " + systemMessage(written) + L".");
    report.keys = keys.size();
    for (const regFileKey& entry : keys)
        report.valuesWritten += entry.values.size();
    return TRUE;
}

} // namespace

BOOL regFile::exportKey(const wchar_t* keyPath, const wchar_t* filePath, regFileReport& report)
{
    return failsWhenOutOfMemory(report, L"There is not enough memory to export the key.", [&] {
        if (!filePath || !*filePath)
            return fail(report, regFileFailure::fileUnwritable, L"No file name was given.");
        return exportKeyOrThrow(keyPath, filePath, report);
    });
}


namespace {

// ---- import

DWORD readWholeFile(const wchar_t* filePath, std::string& bytes)
{
    // Sharing delete too: a save of the same file can then take its place while it is read.
    uniqueKernelHandle file(CreateFileW(filePath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return GetLastError();
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size))
        return GetLastError();
    if (size.QuadPart > 0x7FFFFFFF)
        return ERROR_FILE_TOO_LARGE;
    std::string result(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!result.empty() && !ReadFile(file.get(), &result[0], static_cast<DWORD>(result.size()), &read, nullptr))
        return GetLastError();
    result.resize(read);
    bytes.swap(result);
    return ERROR_SUCCESS;
}

std::wstring displayName(const regFileValue& value)
{
    return value.name.empty() ? std::wstring(L"@") : L"\"" + value.name + L"\"";
}

void noteNotWritten(regFileReport& report, const std::wstring& what, LONG status)
{
    report.notWritten.push_back(what + L": " + systemMessage(static_cast<DWORD>(status)));
}

bool isStringType(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Stores exactly `bytes`. The registry takes a string value whose bytes do not end with a NUL
// but are followed by one in memory for a text whose caller forgot to count its NUL, and
// stores two bytes more; std::string always has a NUL after its bytes. So a string value's
// bytes are handed over from a copy followed by a character that is not NUL.
LONG setValueBytes(HKEY key, const wchar_t* name, DWORD type, const std::string& bytes)
{
    const DWORD size = static_cast<DWORD>(bytes.size());
    if (!isStringType(type) || bytes.empty())
        return RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()), size);
    std::string followed;
    followed.reserve(bytes.size() + 2);
    followed.assign(bytes).append(2, '\xFF');
    return RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(followed.data()), size);
}

void applyKey(const regFileKey& entry, const regFileKeyPath& path, regFileReport& report)
{
    const std::wstring shown = L"[" + path.fullPath() + L"]";
    if (entry.remove) {
        // RegDeleteTreeW with a subkey name takes the key itself too where the system does;
        // what it leaves is deleted after it.
        LONG status = RegDeleteTreeW(path.root(), path.subKey().c_str());
        if (status == ERROR_SUCCESS) {
            const LONG left = RegDeleteKeyW(path.root(), path.subKey().c_str());
            if (left != ERROR_FILE_NOT_FOUND)
                status = left;
        }
        if (status == ERROR_SUCCESS)
            ++report.keysDeleted;
        else if (status != ERROR_FILE_NOT_FOUND)
            noteNotWritten(report, L"[-" + path.fullPath() + L"] (not deleted)", status);
        return;
    }
    uniqueKey key;
    const LONG opened = RegCreateKeyExW(path.root(), path.subKey().c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                        key.put(), nullptr);
    if (opened != ERROR_SUCCESS) {
        noteNotWritten(report, shown, opened);
        for (const regFileValue& value : entry.values)
            noteNotWritten(report, shown + L" " + displayName(value), opened);
        return;
    }
    ++report.keys;
    for (const regFileValue& value : entry.values) {
        const wchar_t* name = value.name.empty() ? nullptr : value.name.c_str();
        if (value.remove) {
            const LONG status = RegDeleteValueW(key.get(), name);
            if (status == ERROR_SUCCESS)
                ++report.valuesDeleted;
            else if (status != ERROR_FILE_NOT_FOUND)
                noteNotWritten(report, shown + L" " + displayName(value) + L" (not deleted)", status);
            continue;
        }
        const LONG status = setValueBytes(key.get(), name, value.type, value.bytes);
        if (status == ERROR_SUCCESS)
            ++report.valuesWritten;
        else
            noteNotWritten(report, shown + L" " + displayName(value), status);
    }
}

// Opens the key for writing, creating it where it is missing. When it cannot be created the
// levels above it that the attempt created are deleted again, so that nothing is left behind.
LONG openOrCreateScope(const regFileKeyPath& scope)
{
    const std::wstring& subKey = scope.subKey();
    std::wstring firstMissing;
    for (size_t end = subKey.find(L'\\');; end = subKey.find(L'\\', end + 1)) {
        const std::wstring level = subKey.substr(0, end);
        uniqueKey key;
        const LONG status = RegOpenKeyExW(scope.root(), level.c_str(), 0, KEY_READ, key.put());
        if (status == ERROR_FILE_NOT_FOUND) {
            firstMissing = level;
            break;
        }
        if (status != ERROR_SUCCESS || end == std::wstring::npos)
            break;
    }
    uniqueKey key;
    const LONG status = RegCreateKeyExW(scope.root(), subKey.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                                        key.put(), nullptr);
    if (status != ERROR_SUCCESS && !firstMissing.empty()) {
        RegDeleteTreeW(scope.root(), firstMissing.c_str());
        RegDeleteKeyW(scope.root(), firstMissing.c_str());
    }
    return status;
}

BOOL importFileOrThrow(const wchar_t* keyPath, const wchar_t* filePath, regFileReport& report)
{
    regFileKeyPath scope;
    if (!keyPath || !scope.parse(keyPath) || scope.subKey().empty())
        return fail(report, regFileFailure::badKeyPath,
                    L"\"" + std::wstring(keyPath ? keyPath : L"") + L"\" is not a registry key path.");
    std::string bytes;
    const DWORD read = readWholeFile(filePath, bytes);
    if (read != ERROR_SUCCESS)
        return fail(report, regFileFailure::fileUnreadable,
                    L"The file " + std::wstring(filePath) + L" cannot be read: " + systemMessage(read) + L".");
    regFileKeys keys;
    std::wstring error;
    if (!regFileReader::parse(bytes, keys, error))
        return fail(report, regFileFailure::damagedFile,
                    L"The file " + std::wstring(filePath) + L" is not a valid .reg file (" + error +
                        L"); nothing was imported.");
    std::vector<regFileKeyPath> paths(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        if (!paths[i].parse(keys[i].path))
            return fail(report, regFileFailure::damagedFile,
                        L"The file " + std::wstring(filePath) + L" is not a valid .reg file (line " +
                            std::to_wstring(keys[i].line) + L": \"" + keys[i].path +
                            L"\" is not a registry key path); nothing was imported.");
        if (!paths[i].isWithin(scope))
            return fail(report, regFileFailure::outOfScope,
                        L"The file names the key " + keys[i].path + L" (line " + std::to_wstring(keys[i].line) +
                            L"), which is not " + scope.fullPath() +
                            L" or a key below it; nothing was imported.");
    }
    const LONG opened = openOrCreateScope(scope);
    if (opened != ERROR_SUCCESS)
        return fail(report, regFileFailure::keyUnavailable,
                    L"The key " + scope.fullPath() + L" cannot be opened for writing: " +
                        systemMessage(static_cast<DWORD>(opened)) + L"; nothing was imported.");
    for (size_t i = 0; i < keys.size(); ++i)
        applyKey(keys[i], paths[i], report);
    if (!report.notWritten.empty())
        return fail(report, regFileFailure::valuesNotWritten,
                    std::to_wstring(report.notWritten.size()) +
                        L" entries of the file could not be written; the rest was imported.");
    return TRUE;
}

} // namespace

BOOL regFile::importFile(const wchar_t* keyPath, const wchar_t* filePath, regFileReport& report)
{
    return failsWhenOutOfMemory(
        report, L"There is not enough memory to import the file; it may have been imported in part.", [&] {
            if (!filePath || !*filePath)
                return fail(report, regFileFailure::fileUnreadable, L"No file name was given.");
            return importFileOrThrow(keyPath, filePath, report);
        });
}
