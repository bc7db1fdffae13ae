// The collect command's support bundle, built in the registry and product folder sandbox from
// known settings (non-ASCII texts, a 20 MiB hook log, a damaged settings archive, no
// LocalService key), and judged by peers we did not write: Python's zipfile and unzip -t for
// the zip and the manifest's hashes, Wine's own reg import and the console's import for the
// .reg files, headless Chromium for the report (tests/support/linuxPeers.py).
#include "appConsole/supportBundle.h"

#include "consoleTestFixture.h"
#include "environment/windowsVersion.h"
#include "platform/framework/CArchiveException.h"
#include "regFile/regFile.h"
#include "regFile/regFileTestKeys.h"
#include "settings/MemoryData.h"
#include "support/DiscoveryScratch.h"
#include "support/LinuxPeers.h"
#include "support/ScratchFolder.h"
#include "support/TinyVolume.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The user name holds U+00F6, so its UTF-8, UTF-16 and ANSI forms differ and a search for one form
// would miss the others. The same name appears in the log folder, the disk directory, the log
// lines and the default user's text.
const wchar_t kUserName[] = L"Zorbul\u00f6nax";
const wchar_t kComputerName[] = L"QUIXPLANETERA";
const wchar_t kHostName[] = L"QUIXPLANETERA.intern.example";
const wchar_t kDiskDirectory[] = L"D:\\\u00dcbertragung\\Zorbul\u00f6nax\\\u540d\u524d";
const wchar_t kDefaultUserText[] = L"Zorbul\u00f6nax war hier \u2713";
// Written as UTF-8 bytes, 43 of them; sizeof gives 44 because it counts the terminating zero,
// which writeHookLog has to allow for.
const char kLastLogLine[] = "last line: Zorbul\xc3\xb6nax on QUIXPLANETERA \xe2\x9c\x93";
const DWORD kAddress = 0x0A0B0C0D; // 10.11.12.13
// 20971520 bytes, 4 MiB more than the 16777216 the bundle keeps by default, so the log is cut in
// tests that do not set a cap.
const unsigned long long kLogBytes = 20ULL * 1024 * 1024;
const wchar_t kDefaultUserPath[] = L"HKEY_USERS\\.DEFAULT\\Software\\Tarnwell\\Velotracex64";
const wchar_t kProductSubKey[] = L"Software\\Tarnwell\\Velotracex64";

// Converts by counted length, so no terminator ends up in the result. The first call only
// measures; an empty text measures 0 and gives an empty string.
std::string utf8Of(const std::wstring& text)
{
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], size, nullptr, nullptr);
    return bytes;
}

// The reverse of utf8Of, for files the Linux peers wrote. Empty input or a failed measurement
// gives an empty text, which callers have to check before they index it.
std::wstring wideOfUtf8(const std::string& bytes)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0], size);
    return text;
}

// Splits each 16-bit unit into two bytes without adding a byte order mark. U+00F6 becomes F6 00 in
// little-endian order and 00 F6 in big-endian order.
std::string utf16Of(const std::wstring& text, bool bigEndian)
{
    std::string bytes;
    for (wchar_t c : text) {
        const char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// The -1 makes the call count the terminator, so a size of 1 is an empty text and 0 a failure;
// both give an empty string. A text must fit in 256 bytes with its terminator.
std::string ansiOf(const std::wstring& text)
{
    char buffer[256] = {};
    const int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, buffer, 256, nullptr, nullptr);
    return size > 1 ? std::string(buffer, static_cast<size_t>(size - 1)) : std::string();
}

// The text in every encoding the bundle's files use.
std::vector<std::string> encodingsOf(const std::wstring& text)
{
    return {utf8Of(text), utf16Of(text, false), utf16Of(text, true), ansiOf(text)};
}

// Starts at byte 2 to step over the FF FE mark and joins pairs, low byte first. An odd last byte
// is dropped.
std::wstring regFileText(const std::string& bytes)
{
    std::wstring text;
    // The casts to unsigned char prevent sign extension: F6 00 has to become 0x00F6, while a
    // negative char would fill the upper byte with ones.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return text;
}

// The explicit length 2 takes just the two mark bytes. Together with regFileText this lets a test
// edit a .reg file as text and write it back in the same encoding.
std::string regFileBytes(const std::wstring& text)
{
    return std::string("\xFF\xFE", 2) + utf16Of(text, false);
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, since an empty one is found at every
// position.
void replaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to)
{
    for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Lists plain files only, so a folder left behind does not show here and needs a check of its own.
// A folder that cannot be searched gives an empty list. Sorting goes by character code, which puts
// the capital V of the archive copy before the lower-case names.
std::vector<std::wstring> filesOf(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

// Sets a variable of this process for the lifetime of the object and puts the earlier value back
// in the destructor, so a test that stops at a failed assertion restores it too.
class environmentVariable {
public:
    environmentVariable(const wchar_t* name, const wchar_t* value) : name_(name)
    {
        wchar_t buffer[1024];
        const DWORD length = GetEnvironmentVariableW(name, buffer, 1024);
        // A return of 1024 or more is the size the call would need, not a length it stored, so the
        // buffer is used only below that.
        had_ = length > 0 && length < 1024;
        if (had_)
            old_.assign(buffer, length);
        SetEnvironmentVariableW(name, value);
    }
    // A null value removes the variable, which restores the state of one that was not set before.
    ~environmentVariable() { SetEnvironmentVariableW(name_.c_str(), had_ ? old_.c_str() : nullptr); }

private:
    std::wstring name_, old_;
    bool had_ = false;
};

// Shared ground for the bundle tests: each test writes the sources it wants, runs the collection
// through collect() or the command line, and then reads the files in the output folder. Sources a
// test does not write stay absent, which some tests rely on. The environment variables are
// members, so they are in place before SetUp runs and until the fixture is destroyed.
class supportBundle : public vxtest::ConsoleTestFixture {
protected:
    // The base SetUp runs first. The log folder carries the user name, so the log's path is itself
    // something to redact, and the file name has a space in it. The archive only gets its path
    // here; no file is created until a test writes one.
    void SetUp() override
    {
        ConsoleTestFixture::SetUp();
        logFolder_ = scratch_.windowsFile(kUserName);
        ASSERT_TRUE(CreateDirectoryW(logFolder_.c_str(), nullptr));
        logPath_ = logFolder_ + L"\\hook log.txt";
        archivePath_ = scratch_.windowsFile(L"settings.vxs_x64");
    }

    // The known settings: the whole settings model with non-ASCII texts and a host and address,
    // two hook options on and the hook log file; a default user profile key; no LocalService key.
    void writeKnownSettings()
    {
        {
            MemoryData settings(0);
            settings.hostName = kHostName;
            settings.ipAddress = kAddress;
            settings.diskDirectory = kDiskDirectory;
            ASSERT_TRUE(settings.saveToRegistry(SettingData::saveToCurrentUser, L"Software", L"Tarnwell",
                                                L"Velotracex64", L".DEFAULT", nullptr));
        }
        // These values go in through the console's own commands, in the sandbox that the
        // collectors read later.
        ASSERT_EQ(0, run({L"set", L"fhiDebugDoDisassembly=on", L"phiTrackFunctionHooking=on"}));
        ASSERT_EQ(0, run({L"log-file", logPath_}));
        uniqueKey key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_USERS, L".DEFAULT\\Software\\Tarnwell\\Velotracex64", 0, nullptr,
                                                 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr));
        const std::wstring text = kDefaultUserText;
        // REG_SZ data is stored with its terminator, hence the + 1: 21 characters make (21 + 1) *
        // 2 = 44 bytes.
        ASSERT_EQ(ERROR_SUCCESS,
                  RegSetValueExW(key.get(), L"lastUser", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))));
        // The same option is on for the current user, so the two keys hold different values and a
        // mix-up of the targets would show in the snapshots.
        const DWORD off = 0;
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.get(), L"phiTrackFunctionHooking", 0, REG_DWORD,
                                                reinterpret_cast<const BYTE*>(&off), sizeof off));
    }

    // 20 MiB of lines naming the user and the computer, ending with a known line.
    void writeHookLog()
    {
        // One line is 78 bytes, the non-ASCII letter taking two of them. User and computer stand
        // on both sides of an @, which the redaction test looks for again between the
        // placeholders.
        std::string line = "0000000 hook: Zorbul\xc3\xb6nax@QUIXPLANETERA patched a function at 0x7ff612340000\r\n";
        std::string log;
        log.reserve(kLogBytes);
        // Stops while there is still room for the closing line and its line break. Since sizeof
        // counts a terminator that is not written, at least two bytes remain to be filled and the
        // subtraction below cannot wrap.
        while (log.size() + line.size() + sizeof kLastLogLine + 2 < kLogBytes)
            log += line;
        // Dots bring the log to the exact size. 268865 lines of 78 bytes make 20971470, and
        // 20971520 - 20971470 - 43 - 2 leaves 5 dots. They stand directly before the closing text,
        // on the same line.
        log.append(kLogBytes - log.size() - (sizeof kLastLogLine - 1) - 2, '.');
        log += kLastLogLine;
        log += "\r\n";
        ASSERT_EQ(kLogBytes, log.size());
        ASSERT_TRUE(vxtest::writeFileBytes(logPath_, log));
        // Kept so that a test can compare the copied tail with what was written, without reading
        // the 20 MiB again.
        log_ = log;
    }

    // A settings archive cut in the middle of its second section.
    void writeDamagedArchive()
    {
        MemoryData settings(0);
        settings.hostName = kHostName;
        ASSERT_TRUE(settings.saveToArchiveFileAt(archivePath_.c_str()));
        std::string bytes = vxtest::readFileBytes(archivePath_);
        // More than 200 bytes before the cut leaves at least 100 after it. The half has to keep
        // the first section, whose version the report test expects to see.
        ASSERT_GT(bytes.size(), 200u);
        bytes.resize(bytes.size() / 2);
        ASSERT_TRUE(vxtest::writeFileBytes(archivePath_, bytes));
    }

    // A failed ASSERT ends only the helper it stands in, so the later helpers still run and the
    // test goes on with the failure recorded.
    void writeEverything()
    {
        writeKnownSettings();
        writeHookLog();
        writeDamagedArchive();
    }

    // Calls the collection directly instead of going through run(), because the archive path is
    // set in the request here. The outputs are replaced first, so afterwards they hold the text of
    // this collection alone. Options not set here keep their defaults, the log cap among them.
    int collect(bool redact, const std::wstring& folder)
    {
        supportBundleRequest request;
        request.output = folder;
        request.options.redact = redact;
        request.options.archiveFilePath = archivePath_;
        out_ = textOutput();
        err_ = textOutput();
        return collectSupportBundle(request, out_, err_);
    }

    std::string file(const std::wstring& folder, const wchar_t* name) const
    {
        return vxtest::readFileBytes(folder + L"\\" + name);
    }

    // Names the same folder in both worlds: windowsFile for calls in this process, unixFile for
    // the peers that run on the Linux side.
    vxtest::PeerScratchFolder scratch_{"supportBundle"};
    // The Visual Studio discovery looks at scratch folders only, never at the prefix's.
    vxtest::DiscoveryScratch discovery_;
    // These match the names written into the log, the host name and the paths, so the texts to be
    // redacted belong to the user and computer this process reports.
    environmentVariable user_{L"USERNAME", kUserName};
    environmentVariable computer_{L"COMPUTERNAME", kComputerName};
    std::wstring logFolder_, logPath_, archivePath_;
    std::string log_;
};

// An empty part is found in any text. A form that failed to convert would therefore make the
// redaction test fail, not pass unnoticed.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Runs without redaction so that copied files can be compared byte for byte with their sources.
TEST_F(supportBundle, listsEachCollectorWithItsStatusAndCapsTheHookLog)
{
    writeEverything();
    const std::wstring folder = scratch_.windowsFile(L"bundle");
    ASSERT_EQ(exitDone, collect(false, folder)) << vxtest::narrowText(err_.text());
    EXPECT_TRUE(vxtest::fileExists(folder + L".zip"));

    const std::vector<std::wstring> expected = {
        L"Velotracex64.vxs_x64",         L"hook-log.txt", L"manifest.json", L"product-key-current-user.reg",
        L"product-key-default-user.reg", L"report.html"};
    // The whole list is compared, so a surplus file fails as well as a missing one. The absent
    // LocalService key has no .reg file.
    EXPECT_EQ(expected, filesOf(folder));

    const std::string manifest = file(folder, L"manifest.json");
    struct statusRow {
        const char* name;
        const char* status;
    };
    const statusRow rows[] = {
        {"productKey", "collected"},      {"settings", "collected"},
        {"hookOptions", "collected"},     {"hookLog", "collected"},
        {"regCurrentUser", "collected"},  {"regDefaultUser", "collected"},
        {"regLocalService", "absent"}, // no key in the sandbox
        {"windowsVersion", "collected"},  {"developmentTools", "collected"},
        {"settingsArchive", "collected"}, // the copy; its note says it does not load
        {"report", "collected"},
    };
    // The name and its status are searched as one piece of JSON, so a status that belongs to
    // another collector cannot satisfy the row.
    for (const statusRow& row : rows)
        EXPECT_TRUE(
            contains(manifest, std::string("{\"name\": \"") + row.name + "\", \"status\": \"" + row.status + "\""))
            << row.name << " " << row.status << "\n"
            << manifest;
    EXPECT_TRUE(contains(manifest, "\"version\": \"1.0.0.1\""));
    EXPECT_TRUE(contains(manifest, "\"redacted\": false"));
    EXPECT_TRUE(contains(manifest, "\"truncated\": true, \"originalBytes\": 20971520")) << manifest;
    EXPECT_TRUE(contains(manifest, "the last 16777216 bytes of 20971520")) << manifest;
    EXPECT_TRUE(contains(manifest, "does not load")) << manifest;
    // The time is UTC in ISO 8601.
    const size_t time = manifest.find("\"time\": \"");
    ASSERT_NE(std::string::npos, time);
    // The offset 9 is the length of the searched text up to and including the opening quote.
    // Twenty characters hold a time such as 2001-02-03T04:05:06Z, with T at index 10 and Z at
    // index 19.
    const std::string stamp = manifest.substr(time + 9, 20);
    EXPECT_EQ('T', stamp[10]);
    EXPECT_EQ('Z', stamp[19]);

    // The cap: the log's last 16 MiB, byte for byte.
    EXPECT_TRUE(file(folder, L"hook-log.txt") == log_.substr(log_.size() - 16 * 1024 * 1024));
    // The damaged archive is copied as it is. Comparing inside EXPECT_TRUE keeps a failure from
    // printing the binary contents.
    EXPECT_TRUE(file(folder, L"Velotracex64.vxs_x64") == vxtest::readFileBytes(archivePath_));

    // One progress line per collector, each with its time.
    for (size_t i = 0; i < kCollectorCount; ++i)
        EXPECT_NE(std::wstring::npos, err_.text().find(std::wstring(L"collect: ") + kCollectorNames[i] + L": "))
            << vxtest::narrowText(kCollectorNames[i]);
    // Neither the absent key nor the archive that does not load counts as a warning.
    EXPECT_EQ(std::wstring::npos, err_.text().find(L"warning:"));
}

// Hands the peer both the folder and the zip, so that it can compare the entries with the files on
// disk. Its findings become the failure message.
TEST_F(supportBundle, zipIsReadByPythonAndUnzipWithTheFolderBytesAndTheManifestHashes)
{
    writeEverything();
    ASSERT_EQ(exitDone, collect(true, scratch_.windowsFile(L"bundle"))) << vxtest::narrowText(err_.text());
    const vxtest::PeerVerdict verdict = vxtest::runLinuxPeers(
        {"zip", scratch_.unixFile("bundle"), scratch_.unixFile("bundle.zip")}, scratch_.unixFile("verdict"));
    EXPECT_TRUE(verdict.ok) << verdict.findings;
}

// A round trip: take snapshots, collect, delete the keys, import the files and compare. The
// current user's file goes through the console command, the default user's through
// regFile::importFile with its key path.
TEST_F(supportBundle, regFilesWithoutRedactionImportBackByTheConsole)
{
    writeKnownSettings();
    const regFileTest::treeSnapshot currentUser = regFileTest::snapshot(HKEY_CURRENT_USER, kProductSubKey);
    const regFileTest::treeSnapshot defaultUser =
        regFileTest::snapshot(HKEY_USERS, L".DEFAULT\\Software\\Tarnwell\\Velotracex64");
    // Two empty snapshots would be equal, so the comparison below means something only if there
    // was content at the start.
    ASSERT_FALSE(currentUser.empty());
    const std::wstring folder = scratch_.windowsFile(L"bundle");
    ASSERT_EQ(exitDone, collect(false, folder));

    regFileTest::deleteTree(HKEY_CURRENT_USER, kProductSubKey);
    // Without this check a deletion that did nothing would let an import that did nothing pass.
    ASSERT_TRUE(regFileTest::snapshot(HKEY_CURRENT_USER, kProductSubKey).empty());
    EXPECT_EQ(0, run({L"import", folder + L"\\product-key-current-user.reg"})) << vxtest::narrowText(err_.text());
    EXPECT_EQ(regFileTest::describe(currentUser),
              regFileTest::describe(regFileTest::snapshot(HKEY_CURRENT_USER, kProductSubKey)));

    regFileTest::deleteTree(HKEY_USERS, L".DEFAULT\\Software\\Tarnwell\\Velotracex64");
    regFileReport report;
    EXPECT_TRUE(regFile::importFile(kDefaultUserPath, (folder + L"\\product-key-default-user.reg").c_str(), report))
        << vxtest::narrowText(report.message);
    EXPECT_EQ(regFileTest::describe(defaultUser),
              regFileTest::describe(regFileTest::snapshot(HKEY_USERS, L".DEFAULT\\Software\\Tarnwell\\Velotracex64")));
}

// Wine's reg.exe runs in a process of its own, which does not see the sandbox's redirection:
// the files' keys are renamed to the sandbox's own keys below the real HKEY_CURRENT_USER
// (the sandbox's HKEY_CURRENT_USER\WineImport\... in this process).
TEST_F(supportBundle, regFilesWithoutRedactionImportBackByWinesRegImport)
{
    writeKnownSettings();
    const std::wstring folder = scratch_.windowsFile(L"bundle");
    ASSERT_EQ(exitDone, collect(false, folder));
    // keyPath is the name the file uses, root and subKey say where the original is in this
    // process, and importedTo is where the renamed copy is to arrive.
    struct fileRow {
        const wchar_t* file;
        const wchar_t* keyPath;
        HKEY root;
        const wchar_t* subKey;
        const wchar_t* importedTo;
    };
    const fileRow rows[] = {
        {L"product-key-current-user.reg", L"HKEY_CURRENT_USER\\Software\\Tarnwell\\Velotracex64", HKEY_CURRENT_USER,
         kProductSubKey, L"WineImport\\CurrentUser"},
        {L"product-key-default-user.reg", kDefaultUserPath, HKEY_USERS, L".DEFAULT\\Software\\Tarnwell\\Velotracex64",
         L"WineImport\\DefaultUser"},
    };
    for (const fileRow& row : rows) {
        std::wstring text = regFileText(file(folder, row.file));
        // The opening bracket limits the change to key lines, so a value that mentions the path
        // stays as it is. The closing bracket is left out of the search, so lines for subkeys are
        // renamed too and keep the rest of their path.
        replaceAll(text, std::wstring(L"[") + row.keyPath,
                   L"[HKEY_CURRENT_USER\\" + scratchPath() + L"\\HKCU\\" + row.importedTo);
        const std::wstring renamed = scratch_.windowsFile(std::wstring(L"renamed-") + row.file);
        ASSERT_TRUE(vxtest::writeFileBytes(renamed, regFileBytes(text)));
        ASSERT_EQ(0, regFileTest::runRegTool(L"import \"" + renamed + L"\"")) << vxtest::narrowText(row.file);
        // The original key is still in place here, so the import is compared with it directly and
        // not with an earlier snapshot.
        EXPECT_EQ(regFileTest::describe(regFileTest::snapshot(row.root, row.subKey)),
                  regFileTest::describe(regFileTest::snapshot(HKEY_CURRENT_USER, row.importedTo)))
            << vxtest::narrowText(row.file);
    }
}

TEST_F(supportBundle, reportShowsEverySectionInChromiumWithoutScriptOrOutsideResource)
{
    writeEverything();
    // Registers an installation in the scratch discovery folder before collecting. The report then
    // has one to list, and the returned path is expected as the chosen library.
    const std::wstring ide = vxtest::addRegisteredInstallation(discovery_.folder(), L"16.0", L"debugHelp16");
    const std::wstring folder = scratch_.windowsFile(L"bundle");
    ASSERT_EQ(exitDone, collect(false, folder));
    const std::string html = file(folder, L"report.html");
    ASSERT_GE(html.size(), 2u);
    EXPECT_EQ(std::string("\xFF\xFE", 2), html.substr(0, 2)); // UTF-16LE with its mark

    // The picture goes to the build folder, outside the scratch folder that holds the other peer
    // files.
    const std::string screenshot = std::string(VX_BUILD_DIR) + "/screenshots/report.png";
    const vxtest::PeerVerdict verdict = vxtest::runLinuxPeers(
        {"chromium", scratch_.unixFile("bundle/report.html"), scratch_.unixFile("dom.html"), screenshot},
        scratch_.unixFile("verdict"));
    ASSERT_TRUE(verdict.ok) << verdict.findings;
    const std::wstring dom = wideOfUtf8(vxtest::readFileBytes(scratch_.windowsFile(L"dom.html")));
    // Also guards the lower-casing below, which takes the address of the first character.
    ASSERT_FALSE(dom.empty());
    // Tags and attributes may be written in either case, so the forbidden pieces are searched in a
    // lower-cased copy. The expected texts further down are searched in the original, where case
    // matters.
    std::wstring lower = dom;
    CharLowerBuffW(&lower[0], static_cast<DWORD>(lower.size()));
    for (const wchar_t* outside : {L"<script", L" src=", L"href=", L"url(", L"@import", L"<link", L"<iframe",
                                   L"<object", L"<embed", L"<img", L"onload=", L"=\"http", L"='http"})
        EXPECT_EQ(std::wstring::npos, lower.find(outside)) << vxtest::narrowText(outside);

    // Asked in this process, so the expected text fits whatever Windows version the test runs on.
    const std::wstring windowsVersionText = windowsVersion::getVersionText(FALSE).GetString();
    // These pieces are looked up in the page as the browser wrote it out after parsing, not in the
    // report's own bytes. A text that was escaped wrongly would appear there changed or cut.
    const std::wstring expected[] = {
        // each section
        L"id=\"program\"",
        L"id=\"collectors\"",
        L"id=\"hookOptions\"",
        L"id=\"hookLog\"",
        L"id=\"settings\"",
        L"id=\"productKeys\"",
        L"id=\"windowsVersion\"",
        L"id=\"developmentTools\"",
        L"id=\"settingsArchive\"",
        // the program and its key
        L"vxFunctionHookControllerCli 1.0.0.1",
        L"Velotracex64: opened",
        // the hook options: a row of the table with its state
        L"Disassemble code for each potential line</td><td>fhiDebugDoDisassembly</td>",
        L"<strong>&nbsp;</strong></div></dd></dl></td><td>on</td>",
        // the hook log file and its last line, escaped and whole
        logPath_,
        L"20971520 bytes",
        wideOfUtf8(kLastLogLine),
        // the settings model, marked where it differs from the defaults
        L"<td align=\"left\">diskDirectory</td><td align=\"left\">sstring</td><td align=\"left\">" +
            std::wstring(kDiskDirectory),
        L"class=\"marked\"",
        // the three targets side by side
        L"LocalService account",
        L"absent",
        kDefaultUserText,
        L"<td align=\"left\">hostName</td><td align=\"left\">" + std::wstring(kHostName),
        L"<td align=\"left\">ipAddress</td><td align=\"left\">0x0a0b0c0d (168496141)</td>",
        // the Windows version and a test's answer
        windowsVersionText,
        L"isVersion60OrLater",
        // the installation found and the debug help library chosen, with its version
        L"Visual Studio 16.0 (2019)",
        vxtest::kVersion16,
        L"Debug help library chosen: " + ide,
        // the archive: present, damaged, its first section's version
        L"does not load",
        L"<td align=\"left\">SettingData</td><td align=\"left\">32</td>",
    };
    for (const std::wstring& text : expected)
        EXPECT_NE(std::wstring::npos, dom.find(text)) << vxtest::narrowText(text);
}

// Every file of the default bundle, and the zip itself, without the user's and the computer's
// names in any encoding; with --no-redact they are there.
TEST_F(supportBundle, redactionLeavesNoUserOrComputerNameInAnyFile)
{
    writeEverything();
    const std::wstring folder = scratch_.windowsFile(L"bundle");
    ASSERT_EQ(exitDone, collect(true, folder));
    std::vector<std::wstring> files = filesOf(folder);
    // The loops below prove something only for files that exist; a collector that wrote nothing
    // would otherwise pass as redacted.
    ASSERT_EQ(6u, files.size());
    std::vector<std::pair<std::wstring, std::string>> contents;
    for (const std::wstring& name : files)
        contents.emplace_back(name, file(folder, name.c_str()));
    contents.emplace_back(L"the zip", vxtest::readFileBytes(folder + L".zip"));
    // Six secrets in four encodings give 24 forms, each searched in the six files and the zip's
    // raw bytes: 168 checks. The address is listed in its three spellings because a replacement
    // that knows one would leave the others.
    for (const wchar_t* secret : {kUserName, kComputerName, kHostName, L"10.11.12.13", L"0a0b0c0d", L"168496141"})
        for (const std::string& form : encodingsOf(secret))
            for (const auto& content : contents)
                EXPECT_FALSE(contains(content.second, form))
                    << vxtest::narrowText(content.first) << " holds " << vxtest::narrowText(secret);

    EXPECT_TRUE(contains(file(folder, L"hook-log.txt"), "%USERNAME%@%COMPUTERNAME%"));
    const std::wstring reg = regFileText(file(folder, L"product-key-current-user.reg"));
    EXPECT_NE(std::wstring::npos, reg.find(L"for reading, not for import"));
    // The placeholders keep the shape of the line but not its type: dword:<address> is no valid
    // number, which fits the file's notice that it is not for import.
    EXPECT_NE(std::wstring::npos, reg.find(L"\"hostName\"=\"<host>\""));
    EXPECT_NE(std::wstring::npos, reg.find(L"\"ipAddress\"=dword:<address>"));
    EXPECT_TRUE(contains(file(folder, L"report.html"), utf16Of(L"&percnt;USERNAME&percnt;", false))); // escaped
    EXPECT_TRUE(contains(file(folder, L"manifest.json"), "\"redacted\": true"));

    // The counterpart with redaction off: the same kind of search does find the names, so their
    // absence above is due to redaction and not to a search that cannot match.
    const std::wstring plain = scratch_.windowsFile(L"plain");
    ASSERT_EQ(exitDone, collect(false, plain));
    EXPECT_TRUE(contains(file(plain, L"hook-log.txt"), utf8Of(kUserName)));
    EXPECT_TRUE(contains(file(plain, L"report.html"), utf16Of(kUserName, false)));
    EXPECT_TRUE(contains(file(plain, L"report.html"), utf16Of(kHostName, false)));
    EXPECT_TRUE(contains(file(plain, L"product-key-current-user.reg"), utf16Of(kHostName, false)));
    EXPECT_EQ(std::wstring::npos, regFileText(file(plain, L"product-key-current-user.reg")).find(L"not for import"));
}

// The redacted copy of a whole archive still loads, with the placeholders in its texts.
TEST_F(supportBundle, redactedArchiveCopyStillLoads)
{
    // Uses a complete archive instead of the cut one, because the copy has to load again to be
    // compared.
    writeKnownSettings();
    {
        MemoryData settings(0);
        settings.hostName = kHostName;
        settings.diskDirectory = kDiskDirectory;
        ASSERT_TRUE(settings.saveToArchiveFileAt(archivePath_.c_str()));
    }
    const std::wstring folder = scratch_.windowsFile(L"bundle");
    ASSERT_EQ(exitDone, collect(true, folder));
    EXPECT_TRUE(contains(file(folder, L"manifest.json"), "written anew"));
    EXPECT_TRUE(contains(file(folder, L"manifest.json"), "{\"name\": \"settingsArchive\", \"status\": \"collected\", "
                                                         "\"note\": \"redacted"));
    // Loading can fail in two ways, by returning false or by throwing; the catch turns the
    // exception into a test failure that shows its cause.
    MemoryData copy(0);
    try {
        ASSERT_TRUE(copy.loadFromArchiveFileAt((folder + L"\\Velotracex64.vxs_x64").c_str()));
    } catch (const CArchiveException& e) {
        FAIL() << "the redacted copy does not load, cause " << e.m_cause;
    }
    EXPECT_EQ(std::wstring(L"<host>"), copy.hostName.c_str());
    // Only the folder named after the user is replaced; the non-ASCII parts before and after it
    // come through unchanged.
    EXPECT_EQ(std::wstring(L"D:\\\u00dcbertragung\\%USERNAME%\\\u540d\u524d"), copy.diskDirectory.c_str());
}

TEST_F(supportBundle, outputThatCannotBeWrittenGivesAnErrorAndLeavesNothing)
{
    writeKnownSettings();
    ASSERT_TRUE(vxtest::writeFileBytes(scratch_.windowsFile(L"a file"), "x"));
    ASSERT_TRUE(CreateDirectoryW(scratch_.windowsFile(L"taken").c_str(), nullptr));
    ASSERT_TRUE(vxtest::writeFileBytes(scratch_.windowsFile(L"zipped.zip"), "PK"));
    const std::wstring rows[] = {
        scratch_.windowsFile(L"missing\\bundle"), // its parent does not exist
        scratch_.windowsFile(L"a file\\bundle"),  // its parent is a file
        scratch_.windowsFile(L"taken"),           // the folder exists already
        scratch_.windowsFile(L"zipped"),          // its zip exists already
        scratch_.windowsFile(L"bad<name>"),       // a name the file system refuses
    };
    // Taken after the obstacles are set up, so the prepared file and zip belong to the expected
    // state. Equality after each run shows that nothing was added and that the existing zip was
    // not removed.
    const std::vector<std::wstring> before = filesOf(scratch_.windowsPath());
    for (const std::wstring& output : rows) {
        EXPECT_EQ(exitBundleNotWritten, run({L"collect", L"--output", output})) << vxtest::narrowText(output);
        EXPECT_NE(std::wstring::npos, err_.text().find(L"error: the support bundle could not be written"));
        EXPECT_EQ(before, filesOf(scratch_.windowsPath()));
        // For this row the zip is the obstacle itself and has to remain; for the others no zip may
        // have appeared.
        if (output != scratch_.windowsFile(L"zipped")) {
            EXPECT_FALSE(vxtest::fileExists(output + L".zip"));
        }
        // no temporary folder is left either
        WIN32_FIND_DATAW found{};
        // filesOf skips folders, so a temporary folder needs this search of its own. An invalid
        // handle is the wanted result: nothing matched.
        HANDLE search = FindFirstFileW(scratch_.windowsFile(L".*partial*").c_str(), &found);
        EXPECT_EQ(INVALID_HANDLE_VALUE, search);
        if (search != INVALID_HANDLE_VALUE)
            FindClose(search);
    }
    // The missing parent folder must not be created on the way to the error.
    EXPECT_FALSE(vxtest::folderExists(scratch_.windowsFile(L"missing")));
}

// A hook log that another program holds without sharing cannot be read: the collector fails
// with the system's text, a warning says so, and the bundle is written all the same.
TEST_F(supportBundle, failingCollectorIsListedAndTheBundleIsWritten)
{
    writeKnownSettings();
    ASSERT_TRUE(vxtest::writeFileBytes(logPath_, "locked\r\n"));
    // Share mode 0 makes any further open of the log fail with a sharing violation. The handle has
    // to stay open across the run below, which its scope ensures.
    uniqueKernelHandle lock(
        CreateFileW(logPath_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock.valid());
    const std::wstring folder = scratch_.windowsFile(L"bundle");
    ASSERT_EQ(exitDone, run({L"collect", L"--output", folder}));
    const std::string manifest = file(folder, L"manifest.json");
    // The expected text is asked from the system, so the test does not depend on its language. It
    // is converted because the manifest is searched as UTF-8 bytes.
    const std::string sharing = utf8Of(vxtest::trimmedSystemMessage(ERROR_SHARING_VIOLATION));
    EXPECT_TRUE(contains(manifest, "{\"name\": \"hookLog\", \"status\": \"failed\", \"error\": \"" + sharing))
        << manifest;
    EXPECT_NE(std::wstring::npos, err_.text().find(L"warning: hookLog failed: "));
    EXPECT_TRUE(vxtest::fileExists(folder + L"\\report.html"));
    EXPECT_TRUE(vxtest::fileExists(folder + L".zip"));
}

// A machine where the profiler never ran: no product key anywhere, no hook log, no archive.
// Every collector says what is absent, and the bundle is written.
TEST_F(supportBundle, withoutAnyProductKeyEveryCollectorSaysWhatIsAbsent)
{
    // Nothing is written before this: the test depends on SetUp leaving the product key, the log
    // and the archive absent.
    const std::wstring folder = scratch_.windowsFile(L"bundle");
    ASSERT_EQ(exitDone, collect(true, folder)) << vxtest::narrowText(err_.text());
    const std::string manifest = file(folder, L"manifest.json");
    for (const char* name : {"productKey", "settings", "hookOptions", "hookLog", "regCurrentUser", "regDefaultUser",
                             "regLocalService", "settingsArchive"})
        EXPECT_TRUE(
            contains(manifest, std::string("{\"name\": \"") + name + "\", \"status\": \"absent\", \"error\": \""))
            << name << "\n"
            << manifest;
    // With every source absent, only the two files the bundle makes itself remain.
    EXPECT_EQ((std::vector<std::wstring>{L"manifest.json", L"report.html"}), filesOf(folder));
    // Collecting has to open keys without creating them; otherwise a later run would report a key
    // as present that only the collection had made.
    EXPECT_FALSE(vxtest::keyExists(HKEY_CURRENT_USER, kProductSubKey)); // reading created nothing
    EXPECT_EQ(std::wstring::npos, err_.text().find(L"warning:"));
}

// The default folder is vx-support-<yyyymmdd-hhmmss> in the current folder, with its zip.
TEST_F(supportBundle, defaultFolderIsNamedByTheTimeInTheCurrentFolder)
{
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(scratch_.windowsPath().c_str()));
    const int code = run({L"collect"});
    // The current folder belongs to the whole process, so it is put back before the assertion that
    // may end the test.
    SetCurrentDirectoryW(previous);
    ASSERT_EQ(exitDone, code) << vxtest::narrowText(err_.text());
    std::vector<std::wstring> zips;
    WIN32_FIND_DATAW found{};
    // The pattern matches both the folder and its zip. After sorting the folder comes first,
    // because its name is the beginning of the other.
    HANDLE search = FindFirstFileW(scratch_.windowsFile(L"vx-support-*").c_str(), &found);
    ASSERT_NE(INVALID_HANDLE_VALUE, search);
    do
        zips.push_back(found.cFileName);
    while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(zips.begin(), zips.end());
    ASSERT_EQ(2u, zips.size());
    // 11 characters for the prefix, 8 for the date, a hyphen and 6 for the time make 26. The
    // hyphen between date and time is therefore at index 11 + 8 = 19.
    EXPECT_EQ(26u, zips[0].size()); // vx-support-yyyymmdd-hhmmss
    EXPECT_EQ(zips[0] + L".zip", zips[1]);
    EXPECT_EQ(L'-', zips[0][19]);
}

TEST_F(supportBundle, argumentsAreCheckedBeforeAnythingIsWritten)
{
    struct argumentRow {
        std::vector<std::wstring> arguments;
        int exitCode;
    };
    // The number row is one above 2147483647, the largest signed 32-bit value, so it tests the
    // upper bound exactly.
    const argumentRow rows[] = {
        {{L"collect", L"--help"}, exitDone},
        {{L"help", L"collect"}, exitDone},
        {{L"collect", L"--log-bytes"}, exitBadArguments},                // no value
        {{L"collect", L"--log-bytes", L"ten"}, exitBadArguments},        // not a number
        {{L"collect", L"--log-bytes", L"-1"}, exitBadArguments},         // negative
        {{L"collect", L"--log-bytes", L"2147483648"}, exitBadArguments}, // above the largest
        {{L"collect", L"--output"}, exitBadArguments},                   // no folder
        {{L"collect", L"--output", L""}, exitBadArguments},              // an empty folder name
        {{L"collect", L"--shiny"}, exitBadArguments},                    // no such option
        {{L"collect", L"folder"}, exitBadArguments},                     // no operands
    };
    // A bundle made by mistake would go to the current folder, so that is moved to the empty
    // scratch folder, where its zip would show in the listing after the row.
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    SetCurrentDirectoryW(scratch_.windowsPath().c_str());
    for (const argumentRow& row : rows) {
        EXPECT_EQ(row.exitCode, run(row.arguments)) << vxtest::narrowText(row.arguments.back());
        EXPECT_TRUE(filesOf(scratch_.windowsPath()).empty());
    }
    SetCurrentDirectoryW(previous);
    run({L"collect", L"--help"});
    EXPECT_NE(std::wstring::npos, out_.text().find(L"--no-redact"));
    run({L"--help"});
    EXPECT_NE(std::wstring::npos, out_.text().find(L"collect [--output FOLDER] [--no-redact] [--log-bytes N]"));
}

// Ten bytes with a cap of 4 leave the last four, 6789, while the manifest still gives the original
// size of 10.
TEST_F(supportBundle, logBytesSetsTheCap)
{
    writeKnownSettings();
    ASSERT_TRUE(vxtest::writeFileBytes(logPath_, "0123456789"));
    const std::wstring folder = scratch_.windowsFile(L"bundle");
    // a trailing separator names the same folder
    ASSERT_EQ(exitDone, run({L"collect", L"--no-redact", L"--log-bytes", L"4", L"--output", folder + L"\\"}));
    // With the trailing separator kept, the zip would be named inside the folder instead of beside
    // it.
    EXPECT_TRUE(vxtest::fileExists(folder + L".zip"));
    EXPECT_EQ("6789", file(folder, L"hook-log.txt"));
    EXPECT_TRUE(contains(file(folder, L"manifest.json"), "\"truncated\": true, \"originalBytes\": 10"));
}

} // namespace

namespace {

// The 64 KiB volume (scripts/test.sh mounts it when run as root) cannot hold the 20 MiB hook log:
// collect ends with 5 and leaves nothing there, neither the folder nor its temporary one.
class supportBundleTinyVolume : public supportBundle {};

TEST_F(supportBundleTinyVolume, aFullDiskLeavesNothingBehind)
{
    const std::wstring volume = vxtest::tinyVolumeFolder();
    if (volume.empty())
        GTEST_SKIP() << "no tiny volume is mounted (scripts/test.sh mounts it when run as root)";
    writeEverything();
    // The volume is shared between runs, unlike the scratch folder, so the process id keeps this
    // name apart from those of others.
    const std::wstring name = L"bundle-" + std::to_wstring(GetCurrentProcessId());
    EXPECT_EQ(exitBundleNotWritten, collect(false, volume + L"\\" + name));
    EXPECT_NE(std::wstring::npos, err_.text().find(L"error: the support bundle could not be written"));
    WIN32_FIND_DATAW found{};
    // The stars on both sides also match the zip and a temporary folder whose name contains the
    // bundle's name.
    HANDLE search = FindFirstFileW((volume + L"\\*" + name + L"*").c_str(), &found);
    // found starts zeroed, so the message can be built even when the search matched nothing.
    EXPECT_EQ(INVALID_HANDLE_VALUE, search) << vxtest::narrowText(found.cFileName);
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
}

} // namespace
