#pragma once
// What the support bundle gathers, collector by collector, and the facts its report shows.
//
// Every collector records what it did (collected, absent, failed with the system's error text)
// and goes on: one that fails never stops the others. Only a file of the bundle that cannot be
// written stops the run (bundleOutput::failed), because then there is no bundle to hand over.
#include "appConsole/bundleRedaction.h"
#include "optionBoxes/hookOptionBoxes.h"
#include "platform/support/zipWriter.h"

#include <windows.h>

#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

enum class collectorStatus { collected, absent, failed };
// "collected", "absent", "failed": the words of the manifest and the report.
const wchar_t* collectorStatusName(collectorStatus status);

struct bundleFileEntry {
    std::wstring name; // inside the bundle
    unsigned long long bytes = 0;
    std::string sha256;
};

struct collectorRecord {
    std::wstring name;
    collectorStatus status = collectorStatus::collected;
    std::wstring error; // failed: the system's text; absent: what is missing
    std::wstring note;  // what the user should know about the files (cut, redacted ...)
    std::vector<bundleFileEntry> files;
    double seconds = 0;
    // hookLog: the file's size and whether only its end was taken
    bool truncated = false;
    unsigned long long originalBytes = 0;
};

// The bundle's folder while it is built: every file goes through write(), which redacts it
// (when asked), writes it with writeWholeFile and keeps it for the zip. A large file's write,
// SHA-256 and deflate run on threads of their own (each only reads the bytes) while the next
// collectors work; finish() waits for them and puts the hashes into the records.
class bundleOutput {
public:
    bundleOutput(const std::wstring& folder, const bundleRedaction& redaction, int zipLevel)
        : folder_(folder), redaction_(redaction), zipLevel_(zipLevel)
    {
    }
    bundleOutput(const bundleOutput&) = delete;
    bundleOutput& operator=(const bundleOutput&) = delete;
    ~bundleOutput();

    // TRUE when written (or, for a large file, being written); FALSE sets failed() with the reason.
    // `redactedAlready`: the caller redacted the bytes in the file's own form (the archive).
    BOOL write(collectorRecord& record, const std::wstring& name, const std::string& bytes,
               bool redactedAlready = false);
    // Waits for every file's write, hash and packed zip entry and fills the hashes of
    // `records`' files. FALSE (failed() set) when one could not be written or made.
    BOOL finish(std::vector<collectorRecord>& records);
    // Waits for every write, hash and pack still running (before the folder is removed).
    void wait();

    const std::wstring& folder() const { return folder_; }
    const bundleRedaction& redaction() const { return redaction_; }
    bool failed() const { return !failure_.empty(); }
    const std::wstring& failure() const { return failure_; }

    struct file {
        std::wstring name;
        std::string bytes; // as written
        std::string sha256;
        zipPackedEntry packed;
        bool ready = false; // written, sha256 and packed made
        std::future<DWORD> writing;
        std::future<bool> hashing;
        std::future<bool> packing;
    };
    // In the order written; a file's address stays while the output lives.
    const std::vector<std::unique_ptr<file>>& files() const { return files_; }

private:
    std::wstring folder_;
    const bundleRedaction& redaction_;
    int zipLevel_;
    std::vector<std::unique_ptr<file>> files_;
    std::wstring failure_;
};

// One row of a table in the report: a name and its cells.
struct factRow {
    std::wstring name;
    std::vector<std::wstring> cells;
    bool marked = false; // differs (from the defaults, between the keys)
};

struct visualStudioRow {
    std::wstring displayName, version, installFolder, debugHelpFolder, debugHelpVersion, supplier;
};

// Everything the report shows, gathered by the collectors. Its members are grouped as the
// report's sections, not by size: there is one of it per run.
struct bundleFacts { // NOLINT(clang-analyzer-optin.performance.Padding)
    std::wstring programVersion;
    std::wstring timeUtc; // ISO 8601
    bool redacted = true;

    bool productKeyOpened = false;
    std::wstring productKeyError;

    UINT boxStates[kHookOptionBoxCount] = {};
    std::wstring hookLogPath;
    bool hookLogPresent = false;
    unsigned long long hookLogBytes = 0;
    std::wstring hookLogWritten; // UTC, ISO 8601
    std::wstring hookLogError;
    std::vector<std::wstring> hookLogLastLines;

    bool settingsLoaded = false;
    std::vector<factRow> settingsItems; // name, type, value, default; marked: differs

    std::wstring keyTitles[3];
    std::wstring keyPaths[3];
    std::wstring keyStates[3];      // "present", "absent", or the failure
    std::vector<factRow> keyValues; // value name; one cell per key; marked: not the same in all
    // Each target's values as the .reg collectors read them, by name in lower case ->
    // (the name as written, the value's text); finishKeyValues makes keyValues of them.
    std::map<std::wstring, std::pair<std::wstring, std::wstring>> keyValueTexts[3];

    std::vector<factRow> windowsVersion; // record field, reported, actual
    std::vector<factRow> windowsTests;   // test, answer

    bool toolsSearched = false;
    std::vector<visualStudioRow> installations;
    std::wstring chosenDebugHelpFolder, chosenDebugHelpDescription;

    std::wstring archivePath;
    bool archivePresent = false;
    unsigned long long archiveBytes = 0;
    std::wstring archiveLoad;             // "loads" or why it does not
    std::vector<factRow> archiveSections; // section, version
};

struct collectOptions {
    bool redact = true;
    unsigned long long logBytes = 16ULL * 1024 * 1024;
    bool searchDevelopmentTools = true;
    std::wstring archiveFilePath; // empty: the settings archive file's own path
};

// The collectors, in the order they run. Each fills its record and its part of `facts`;
// `redaction` gets the secrets that the settings add (host name, address).
void collectProductKey(bundleFacts& facts, collectorRecord& record);
void collectHookOptions(bundleFacts& facts, collectorRecord& record);
void collectHookLog(const collectOptions& options, bundleFacts& facts, bundleOutput& output, collectorRecord& record);
void collectSettings(bundleFacts& facts, collectorRecord& record, bundleRedaction& redaction);
// target 0 the current user, 1 the default user profile, 2 the LocalService account.
void collectProductKeyFile(int target, bundleFacts& facts, bundleOutput& output, collectorRecord& record);
void finishKeyValues(bundleFacts& facts);
void collectWindowsVersion(bundleFacts& facts, collectorRecord& record);
void collectDevelopmentTools(const collectOptions& options, bundleFacts& facts, collectorRecord& record);
void collectSettingsArchive(const collectOptions& options, bundleFacts& facts, bundleOutput& output,
                            collectorRecord& record);

// The registry path of each target's product key; FALSE when it cannot be named (the
// LocalService account's identifier is unknown).
BOOL productKeyPathOf(int target, std::wstring& path);

// The last `count` lines of a log's bytes (of any encoding the hook engine writes: UTF-16LE,
// UTF-8 or the ANSI code page), without their line ends. The bytes may be anything: they are
// only decoded, never trusted.
std::vector<std::wstring> lastTextLines(const std::string& bytes, size_t count);

// UTC FILETIME as "yyyy-mm-ddThh:mm:ssZ".
std::wstring isoTime(const FILETIME& utc);
