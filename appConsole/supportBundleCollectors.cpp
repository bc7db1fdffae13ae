/*
 * Gathers the facts and files of a support bundle, one collect function for each collector that
 * build runs. Each takes an empty collectorRecord, sets a status and error when its source is
 * missing or unreadable, and adds what it learns to the shared bundleFacts. Files go through
 * bundleOutput, which redacts them, then writes, hashes and packs them, large ones on threads;
 * finish() must be called before their hashes or late failures can be seen. Some collectors depend
 * on earlier ones: the log needs the path from the hook options, finishKeyValues needs the texts
 * of the three product keys, and files need the secrets that collectSettings registers.
 */
#include "appConsole/supportBundleCollectors.h"

#include "appConsole/bundleFiles.h"
#include "environment/debugHelpChoice.h"
#include "environment/visualStudioInfo.h"
#include "environment/windowsVersion.h"
#include "location/productFolders.h"
#include "location/productRegistryKey.h"
#include "optionBoxes/hookOptionsRoad.h"
#include "platform/framework/CArchive.h"
#include "platform/framework/CFile.h"
#include "platform/serviceHelper/accountHelper.h"
#include "platform/support/sha256.h"
#include "platform/support/uniqueHandle.h"
#include "platform/support/wideText.h"
#include "regFile/regFile.h"
#include "regFile/regFileReader.h"
#include "regFile/regFileWriter.h"
#include "settings/MemoryData.h"
#include "storage/loadSaveDataType.h"
#include "storage/readWriteSettingsToRegistry.h"

#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <system_error>

namespace {

const wchar_t kProductSubKey[] = L"Software\\Tarnwell\\Velotracex64";
const size_t kLastLogLines = 40;

// The width is fixed at "0x" and eight digits. collectSettings relies on it when it cuts off the
// first two characters to get the form a .reg file uses.
std::wstring hex32(unsigned long value)
{
    wchar_t text[16];
    swprintf(text, 16, L"0x%08lx", value);
    return text;
}

// The high byte comes first: 0x0a0b0c0d gives 10.11.12.13.
std::wstring dottedAddress(DWORD address)
{
    wchar_t text[32];
    swprintf(text, 32, L"%lu.%lu.%lu.%lu", (address >> 24) & 0xFF, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
             address & 0xFF);
    return text;
}

// Each byte becomes the character of the same code. Going through unsigned char keeps bytes from
// 0x80 up from being sign-extended to 0xFFxx; null gives empty text.
std::wstring wideOf(const char* text)
{
    std::wstring result;
    for (; text && *text; ++text)
        result += static_cast<wchar_t>(static_cast<unsigned char>(*text));
    return result;
}

// ---- the settings model as its typed item description, each value in full (the item text
// keeps only 8-bit characters; the report loses none)

void describeItem(const loadSaveDataType& item, std::vector<factRow>& rows)
{
    // Appends the rows for one item, with the type and the value as cells. A scalar gives one row,
    // while a list or map gives a row with its count and then rows named after the item with "-0",
    // "-1" and so on.
    const std::wstring name = wideOf(item.name);
    auto row = [&](const std::wstring& rowName, const wchar_t* type, const std::wstring& value) {
        factRow entry;
        entry.name = rowName;
        entry.cells = {type, value};
        rows.push_back(entry);
    };
    // Without an address there is no value to read, so the row carries the name alone.
    if (!item.address) {
        row(name, L"", L"");
        return;
    }
    wchar_t text[64];
    switch (item.typeCode) {
    case loadSaveBool:
        row(name, L"b", *static_cast<const bool*>(item.address) ? L"true" : L"false");
        break;
    case loadSaveShort:
        row(name, L"s", std::to_wstring(*static_cast<const short*>(item.address)));
        break;
    case loadSaveInt:
        row(name, L"i", std::to_wstring(*static_cast<const int*>(item.address)));
        break;
    case loadSaveDword:
        row(name, L"dw", hex32(*static_cast<const DWORD*>(item.address)));
        break;
    case loadSaveEnum:
        row(name, L"en", std::to_wstring(*static_cast<const int*>(item.address)));
        break;
    case loadSaveHandle:
        // The handle's own value is printed; nothing is read through it.
        swprintf(text, 64, L"0x%p", *static_cast<void* const*>(item.address));
        row(name, L"handle", text);
        break;
    case loadSaveFileTime: {
        const FILETIME& time = *static_cast<const FILETIME*>(item.address);
        // The high half comes first, so the two numbers read in order of weight.
        swprintf(text, 64, L"0x%08lx 0x%08lx", time.dwHighDateTime, time.dwLowDateTime);
        row(name, L"filetime", text);
        break;
    }
    case loadSaveWCharBuffer: {
        const wchar_t* buffer = static_cast<const wchar_t*>(item.address);
        // The scan stops at 259 characters even when no terminator has turned up, which bounds the
        // read.
        size_t length = 0;
        while (length < 259 && buffer[length])
            ++length;
        row(name, L"sstring", std::wstring(buffer, length));
        break;
    }
    case loadSaveStubString:
        row(name, L"sstring", static_cast<const stubString*>(item.address)->c_str());
        break;
    case loadSaveStringList: {
        const CPersistStubStringArray& list = *static_cast<const CPersistStubStringArray*>(item.address);
        row(name, L"dw", hex32(list.GetCount()));
        for (unsigned int i = 0; i < list.GetCount(); ++i) {
            const stubString* element = list.GetAt(i);
            row(name + L"-" + std::to_wstring(i), L"sstring", element ? element->c_str() : L"");
        }
        break;
    }
    case loadSaveUIntList: {
        const CStubVector<unsigned int>& list = *static_cast<const CStubVector<unsigned int>*>(item.address);
        row(name, L"dw", hex32(list.GetCount()));
        for (unsigned int i = 0; i < list.GetCount(); ++i)
            row(name + L"-" + std::to_wstring(i), L"dw", hex32(list.GetAt(i)));
        break;
    }
    case loadSaveDllMap: {
        const readWriteSettings::dllMap& map = *static_cast<const readWriteSettings::dllMap*>(item.address);
        row(name, L"dw", hex32(map.GetCount()));
        unsigned int index = 0;
        // An entry gives two rows of the same name, a string row for the key and a dword row for
        // the value. Only the type tells them apart, which is why collectSettings looks rows up by
        // name and type together.
        for (HASHMAP_POSITION position = map.GetStartPosition(); position; ++index) {
            const stubString* key = nullptr;
            const unsigned int* value = nullptr;
            map.GetNextAssoc(position, key, value);
            row(name + L"-" + std::to_wstring(index), L"sstring", key ? key->c_str() : L"");
            row(name + L"-" + std::to_wstring(index), L"dw", value ? hex32(*value) : L"");
        }
        break;
    }
    default:
        // An unknown type still gets a row, so the item shows up in the report instead of
        // vanishing.
        row(name, L"?", L"");
        break;
    }
}

// The set's items point into `settings`, so the model must live until the loop ends. The rows hold
// text of their own and may outlive it.
std::vector<factRow> describe(MemoryData& settings)
{
    loadSaveDataTypeSet set;
    settings.describeSettings(set);
    std::vector<factRow> rows;
    for (unsigned int i = 0; i < set.GetCount(); ++i) {
        const loadSaveDataType* item = set.GetAt(i);
        if (item && item->isValid())
            describeItem(*item, rows);
    }
    return rows;
}

// ---- .reg values as the report shows them

std::wstring valueText(const regFileValue& value)
{
    const std::string& bytes = value.bytes;
    // Joins two bytes, low byte first: 41 00 gives 'A'. The unsigned casts keep a byte from 0x80
    // up from setting the bits above it.
    auto wideAt = [&](size_t i) {
        return static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                    (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    };
    switch (value.type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
    case REG_MULTI_SZ: {
        std::wstring text;
        for (size_t i = 0; i < bytes.size() / 2; ++i)
            text += wideAt(i);
        // Terminators go first, so that only the nulls between strings turn into bars: a
        // REG_MULTI_SZ of "a", "b" and its closing nulls shows as a|b.
        while (!text.empty() && text.back() == L'\0')
            text.pop_back();
        for (wchar_t& c : text)
            if (c == L'\0')
                c = L'|';
        if (bytes.size() % 2)
            text += L" (and an odd byte)";
        return text;
    }
    case REG_DWORD:
        // A dword of any other length leaves the switch and is shown as hex bytes below.
        if (bytes.size() == 4) {
            // The bytes are little-endian: 0d 0c 0b 0a shows as 0x0a0b0c0d (168496141). The top
            // byte is widened to unsigned long before the shift, so that it never reaches an int's
            // sign bit. collectSettings registers an address in both of these forms.
            const unsigned long number = static_cast<unsigned char>(bytes[0]) |
                                         (static_cast<unsigned char>(bytes[1]) << 8) |
                                         (static_cast<unsigned char>(bytes[2]) << 16) |
                                         (static_cast<unsigned long>(static_cast<unsigned char>(bytes[3])) << 24);
            return hex32(number) + L" (" + std::to_wstring(number) + L")";
        }
        break;
    default:
        break;
    }
    static const wchar_t kDigits[] = L"0123456789abcdef";
    // As a .reg file writes it: hex: for REG_BINARY, hex(N): for every other type.
    wchar_t prefix[32];
    // The format for REG_BINARY has no conversion in it, so the type argument is simply ignored
    // there.
    swprintf(prefix, 32, value.type == REG_BINARY ? L"hex:" : L"hex(%lx):", value.type);
    std::wstring text = prefix;
    // At most 64 bytes are shown: a value of 100 bytes gives 64 pairs followed by ",... (100
    // bytes)".
    const size_t shown = bytes.size() < 64 ? bytes.size() : 64;
    for (size_t i = 0; i < shown; ++i) {
        if (i)
            text += L',';
        text += kDigits[static_cast<unsigned char>(bytes[i]) >> 4];
        text += kDigits[static_cast<unsigned char>(bytes[i]) & 0xF];
    }
    if (shown < bytes.size())
        text += L",... (" + std::to_wstring(bytes.size()) + L" bytes)";
    return text;
}

// ---- the settings archive's section versions

// Reads the archive's sections one layer further each time (the layers' own loads, called
// for the layer itself), so that the version of the next section can be read where the
// layer's section ends.
struct archiveProbe {
    // `found` means a version was read, `fileEnds` that the layers before it loaded but the
    // version could not be read, and `layersBelowFail` that the probe did not get that far, which
    // includes a file that cannot be opened.
    enum result { found, fileEnds, layersBelowFail };
    std::wstring path;
    // `layers` is how many layers to load before the version is read: 0 reads at the very start of
    // the file, 1 after SettingData, 2 after SettingDataPerformance. The file is opened anew on
    // each call, so no probe depends on where the last one stopped.
    result versionAfter(int layers, DWORD& version)
    {
        CFile file;
        if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone))
            return layersBelowFail;
        CArchive archive(&file, CArchive::load, 4096);
        // Holds what an exception would mean at the current point. It moves on step by step, so
        // the empty handlers below need not know which read failed.
        result answer = layersBelowFail;
        try {
            std::unique_ptr<MemoryData> settings(new MemoryData(0));
            // The qualified names call that class's own load, not an override in MemoryData, so
            // reading stops where the layer ends.
            if (layers == 1)
                settings->SettingData::loadFromArchive(archive);
            else if (layers == 2)
                settings->SettingDataPerformance::loadFromArchive(archive);
            // Read when the version below raises (the archive ends there).
            answer = fileEnds; // NOLINT(clang-analyzer-deadcode.DeadStores)
            archive >> version;
            answer = found;
        } catch (const CArchiveException&) {
        } catch (const std::bad_alloc&) {
        }
        archive.Abort();
        return answer;
    }
};

std::wstring archiveCauseText(int cause)
{
    switch (cause) {
    case CArchiveException::badSchema:
        return L"a section version it does not know (badSchema)";
    case CArchiveException::endOfFile:
        return L"the file ends inside a section (endOfFile)";
    default:
        return L"archive error " + std::to_wstring(cause);
    }
}

} // namespace

std::vector<std::wstring> lastTextLines(const std::string& bytes, size_t count)
{
    // UTF-16LE when many high bytes of the first 4 KiB are zero (a cap may have cut the file at
    // an odd byte, so either parity counts; a mark at the start is dropped); else UTF-8 when
    // the last 64 KiB read as UTF-8, else the ANSI code page.
    std::wstring text;
    const size_t sample = bytes.size() < 4096 ? bytes.size() : 4096;
    // Counts the zero bytes at even and at odd offsets separately.
    size_t zeros[2] = {0, 0};
    for (size_t i = 0; i < sample; ++i)
        zeros[i & 1] += bytes[i] == '\0';
    // Mostly Latin text in UTF-16LE has its zeros in the high bytes. "A" and "B" as 41 00 42 00
    // put them at odd offsets, so parity is 0; a tail cut to begin with a high byte puts them at
    // even offsets, so parity is 1.
    const size_t parity = zeros[0] > zeros[1] ? 1 : 0; // where the low bytes are
    // For a full sample of 4096 bytes, with 2048 on each side, this asks for more than 512 zeros
    // among the high bytes and fewer than 512 among the low ones.
    if (sample >= 2 && zeros[1 - parity] * 4 > sample / 2 && zeros[parity] * 8 < sample) {
        size_t from = bytes.size() > 131072 ? bytes.size() - 131072 : 0;
        // Moves the start onto a low byte. With 200001 bytes and parity 0, the cut at 68929
        // becomes 68930; starting one byte off would swap the halves of each character.
        if ((from & 1) != parity)
            ++from;
        if (from == 0 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
            from = 2;
        for (size_t i = from; i + 1 < bytes.size(); i += 2)
            text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8));
    } else if (!bytes.empty()) {
        // Only the tail is decoded, which bounds the work and keeps the length well inside an int.
        const size_t from = bytes.size() > 65536 ? bytes.size() - 65536 : 0;
        const char* start = bytes.data() + from;
        const int length = static_cast<int>(bytes.size() - from);
        UINT codePage = CP_UTF8;
        // With this flag malformed UTF-8 makes the call return zero, and that is the signal to
        // fall back to the ANSI code page.
        int chars = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, start, length, nullptr, 0);
        if (chars <= 0) {
            codePage = CP_ACP;
            chars = MultiByteToWideChar(CP_ACP, 0, start, length, nullptr, 0);
        }
        if (chars > 0) {
            text.assign(static_cast<size_t>(chars), L'\0');
            MultiByteToWideChar(codePage, 0, start, length, &text[0], chars);
        }
    }
    std::vector<std::wstring> lines;
    // Closing line ends are dropped first, so that a final newline does not count as an empty last
    // line.
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == L'\n' || text[end - 1] == L'\r'))
        --end;
    // Walks from the end to the front. For "a\r\nb" the first round finds the newline at 2, takes
    // "b" and sets `end` to 2; the second takes "a\r", trims it to "a" and stops at 0. Blank lines
    // in the middle are kept and counted.
    while (end > 0 && lines.size() < count) {
        size_t start = text.rfind(L'\n', end - 1);
        start = start == std::wstring::npos ? 0 : start + 1;
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        // Lines are found last to first; inserting at the front restores the file's order.
        lines.insert(lines.begin(), line);
        end = start > 0 ? start - 1 : 0;
    }
    return lines;
}

namespace {

// Files from this size on are hashed and packed on a thread of their own.
const size_t kConcurrentFileBytes = size_t{1024} * 1024;

// May run at the same time as packOf and the file write for the same entry: all of them only read
// `bytes`, and each result goes to a place of its own.
bool hashOf(bundleOutput::file& entry)
{
    entry.sha256 = sha256Hex(entry.bytes.data(), entry.bytes.size());
    return !entry.sha256.empty();
}

bool packOf(bundleOutput::file& entry, int level)
{
    return zipWriter::pack(entry.bytes.data(), entry.bytes.size(), level, entry.packed) != FALSE;
}

// Takes a task's result once. A future that never started or was already read, and a task that
// threw, all count as `failed`, so the caller has a single value to test.
template <typename Result> Result resultOf(std::future<Result>& work, Result failed)
{
    try {
        return work.valid() ? work.get() : failed;
    } catch (const std::exception&) {
        return failed;
    }
}

} // namespace

bundleOutput::~bundleOutput()
{
    // Running tasks use the entries through raw pointers, so the entries must not be freed before
    // the tasks end.
    wait();
}

void bundleOutput::wait()
{
    // Waits without taking the results, so finish() can still read them. The valid() tests are
    // needed because waiting on a future without a task is undefined.
    for (const std::unique_ptr<file>& entry : files_) {
        if (entry->writing.valid())
            entry->writing.wait();
        if (entry->hashing.valid())
            entry->hashing.wait();
        if (entry->packing.valid())
            entry->packing.wait();
    }
}

// Adds one file to the bundle and to the collector's record. A file below the threshold is
// complete on return; for a larger one TRUE means only that its tasks have started, and their
// failures come to light in finish().
BOOL bundleOutput::write(collectorRecord& record, const std::wstring& name, const std::string& original,
                         bool redactedAlready)
{
    // After the first failure nothing more is accepted, and its message stays the one reported.
    if (failed())
        return FALSE;
    try {
        std::unique_ptr<file> entry(new file);
        entry->name = name;
        // The entry keeps a copy of the bytes, so the tasks do not depend on the caller's string.
        // `redactedAlready` is for content that a plain replacement would damage, such as the
        // archive, whose texts carry their lengths.
        entry->bytes = redaction_.active() && !redactedAlready ? redaction_.bytes(original) : original;
        bundleFileEntry listed;
        listed.name = name;
        // The size is that of the redacted bytes, the ones that land in the bundle. The hash is
        // left for finish() to enter.
        listed.bytes = entry->bytes.size();
        record.files.push_back(listed);
        // Stays valid after the move below and when the vector grows, because only the owning
        // pointer moves and not the entry.
        file* work = entry.get();
        const int level = zipLevel_;
        const std::wstring path = folder_ + L"\\" + name;
        files_.push_back(std::move(entry));
        if (work->bytes.size() >= kConcurrentFileBytes) {
            try {
                work->writing =
                    std::async(std::launch::async, [work, path] { return writeWholeFile(path, work->bytes); });
                work->hashing = std::async(std::launch::async, [work] { return hashOf(*work); });
                work->packing = std::async(std::launch::async, [work, level] { return packOf(*work, level); });
                return TRUE;
            } catch (const std::system_error&) {
                // No thread to be had: what was not started is done by finish().
            }
        }
        // Reached by small files, and by large ones when a thread could not be started. A task
        // that did start is waited for, and the remaining steps run here on the calling thread.
        const DWORD status = work->writing.valid() ? resultOf(work->writing, DWORD(ERROR_NOT_ENOUGH_MEMORY))
                                                   : writeWholeFile(path, work->bytes);
        if (status != ERROR_SUCCESS) {
            failure_ = L"the file " + path + L" cannot be written: " + errorText(status);
            return FALSE;
        }
        const bool hashed = work->hashing.valid() ? resultOf(work->hashing, false) : hashOf(*work);
        const bool packed = work->packing.valid() ? resultOf(work->packing, false) : packOf(*work, level);
        if (!hashed || !packed) {
            failure_ = L"the file " + name + L" cannot be hashed or packed";
            return FALSE;
        }
        // Tells finish() to pass over this entry, whose futures have been used up or never
        // existed.
        work->ready = true;
        return TRUE;
    } catch (const std::bad_alloc&) {
        failure_ = L"there is not enough memory for the file " + name;
        return FALSE;
    }
}

// Collects the results of the tasks still open, then copies the hashes into the records. It can be
// called again after more files were added, since entries that are ready are skipped; build does
// so for the manifest.
BOOL bundleOutput::finish(std::vector<collectorRecord>& records)
{
    for (const std::unique_ptr<file>& entry : files_) {
        if (entry->ready)
            continue;
        const DWORD status = resultOf(entry->writing, DWORD(ERROR_NOT_ENOUGH_MEMORY));
        const bool hashed = resultOf(entry->hashing, false);
        const bool packed = resultOf(entry->packing, false);
        // Only the first failure is put into words; later ones do not replace it.
        if (status != ERROR_SUCCESS && !failed())
            failure_ = L"the file " + folder_ + L"\\" + entry->name + L" cannot be written: " + errorText(status);
        else if ((!hashed || !packed) && !failed())
            failure_ = L"the file " + entry->name + L" cannot be hashed or packed";
        entry->ready = status == ERROR_SUCCESS && hashed && packed;
    }
    // Records and entries are matched by file name, so a name must not be used twice in a bundle.
    for (collectorRecord& record : records)
        for (bundleFileEntry& listed : record.files)
            for (const std::unique_ptr<file>& entry : files_)
                if (entry->name == listed.name)
                    listed.sha256 = entry->sha256;
    return failed() ? FALSE : TRUE;
}

// manifestText writes these names without escaping, so they must stay plain letters. A value
// outside the enumeration reads as failed.
const wchar_t* collectorStatusName(collectorStatus status)
{
    switch (status) {
    case collectorStatus::collected:
        return L"collected";
    case collectorStatus::absent:
        return L"absent";
    case collectorStatus::failed:
        break;
    }
    return L"failed";
}

std::wstring isoTime(const FILETIME& utc)
{
    // Starts as zeros, so a time that cannot be converted prints as zeros instead of leftover
    // data. Fractions of a second are dropped.
    SYSTEMTIME time{};
    FileTimeToSystemTime(&utc, &time);
    wchar_t text[32];
    swprintf(text, 32, L"%04u-%02u-%02uT%02u:%02u:%02uZ", time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute,
             time.wSecond);
    return text;
}

// Gives the full path of the product key for target 0 (current user), 1 (default profile) or
// otherwise the LocalService account. Only the last can fail, when the account's identifier is not
// found, and `path` is then left as it was.
BOOL productKeyPathOf(int target, std::wstring& path)
{
    switch (target) {
    case 0:
        path = std::wstring(L"HKEY_CURRENT_USER\\") + kProductSubKey;
        return TRUE;
    case 1:
        path = std::wstring(L"HKEY_USERS\\") + kDefaultHiveName + L"\\" + kProductSubKey;
        return TRUE;
    default: {
        wchar_t sid[260] = {};
        if (!accountHelper::convertAccountNameToSidString(L"LocalService", 260, sid))
            return FALSE;
        path = std::wstring(L"HKEY_USERS\\") + sid + L"\\" + kProductSubKey;
        return TRUE;
    }
    }
}

void collectProductKey(bundleFacts& facts, collectorRecord& record)
{
    uniqueKey key;
    const LONG status = RegOpenKeyExW(HKEY_CURRENT_USER, kProductSubKey, 0, KEY_READ, key.put());
    facts.productKeyOpened = status == ERROR_SUCCESS;
    // A missing key is recorded as absent, as the program may never have saved settings for this
    // user; other errors count as failed. On success the record's status stays as it came.
    if (status == ERROR_FILE_NOT_FOUND) {
        record.status = collectorStatus::absent;
        record.error = L"HKEY_CURRENT_USER\\Software\\Tarnwell\\Velotracex64 does not exist";
    } else if (status != ERROR_SUCCESS) {
        record.status = collectorStatus::failed;
        record.error = errorText(static_cast<DWORD>(status));
    }
    facts.productKeyError = record.error;
}

void collectHookOptions(bundleFacts& facts, collectorRecord& record)
{
    // As the dialog opens: the reset state, then what the product key holds.
    const wchar_t* defaultPath = defaultHookLogPath();
    // The default path and the reset boxes are set before the key is opened, so that the early
    // return below leaves the dialog's defaults in the facts.
    facts.hookLogPath = defaultPath ? defaultPath : L"";
    deselectAllHookOptionStates(facts.boxStates);
    uniqueKey key;
    const LONG status = RegOpenKeyExW(HKEY_CURRENT_USER, kProductSubKey, 0, KEY_READ, key.put());
    if (status != ERROR_SUCCESS) {
        record.status = status == ERROR_FILE_NOT_FOUND ? collectorStatus::absent : collectorStatus::failed;
        record.error = status == ERROR_FILE_NOT_FOUND ? L"no product key: these are the dialog's defaults"
                                                      : errorText(static_cast<DWORD>(status));
        return;
    }
    MemoryData settings(0);
    readHookOptions(key.get(), settings);
    hookOptionStatesFromSettings(settings, facts.boxStates);
    // Replaces the default path with the one from the settings; collectHookLog reads the file
    // named here.
    facts.hookLogPath = hookLogFileFromSettings(settings);
}

void collectHookLog(const collectOptions& options, bundleFacts& facts, bundleOutput& output, collectorRecord& record)
{
    if (facts.hookLogPath.empty()) {
        record.status = collectorStatus::absent;
        record.error = L"no hook log file is set";
        return;
    }
    std::string bytes;
    unsigned long long total = 0;
    // Yields at most `logBytes` from the end of the file, with the whole size in `total`. With a
    // cap of 1000 and a log of 2500 bytes, `bytes` holds 1000, `truncated` is set and
    // `originalBytes` is 2500.
    const DWORD status = readFileTail(facts.hookLogPath, options.logBytes, bytes, total);
    // A missing folder counts the same as a missing file: there is no log, which is not an error.
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND) {
        record.status = collectorStatus::absent;
        record.error = L"the file " + facts.hookLogPath + L" does not exist";
        facts.hookLogError = record.error;
        return;
    }
    if (status != ERROR_SUCCESS) {
        record.status = collectorStatus::failed;
        record.error = errorText(status);
        facts.hookLogError = record.error;
        return;
    }
    FILETIME written{};
    // Only the write time is taken from fileFacts. The size in the facts stays `total`, which
    // belongs to the bytes just read, since a log in use may have grown in between.
    unsigned long long size = total;
    if (fileFacts(facts.hookLogPath, size, written) == ERROR_SUCCESS)
        facts.hookLogWritten = isoTime(written);
    facts.hookLogPresent = true;
    facts.hookLogBytes = total;
    record.originalBytes = total;
    record.truncated = bytes.size() < total;
    if (record.truncated)
        record.note = L"the last " + std::to_wstring(bytes.size()) + L" bytes of " + std::to_wstring(total) +
                      L" (the cap is " + std::to_wstring(options.logBytes) + L" bytes)";

    // Cut from the bytes before redaction; build hands the redaction to the report along with the
    // facts.
    facts.hookLogLastLines = lastTextLines(bytes, kLastLogLines);

    // Catches only failures known at once; a large log that fails on its thread is reported by
    // finish().
    if (!output.write(record, L"hook-log.txt", bytes))
        record.status = collectorStatus::failed;
}

void collectSettings(bundleFacts& facts, collectorRecord& record, bundleRedaction& redaction)
{
    // `defaults` is never loaded, so it keeps the values a new model starts with and serves as the
    // yardstick below.
    std::unique_ptr<MemoryData> defaults(new MemoryData(0));
    std::unique_ptr<MemoryData> settings(new MemoryData(0));
    uniqueKey key;
    const LONG status = RegOpenKeyExW(HKEY_CURRENT_USER, kProductSubKey, 0, KEY_READ, key.put());
    if (status == ERROR_SUCCESS) {
        readWriteSettingsToRegistry reader;
        reader.setKey(key.get());
        reader.preloadValues();
        settings->loadSettings(reader);
        facts.settingsLoaded = true;
    } else {
        record.status = status == ERROR_FILE_NOT_FOUND ? collectorStatus::absent : collectorStatus::failed;
        record.error = status == ERROR_FILE_NOT_FOUND ? L"no product key: the description shows the defaults"
                                                      : errorText(static_cast<DWORD>(status));
    }
    // The secrets must come from the loaded model, so they are added here, before a later
    // collector writes the first file.
    if (redaction.active()) {
        redaction.add(settings->hostName.c_str(), kHostPlaceholder);
        // An address of zero would register a bare "0" as a secret through its decimal form.
        if (settings->ipAddress != 0) {
            redaction.add(dottedAddress(settings->ipAddress), kAddressPlaceholder);
            // As the item description (0x0a0b0c0d), a .reg file (dword:0a0b0c0d) and the
            // report's key values (0x0a0b0c0d (168496141)) write it.
            redaction.add(hex32(settings->ipAddress), kAddressPlaceholder);
            redaction.add(hex32(settings->ipAddress).substr(2), kAddressPlaceholder);
            redaction.add(std::to_wstring(settings->ipAddress), kAddressPlaceholder);
        }
    }
    std::vector<factRow> rows = describe(*settings);
    const std::vector<factRow> defaultRows = describe(*defaults);
    std::map<std::wstring, std::wstring> byName;
    // Type and name together form the key, because a map's key row and value row share a name.
    for (const factRow& row : defaultRows)
        byName.emplace(row.name + L":" + row.cells[0], row.cells[1]);
    // A row is marked when its value differs from the default or has no default at all. A list
    // with one element where the default is empty gives "-0" a default of "(none)" and marks the
    // count row too.
    for (factRow& row : rows) {
        const auto found = byName.find(row.name + L":" + row.cells[0]);
        const std::wstring defaultValue = found == byName.end() ? L"" : found->second;
        row.marked = found == byName.end() || found->second != row.cells[1];
        row.cells.push_back(found == byName.end() ? L"(none)" : defaultValue);
    }
    facts.settingsItems.swap(rows);
}

void collectProductKeyFile(int target, bundleFacts& facts, bundleOutput& output, collectorRecord& record)
{
    static const wchar_t* const kTitles[] = {L"current user", L"default user profile", L"LocalService account"};
    static const wchar_t* const kFiles[] = {L"product-key-current-user.reg", L"product-key-default-user.reg",
                                            L"product-key-local-service.reg"};
    facts.keyTitles[target] = kTitles[target];
    std::wstring path;
    if (!productKeyPathOf(target, path)) {
        record.status = collectorStatus::failed;
        record.error = L"the LocalService account's security identifier cannot be found";
        facts.keyStates[target] = record.error;
        return;
    }
    facts.keyPaths[target] = path;
    // Exported beside the bundle's files, read back and removed: the bundle's own copy is
    // written (and redacted) like every other file.
    const std::wstring scratch = output.folder() + L"\\.export-" + std::to_wstring(target) + L".reg";
    regFileReport report;
    const BOOL exported = regFile::exportKey(path.c_str(), scratch.c_str(), report);
    std::string bytes;
    unsigned long long total = 0;
    const DWORD read = exported ? readFileTail(scratch, 0x7FFFFFFF, bytes, total) : ERROR_SUCCESS;
    // Deleted before any result is looked at, so that no path out of here leaves the scratch file
    // in the folder that becomes the bundle.
    DeleteFileW(scratch.c_str());
    if (!exported) {
        // Only a key that does not exist is absent; any other export failure is a failed
        // collector.
        record.status =
            report.failure == regFileFailure::keyNotFound ? collectorStatus::absent : collectorStatus::failed;
        record.error = report.message;
        facts.keyStates[target] = record.status == collectorStatus::absent ? L"absent" : report.message;
        return;
    }
    if (read != ERROR_SUCCESS) {
        record.status = collectorStatus::failed;
        record.error = errorText(read);
        facts.keyStates[target] = record.error;
        return;
    }
    // finishKeyValues compares with this exact text to tell which keys exist.
    facts.keyStates[target] = L"present";
    regFileKeys keys;
    std::wstring error;
    const bool parsed = regFileReader::parse(bytes, keys, error) != FALSE;
    if (parsed) {
        for (const regFileKey& key : keys) {
            // Names a value by its place below the product key, so that the three keys can be
            // compared. Value "Level" in the subkey "Sub" becomes Sub\Level, the unnamed value
            // there Sub\@, and values in the product key itself get no prefix.
            const std::wstring below = key.path.size() > path.size() ? key.path.substr(path.size() + 1) + L"\\" : L"";
            for (const regFileValue& value : key.values) {
                std::wstring shown = below + (value.name.empty() ? L"@" : value.name);
                std::wstring folded = shown;
                // Registry names ignore case, so the lower-case form is the map key that lines up
                // the three targets, while `shown` keeps the spelling for display.
                wideText::makeLower(folded);
                facts.keyValueTexts[target][folded] = {shown, valueText(value)};
            }
        }
    }
    const bundleRedaction& redaction = output.redaction();
    if (redaction.active() && parsed) {
        // Redacted value by value, so that a text written as hex bytes loses its secrets too;
        // the lengths then no longer match the registry's, so the file says it is not for import.
        for (regFileKey& key : keys) {
            // Changes the parsed keys in place, so the texts for the report had to be taken above.
            key.path = redaction.text(key.path);
            for (regFileValue& value : key.values) {
                value.name = redaction.text(value.name);
                value.bytes = redaction.bytes(value.bytes);
            }
        }
        std::wstring text;
        if (regFileWriter::format(keys, text, error)) {
            const size_t headerEnd = text.find(L"\r\n");
            // The note goes in after the first line, because a .reg file must begin with its
            // header.
            text.insert(headerEnd + 2, L"; Redacted by vxFunctionHookControllerCli collect (user, computer and host "
                                       L"names, profile folder, address replaced): for reading, not for import.\r\n");
            bytes = regFileWriter::encode(text);
            record.note = L"redacted: for reading, not for import";
        }
    }
    // `bytes` is the rebuilt file or, when nothing was redacted by value or the text could not be
    // formatted, the file as exported. With redaction active, write() runs it over either.
    if (!output.write(record, kFiles[target], bytes))
        record.status = collectorStatus::failed;
}

// Merges the value texts of the three keys into one row per name, with a cell per key, sorted by
// the lower-case name. It empties the source maps, so it is to run once, after all three keys were
// collected.
void finishKeyValues(bundleFacts& facts)
{
    std::map<std::wstring, factRow> rows;
    for (int target = 0; target < 3; ++target) {
        for (const auto& entry : facts.keyValueTexts[target]) {
            factRow& row = rows[entry.first];
            // The first key to have the value gives the row its spelling; all cells start as
            // "(absent)" and are filled as the keys are visited.
            if (row.cells.empty()) {
                row.name = entry.second.first;
                row.cells.assign(3, L"(absent)");
            }
            row.cells[target] = entry.second.second;
        }
        facts.keyValueTexts[target].clear();
    }
    facts.keyValues.clear();
    for (auto& entry : rows) {
        factRow& row = entry.second;
        // A blank cell means that the whole key is missing, while "(absent)" means that the key
        // exists without this value.
        for (int target = 0; target < 3; ++target) {
            if (facts.keyStates[target] != L"present")
                row.cells[target] = L"";
        }
        // Marked when the keys that exist do not all hold the same value.
        const std::wstring* first = nullptr;
        // Each existing key is compared with the first existing one. If the current user has
        // 0x00000001 (1), the default profile "(absent)" and LocalService no key, the first two
        // differ and the row is marked. With a single existing key no row is marked.
        for (int target = 0; target < 3; ++target) {
            if (facts.keyStates[target] != L"present")
                continue;
            if (!first)
                first = &row.cells[target];
            else if (*first != row.cells[target])
                row.marked = true;
        }
        facts.keyValues.push_back(row);
    }
}

void collectWindowsVersion(bundleFacts& facts, collectorRecord&)
{
    OSVERSIONINFOEXW reported{}, actual{};
    windowsVersion::getReportedVersionEx(&reported);
    windowsVersion::getActualVersionEx(&actual);
    // Adds a row with the reported value beside the actual one, marked when they differ.
    auto pair = [&](const wchar_t* name, const std::wstring& a, const std::wstring& b) {
        factRow row;
        row.name = name;
        row.cells = {a, b};
        row.marked = a != b;
        facts.windowsVersion.push_back(row);
    };
    pair(L"version", windowsVersion::getVersionText(FALSE).GetString(),
         windowsVersion::getVersionText(TRUE).GetString());
    pair(L"name", windowsVersion::getCurrentWindowsName(FALSE).GetString(),
         windowsVersion::getCurrentWindowsName(TRUE).GetString());
    pair(L"build number", windowsVersion::getBuildNumberText(FALSE).GetString(),
         windowsVersion::getBuildNumberText(TRUE).GetString());
    pair(L"platform id", std::to_wstring(reported.dwPlatformId), std::to_wstring(actual.dwPlatformId));
    pair(L"service pack", windowsVersion::getServicePackVersionText(FALSE).GetString(),
         windowsVersion::getServicePackVersionText(TRUE).GetString());
    pair(L"service pack name", windowsVersion::getServicePackName().GetString(), reported.szCSDVersion);
    pair(L"product type", std::to_wstring(reported.wProductType), std::to_wstring(actual.wProductType));
    pair(L"suite mask", hex32(reported.wSuiteMask), hex32(actual.wSuiteMask));

    struct testRow {
        const wchar_t* name;
        BOOL (*test)();
    };
    // Name and function sit in one entry, so a test added here appears in the report with no
    // further change.
    static const testRow kTests[] = {
        {L"isVersion4Later", &windowsVersion::isVersion4Later},
        {L"isVersion50", &windowsVersion::isVersion50},
        {L"isVersion50OrLater", &windowsVersion::isVersion50OrLater},
        {L"isVersion5Later", &windowsVersion::isVersion5Later},
        {L"isVersion50OrEarlier", &windowsVersion::isVersion50OrEarlier},
        {L"isLaterThanVersion50", &windowsVersion::isLaterThanVersion50},
        {L"isVersion60", &windowsVersion::isVersion60},
        {L"isVersion60OrLater", &windowsVersion::isVersion60OrLater},
        {L"isVersion61", &windowsVersion::isVersion61},
        {L"isVersion62", &windowsVersion::isVersion62},
        {L"isVersion6Before62", &windowsVersion::isVersion6Before62},
        {L"isVersion62OrLater", &windowsVersion::isVersion62OrLater},
        {L"isVersion63", &windowsVersion::isVersion63},
        {L"isVersion6Before63", &windowsVersion::isVersion6Before63},
        {L"isVersion63OrLater", &windowsVersion::isVersion63OrLater},
        {L"isVersion100", &windowsVersion::isVersion100},
        {L"isBeforeVersion10", &windowsVersion::isBeforeVersion10},
        {L"isVersion10OrLater", &windowsVersion::isVersion10OrLater},
    };
    for (const testRow& test : kTests) {
        factRow row;
        row.name = test.name;
        row.cells = {test.test() ? L"yes" : L"no"};
        facts.windowsTests.push_back(row);
    }
}

void collectDevelopmentTools(const collectOptions& options, bundleFacts& facts, collectorRecord& record)
{
    if (!options.searchDevelopmentTools) {
        // A search that was not asked for is recorded as absent, so it raises no warning at the
        // end.
        record.status = collectorStatus::absent;
        record.error = L"not searched";
        return;
    }
    facts.toolsSearched = true;
    stubString folder, description;
    chooseDebugHelpLibrary(L"", kProductDisplayName, folder, description);
    // The texts are copied into the facts, which then do not depend on the list of installations
    // staying alive.
    facts.chosenDebugHelpFolder = folder.c_str();
    facts.chosenDebugHelpDescription = description.c_str();
    const CStubVector<visualStudioInfo*>& list = visualStudioInstallations();
    for (unsigned int i = 0; i < list.GetCount(); ++i) {
        const visualStudioInfo* entry = list.GetAt(i);
        if (!entry)
            continue;
        visualStudioRow row;
        row.displayName = entry->getDisplayName().c_str();
        row.version = entry->getVersion().c_str();
        row.installFolder = entry->getInstallFolder().c_str();
        row.debugHelpFolder = entry->getDebugHelpFolder().c_str();
        row.debugHelpVersion = entry->getDebugHelpVersion().c_str();
        row.supplier = entry->getDescriptionSuffix().c_str();
        facts.installations.push_back(row);
    }
    // Finding none is a valid answer, so it leaves a note and not an error.
    if (facts.installations.empty())
        record.note = L"no Visual Studio installation with a usable debug help library was found";
}

void collectSettingsArchive(const collectOptions& options, bundleFacts& facts, bundleOutput& output,
                            collectorRecord& record)
{
    // A path given in the options takes the place of the settings model's own archive file name.
    facts.archivePath = options.archiveFilePath.empty() ? std::wstring(SettingData::getArchiveFileName().c_str())
                                                        : options.archiveFilePath;
    std::string bytes;
    unsigned long long total = 0;
    const DWORD status = readFileTail(facts.archivePath, 0x7FFFFFFF, bytes, total);
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND) {
        record.status = collectorStatus::absent;
        record.error = L"the file " + facts.archivePath + L" does not exist";
        return;
    }
    if (status != ERROR_SUCCESS) {
        record.status = collectorStatus::failed;
        record.error = errorText(status);
        return;
    }
    facts.archivePresent = true;
    facts.archiveBytes = total;

    // Each section's version where the layers before it end. The settings archive file holds
    // the two layers below; an instrumentation section after them is shown when present.
    static const wchar_t* const kSections[] = {L"SettingData", L"SettingDataPerformance", L"MemoryData"};
    archiveProbe probe{facts.archivePath};
    // Goes one section further each round and stops at the first one without a version, as those
    // after it cannot be reached either. A file of two sections gives two version rows and then
    // "(none: the file ends before it)", which is its normal end.
    for (int layers = 0; layers < 3; ++layers) {
        DWORD version = 0;
        factRow row;
        row.name = kSections[layers];
        const archiveProbe::result answer = probe.versionAfter(layers, version);
        row.cells = {answer == archiveProbe::found ? std::to_wstring(version)
                     : answer == archiveProbe::fileEnds
                         ? std::wstring(L"(none: the file ends before it)")
                         : std::wstring(L"(not reached: a section before it does not load)")};
        facts.archiveSections.push_back(row);
        if (answer != archiveProbe::found)
            break;
    }
    // A whole load, as the settings model loads the file (loadFromArchiveFile).
    try {
        std::unique_ptr<MemoryData> settings(new MemoryData(0));
        // A false result means the file could not be opened; damaged content arrives as an
        // exception and is described by its cause.
        facts.archiveLoad = settings->loadFromArchiveFileAt(facts.archivePath.c_str())
                                ? L"loads"
                                : L"does not load: it cannot be opened";
    } catch (const CArchiveException& e) {
        facts.archiveLoad = L"does not load: " + archiveCauseText(e.m_cause);
    } catch (const std::bad_alloc&) {
        facts.archiveLoad = L"does not load: not enough memory";
    }
    // An archive that does not load does not fail the collector: the copy is still taken, and the
    // note says why the load failed.
    if (facts.archiveLoad != L"loads")
        record.note = L"the copy is the file as it is; it " + facts.archiveLoad;
    // Its texts redacted with their lengths written anew, so that the copy loads as the file does.
    const std::string copy = output.redaction().active() ? output.redaction().archiveBytes(bytes) : bytes;
    // The last argument stops write() from redacting again, which would replace text without
    // adjusting the lengths stored beside it.
    if (!output.write(record, L"Velotracex64.vxs_x64", copy, true)) {
        record.status = collectorStatus::failed;
        return;
    }
    // The entry just written is the last one. Comparing it with the file's own bytes shows whether
    // redaction changed anything; its tasks may still be running, but they only read these bytes.
    if (output.files().back()->bytes != bytes)
        record.note += (record.note.empty() ? L"" : L"; ") + std::wstring(L"redacted: its texts with their lengths "
                                                                          L"written anew");
}
