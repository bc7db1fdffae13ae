/*
 * Builds the support bundle in a hidden-style temporary folder and renames it into place at the
 * end. collect settles the names, refuses existing targets and makes the folder; build then runs
 * the collectors one after another over a shared bundleFacts, bundleRedaction and bundleOutput.
 * The records they leave feed the report, and later the manifest, which needs the hashes that
 * bundleOutput::finish fills in. The zip is made from the packed data kept in memory, not from the
 * files on disk. A failure on the way ends in notWritten, which removes the folder and gives the
 * exit code.
 */
#include "appConsole/supportBundle.h"

#include "appConsole/bundleFiles.h"
#include "appConsole/consoleCommands.h"
#include "appConsole/jsonText.h"
#include "appConsole/supportBundleReport.h"
#include "platform/support/zipWriter.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <new>

// The position in this table is the index that build passes to run(), so the two must keep the
// same order. manifestText also recognises "hookLog" by its text.
const wchar_t* const kCollectorNames[] = {
    L"productKey",       L"settings",        L"hookOptions",     L"hookLog",
    L"regCurrentUser",   L"regDefaultUser",  L"regLocalService", L"windowsVersion",
    L"developmentTools", L"settingsArchive", L"report",
};
const size_t kCollectorCount = sizeof kCollectorNames / sizeof kCollectorNames[0];

namespace {

const wchar_t kVersion[] = L"1.0.0.1";
// zlib's fastest level: a log compresses well at any level, and collect is waited for.
const int kZipLevel = 1;

std::string utf8(const std::wstring& text)
{
    // The conversion call rejects a length of zero, so empty text is answered here. Otherwise the
    // first call measures and the second fills.
    if (text.empty())
        return std::string();
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], size, nullptr, nullptr);
    return bytes;
}

std::wstring manifestText(const bundleFacts& facts, const std::vector<collectorRecord>& collectors,
                          const bundleRedaction& redaction)
{
    // Redaction comes before escaping: once escaped, a profile path would have doubled backslashes
    // and no longer match the plain secret.
    auto string = [&](std::wstring& out, const std::wstring& text) { appendJsonString(out, redaction.text(text)); };
    std::wstring json = L"{\r\n  \"program\": \"vxFunctionHookControllerCli\",\r\n  \"version\": ";
    string(json, facts.programVersion);
    json += L",\r\n  \"time\": ";
    string(json, facts.timeUtc);
    json += facts.redacted ? L",\r\n  \"redacted\": true" : L",\r\n  \"redacted\": false";
    json += L",\r\n  \"collectors\": [";
    for (size_t i = 0; i < collectors.size(); ++i) {
        const collectorRecord& record = collectors[i];
        json += i ? L",\r\n    {\"name\": " : L"\r\n    {\"name\": ";
        string(json, record.name);
        json += L", \"status\": \"";
        json += collectorStatusName(record.status);
        json += L"\"";
        if (!record.error.empty()) {
            json += L", \"error\": ";
            string(json, record.error);
        }
        if (!record.note.empty()) {
            json += L", \"note\": ";
            string(json, record.note);
        }
        // The size fields describe a log that was really read, so an absent or failed log goes
        // without them.
        if (record.name == L"hookLog" && record.status == collectorStatus::collected) {
            json += record.truncated ? L", \"truncated\": true" : L", \"truncated\": false";
            json += L", \"originalBytes\": " + std::to_wstring(record.originalBytes);
        }
        wchar_t seconds[32];
        swprintf(seconds, 32, L"%.3f", record.seconds);
        json += L", \"seconds\": ";
        json += seconds;
        json += L", \"files\": [";
        for (size_t f = 0; f < record.files.size(); ++f) {
            const bundleFileEntry& file = record.files[f];
            json += f ? L", {\"name\": " : L"{\"name\": ";
            string(json, file.name);
            json += L", \"bytes\": " + std::to_wstring(file.bytes) + L", \"sha256\": ";
            // The hash is narrow text with one character to a byte, so copying it character by
            // character widens it.
            string(json, std::wstring(file.sha256.begin(), file.sha256.end()));
            json += L"}";
        }
        json += L"]}";
    }
    json += L"\r\n  ]\r\n}\r\n";
    return json;
}

std::wstring fullPathOf(const std::wstring& path)
{
    wchar_t buffer[32768];
    const DWORD length = GetFullPathNameW(path.c_str(), 32768, buffer, nullptr);
    // A result of zero is a failure, and one of 32768 or more is the size the buffer would have
    // needed; in both cases the path is used as given.
    return length > 0 && length < 32768 ? std::wstring(buffer, length) : path;
}

std::wstring defaultFolderName(const SYSTEMTIME& local)
{
    wchar_t name[64];
    // Zero-padded fields from year to second make the names sort in order of time.
    swprintf(name, 64, L"vx-support-%04u%02u%02u-%02u%02u%02u", local.wYear, local.wMonth, local.wDay, local.wHour,
             local.wMinute, local.wSecond);
    return name;
}

double secondsSince(const LARGE_INTEGER& start)
{
    LARGE_INTEGER now{}, frequency{};
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    // Ticks divided by ticks per second: 25,000,000 ticks at 10,000,000 a second give 2.5.
    return static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

int notWritten(const std::wstring& why, const std::wstring& temporary, consoleOutput& err)
{
    // An empty `temporary` means that no folder has been made yet, so there is nothing to remove.
    if (!temporary.empty())
        deleteFolderTree(temporary);
    err.write(L"error: the support bundle could not be written: " + why + L"\r\n");
    return exitBundleNotWritten;
}

bool exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Everything after the temporary folder was made: the collectors, the manifest, the zip and
// the renames.
int build(const supportBundleRequest& request, const std::wstring& target, const std::wstring& zipPath,
          const std::wstring& temporary, const FILETIME& nowUtc, const SYSTEMTIME& local, consoleOutput& out,
          consoleOutput& err)
{
    bundleRedaction redaction;
    if (request.options.redact)
        redaction.addUserSecrets();
    bundleOutput output(temporary, redaction, kZipLevel);
    // A failure removes the folder, once nothing writes into it any more.
    auto fail = [&](const std::wstring& why, const std::wstring& folder) {
        output.wait();
        // The folder is a parameter because it changes its name during build: `temporary` up to
        // the first rename, `target` after it.
        return notWritten(why, folder, err);
    };
    bundleFacts facts;
    facts.programVersion = kVersion;
    facts.timeUtc = isoTime(nowUtc);
    facts.redacted = request.options.redact;

    std::vector<collectorRecord> records;
    // Runs one collector on a fresh record, times it and keeps the record whatever the outcome.
    // The result is false only when the output itself has failed, so a collector that fails does
    // not stop the chain below.
    auto run = [&](size_t index, const std::function<void(collectorRecord&)>& body) {
        collectorRecord record;
        record.name = kCollectorNames[index];
        LARGE_INTEGER start{};
        QueryPerformanceCounter(&start);
        try {
            body(record);
        } catch (const std::bad_alloc&) {
            record.status = collectorStatus::failed;
            record.error = L"not enough memory";
        }
        record.seconds = secondsSince(start);
        wchar_t seconds[32];
        swprintf(seconds, 32, L"%.3f s", record.seconds);
        err.write(L"collect: " + record.name + L": " + collectorStatusName(record.status) + L" (" + seconds + L")\r\n");
        records.push_back(record);
        return !output.failed();
    };
    const collectOptions& options = request.options;
    // The order matters. collectSettings adds the host name and address to the redaction before
    // the first file is written by collectHookLog, and collectHookOptions finds the log path which
    // that one reads. The && chain stops at the first output failure.
    const bool written = run(0, [&](collectorRecord& r) { collectProductKey(facts, r); }) &&
                         run(1, [&](collectorRecord& r) { collectSettings(facts, r, redaction); }) &&
                         run(2, [&](collectorRecord& r) { collectHookOptions(facts, r); }) &&
                         run(3, [&](collectorRecord& r) { collectHookLog(options, facts, output, r); }) &&
                         run(4, [&](collectorRecord& r) { collectProductKeyFile(0, facts, output, r); }) &&
                         run(5, [&](collectorRecord& r) { collectProductKeyFile(1, facts, output, r); }) &&
                         run(6, [&](collectorRecord& r) { collectProductKeyFile(2, facts, output, r); }) &&
                         run(7, [&](collectorRecord& r) { collectWindowsVersion(facts, r); }) &&
                         run(8, [&](collectorRecord& r) { collectDevelopmentTools(options, facts, r); }) &&
                         run(9, [&](collectorRecord& r) { collectSettingsArchive(options, facts, output, r); }) &&
                         run(10, [&](collectorRecord& r) {
                             // Must follow the product key files, whose values it merges into
                             // rows. This collector's own record is pushed after its body returns,
                             // so `records` here holds the ten before it.
                             finishKeyValues(facts);
                             output.write(r, L"report.html", supportBundleReport(facts, records, redaction));
                         });
    if (!written)
        return fail(output.failure(), temporary);

    // Large files may still be hashed on other threads; the manifest can be written only once
    // their hashes are in the records.
    if (!output.finish(records))
        return fail(output.failure(), temporary);
    // Kept out of `records`, since the manifest cannot list its own hash. The second finish()
    // settles the manifest in case it was large enough for threads.
    collectorRecord manifestRecord;
    if (!output.write(manifestRecord, L"manifest.json", utf8(manifestText(facts, records, redaction))) ||
        !output.finish(records))
        return fail(output.failure(), temporary);

    // The zip: the manifest first, then the files in the order they were written.
    zipWriter zip(kZipLevel);
    std::wstring zipError;
    const std::vector<std::unique_ptr<bundleOutput::file>>& files = output.files();
    bool zipped = true;
    for (size_t i = 0; zipped && i < files.size(); ++i) {
        // The manifest was written last, so the index is rotated by one: with five files the order
        // is 4, 0, 1, 2, 3.
        const bundleOutput::file& entry = *files[(i + files.size() - 1) % files.size()];
        zipped =
            zip.addPacked(entry.name, entry.bytes.data(), entry.bytes.size(), entry.packed, local, zipError) != FALSE;
    }
    std::string zipBytes;
    if (!zipped || !zip.finish(zipBytes, zipError))
        return fail(L"the zip cannot be made: " + zipError, temporary);
    // Lies beside the temporary folder and not in it, so it does not move with the folder and has
    // to be deleted by itself.
    const std::wstring temporaryZip = temporary + L".zip";
    const DWORD zipStatus = writeWholeFile(temporaryZip, zipBytes);
    if (zipStatus != ERROR_SUCCESS)
        return fail(L"the file " + temporaryZip + L" cannot be written: " + errorText(zipStatus), temporary);

    // With no flags the move does not replace anything, so a target that has appeared since
    // collect looked makes it fail instead of being overwritten.
    if (!MoveFileExW(temporary.c_str(), target.c_str(), 0)) {
        // Read before DeleteFileW, which may set another last error.
        const DWORD status = GetLastError();
        DeleteFileW(temporaryZip.c_str());
        return fail(L"the folder cannot be renamed to " + target + L": " + errorText(status), temporary);
    }
    if (!MoveFileExW(temporaryZip.c_str(), zipPath.c_str(), 0)) {
        const DWORD status = GetLastError();
        DeleteFileW(temporaryZip.c_str());
        // The folder already has its final name here, so `target` is what must go.
        return fail(L"the zip cannot be renamed to " + zipPath + L": " + errorText(status), target);
    }
    for (const collectorRecord& record : records) {
        // An absent item is an ordinary outcome and gets no warning.
        if (record.status == collectorStatus::failed)
            err.write(L"warning: " + record.name + L" failed: " + record.error + L"\r\n");
    }
    out.write(L"Wrote the support bundle " + target + L" and " + zipPath + L".\r\n");
    return exitDone;
}

int collect(const supportBundleRequest& request, consoleOutput& out, consoleOutput& err)
{
    // The time is taken once, so the default folder name, the zip entries and the manifest speak
    // of the same moment.
    FILETIME nowUtc{};
    GetSystemTimeAsFileTime(&nowUtc);
    SYSTEMTIME local{};
    GetLocalTime(&local);

    std::wstring target = fullPathOf(request.output.empty() ? defaultFolderName(local) : request.output);
    // "FOLDER\" names FOLDER (a root such as "C:\" keeps its separator and is refused below).
    while (target.size() > 3 && (target.back() == L'\\' || target.back() == L'/'))
        target.pop_back();
    const std::wstring zipPath = target + L".zip";
    // Both names are checked before anything is made, hence the empty folder argument.
    if (exists(target))
        return notWritten(target + L" exists already", L"", err);
    if (exists(zipPath))
        return notWritten(zipPath + L" exists already", L"", err);
    // The temporary folder shares the target's parent, which keeps the final rename within one
    // volume. For D:\out\case7 the parent is D:\out, the leaf case7, and the temporary name
    // D:\out\.case7.partial-1234-56789 for process 1234 at tick 56789.
    const size_t slash = target.find_last_of(L"\\/");
    const std::wstring parent = slash == std::wstring::npos ? L"." : target.substr(0, slash);
    const std::wstring leaf = slash == std::wstring::npos ? target : target.substr(slash + 1);
    wchar_t unique[64];
    swprintf(unique, 64, L".partial-%lu-%llu", GetCurrentProcessId(),
             static_cast<unsigned long long>(GetTickCount64()));
    const std::wstring temporary = parent + L"\\." + leaf + unique;
    if (!CreateDirectoryW(temporary.c_str(), nullptr))
        return notWritten(L"the folder " + target + L" cannot be created: " + errorText(GetLastError()), L"", err);

    // From here on the folder exists, so an exception must remove it as well as the zip beside it.
    try {
        return build(request, target, zipPath, temporary, nowUtc, local, out, err);
    } catch (const std::exception&) {
        // Out of memory outside a collector: the work has ended (the output waited for it).
        DeleteFileW((temporary + L".zip").c_str());
        return notWritten(L"there is not enough memory", temporary, err);
    }
}

} // namespace

// The outer handler covers what is thrown before the folder exists or while collect puts its own
// failure message together.
int collectSupportBundle(const supportBundleRequest& request, consoleOutput& out, consoleOutput& err)
{
    try {
        return collect(request, out, err);
    } catch (const std::exception&) {
        err.write(L"error: out of memory; the support bundle was not written.\r\n");
        return exitBundleNotWritten;
    }
}
