#include "storage/readWriteSettingsToRegistryCopy.h"

#include "containers/CVector.h"
#include "containers/hashMap.h"
#include "platform/framework/CString.h"
#include "platform/support/stubString.h"
#include "storage/readWriteSettingsToRegistry.h"
#include "support/RegistrySandbox.h"
#include "support/ScratchFolder.h"
#include "support/SettingsFileBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

using vxtest::RawValue;
using vxtest::readFileBytes;
using vxtest::settingsRecord;
using vxtest::textBytes;

namespace {

const wchar_t kDirectKey[] = L"Software\\Tarnwell\\Velotracex64";             // under HKEY_CURRENT_USER
const wchar_t kCopyKey[] = L".DEFAULT\\Software\\Tarnwell\\Velotracex64"; // under HKEY_USERS

std::string le32(DWORD value)
{
    return vxtest::dwordBytes(value);
}

std::string narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Owns a list of new strings for writeStringArray.
struct stringList {
    explicit stringList(std::initializer_list<const wchar_t*> texts)
    {
        for (const wchar_t* text : texts)
            items.Add(text ? new stubString(text) : nullptr);
    }
    ~stringList()
    {
        for (unsigned int i = 0; i < items.GetCount(); ++i)
            delete items.GetAt(i);
    }
    CVector<stubString*> items;
};

struct numbers {
    numbers(std::initializer_list<unsigned int> values)
    {
        for (unsigned int value : values)
            items.Add(value);
    }
    CStubVector<unsigned int> items;
};

// What an older save left in the key: longer lists, a map and a DLL map of three entries.
void writeOlderSave(readWriteSettings& writer)
{
    stringList list{L"old0", L"old1", L"old2", L"old3", L"old4"};
    writer.writeStringArray(nullptr, list.items, L"shrinking");
    writer.writeStringArray(nullptr, list.items, L"emptied");
    writer.writeUIntArray(nullptr, numbers({1, 2, 3, 4}).items, L"flags");
    writer.writeUIntArray(nullptr, numbers({9, 9}).items, L"map");
    writer.writeStringArray(nullptr, list.items, L"map");
    writer.writeStubString(nullptr, L"[map]S0", stubString(L"key0"));
    writer.writeStubString(nullptr, L"[map]S1", stubString(L"key1"));
    readWriteSettings::dllMap dlls(10);
    dlls.SetAt(L"x.dll", 1);
    dlls.SetAt(L"y.dll", 2);
    dlls.SetAt(L"z.dll", 3);
    writer.writeDllMap(nullptr, dlls);
    writer.writeDword(nullptr, L"kept", 77);
}

// Every write and deletion a settings object makes, as a save does them: lists deleted, then
// written again (shorter, or not at all).
void writeEveryKind(readWriteSettings& writer)
{
    wchar_t buffer[260];
    wmemset(buffer, L'#', 260);
    wcscpy(buffer, L"c:\\logs\\hook.txt");
    ULARGE_INTEGER binary;
    binary.QuadPart = 0x1122334455667788ull;
    EXPECT_TRUE(writer.writeStubString(nullptr, L"stubString", stubString(L"stub")));
    EXPECT_TRUE(writer.writeStubStringA(nullptr, "stubStringA", stubString(L"narrow name")));
    EXPECT_TRUE(writer.writeStringA(nullptr, "stringA", "narrow text"));
    EXPECT_TRUE(writer.writeStringA(nullptr, "stringANull", nullptr));
    EXPECT_TRUE(writer.writeCString(nullptr, L"cstring", CString(L"cstr")));
    EXPECT_TRUE(writer.writeStubString(nullptr, L"emptyString", stubString()));
    EXPECT_TRUE(writer.writeBinary64(nullptr, L"binary64", binary));
    EXPECT_TRUE(writer.writeInt64(nullptr, L"int64", -2));
    EXPECT_TRUE(writer.writeUInt64(nullptr, L"uint64", 0x0123456789ABCDEFull));
    EXPECT_TRUE(writer.writeDword(nullptr, L"dword", 0xFFFFFFFF));
    EXPECT_TRUE(writer.writeDouble(nullptr, L"double", 2.5));
    EXPECT_TRUE(writer.writeWord(nullptr, L"word", 0xBEEF));
    EXPECT_TRUE(writer.writeUInt(nullptr, L"uint", 7u));
    EXPECT_TRUE(writer.writeInt(nullptr, L"int", -7));
    EXPECT_TRUE(writer.writeWChar(nullptr, L"wchar", L'\x263A'));
    EXPECT_TRUE(writer.writeUChar(nullptr, L"uchar", static_cast<unsigned char>(0xFE)));
    EXPECT_TRUE(writer.writeChar(nullptr, L"char", static_cast<char>(1)));
    EXPECT_TRUE(writer.writeWCharBuffer(nullptr, L"wcharBuffer", buffer, 260));
    // Texts handed over without their NUL: one whose NUL lies just after them, one cut short.
    const stubString path(L"c:\\tools\\vstest.console.exe");
    EXPECT_TRUE(writer.writeWCharBuffer(nullptr, L"textBeforeItsNul", path, static_cast<DWORD>(path.GetLength())));
    const wchar_t cut[] = L"abcd";
    EXPECT_TRUE(writer.writeWCharBuffer(nullptr, L"cutText", cut, 3));
    EXPECT_TRUE(writer.writeTimeT(nullptr, L"timeT", static_cast<time_t>(1700000000)));
    EXPECT_TRUE(writer.writeStringVector(nullptr, L"vector", {CString(L"v0"), CString(L"v1")}));
    EXPECT_TRUE(writer.writeDword(nullptr, L"kept", 78)); // the same name again: the last one counts
    EXPECT_TRUE(writer.writeDword(nullptr, L"kept", 79));

    writer.deleteStringArrayValues(L"shrinking", readWriteSettings::getMaxArrayItems());
    stringList shorter{L"new0", nullptr, L"new2"};
    EXPECT_TRUE(writer.writeStringArray(nullptr, shorter.items, L"shrinking"));
    writer.deleteStringArrayValues(L"emptied", readWriteSettings::getMaxArrayItems());
    writer.deleteIValues(L"flags", readWriteSettings::getMaxArrayItems());
    writer.writeUIntArray(nullptr, numbers({5}).items, L"flags");
    writer.deleteMapValues(L"map", readWriteSettings::getMaxArrayItems());
    writer.deleteUIntArrayWithLog(nullptr, L"unused", readWriteSettings::getMaxArrayItems());
    writer.deleteSValues(L"unused", readWriteSettings::getMaxArrayItems());
    readWriteSettings::dllMap dlls(10);
    dlls.SetAt(L"a.dll", 1);
    dlls.SetAt(L"b.dll", 2);
    writer.writeDllMap(nullptr, dlls);
}

class RegistryCopy : public vxtest::RegistrySandbox {
protected:
    void SetUp() override
    {
        RegistrySandbox::SetUp();
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kDirectKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                                 &direct_, nullptr));
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExW(HKEY_USERS, kCopyKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &copy_, nullptr));
    }
    void TearDown() override
    {
        RegCloseKey(direct_);
        RegCloseKey(copy_);
        RegistrySandbox::TearDown();
    }

    // Applies the bytes of a registry copy file to the copy key.
    bool apply(const std::string& bytes, DWORD& applied)
    {
        return readWriteSettingsToRegistryCopy::applyToKey(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(),
                                                           copy_, applied);
    }

    HKEY direct_ = nullptr;
    HKEY copy_ = nullptr;
    vxtest::ScratchFolder scratch_{L"vxcopy"};
};

} // namespace

// The point of the writer: a copy replayed by the service leaves the target key exactly as the
// registry back-end's direct write leaves the current user's key, lists that shrank included.
TEST_F(RegistryCopy, AReplayedCopyLeavesTheKeyAsTheDirectWriteDoes)
{
    for (HKEY key : {direct_, copy_}) {
        readWriteSettingsToRegistry older;
        older.setKey(key);
        writeOlderSave(older);
    }
    ASSERT_EQ(vxtest::keyValues(HKEY_CURRENT_USER, kDirectKey).size(), vxtest::keyValues(HKEY_USERS, kCopyKey).size());
    {
        readWriteSettingsToRegistry registry;
        registry.setKey(direct_);
        writeEveryKind(registry);
    }
    const std::wstring file = scratch_.file(L"VXXcopy.tmp");
    {
        readWriteSettingsToRegistryCopy writer;
        ASSERT_TRUE(writer.setFileName(file.c_str()));
        writeEveryKind(writer);
        EXPECT_TRUE(writer.flush());
    }
    const std::string bytes = readFileBytes(file);
    DWORD records = 0, applied = 0;
    ASSERT_TRUE(readWriteSettingsToRegistryCopy::checkFile(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(),
                                                           records));
    EXPECT_TRUE(apply(bytes, applied));
    EXPECT_EQ(records, applied);

    const std::map<std::wstring, RawValue> expected = vxtest::keyValues(HKEY_CURRENT_USER, kDirectKey);
    const std::map<std::wstring, RawValue> got = vxtest::keyValues(HKEY_USERS, kCopyKey);
    for (const auto& value : expected) {
        const auto found = got.find(value.first);
        ASSERT_NE(got.end(), found) << narrow(value.first);
        EXPECT_EQ(value.second.type, found->second.type) << narrow(value.first);
        EXPECT_EQ(value.second.bytes, found->second.bytes) << narrow(value.first);
    }
    for (const auto& value : got)
        EXPECT_NE(expected.end(), expected.find(value.first)) << "left behind: " << narrow(value.first);
    // The lists as they are now, and nothing of the older ones.
    EXPECT_EQ(textBytes(L"new2"), got.at(L"[shrinking]SS2").bytes);
    EXPECT_EQ(0u, got.count(L"[shrinking]SS1"));
    EXPECT_EQ(0u, got.count(L"[shrinking]SS3"));
    EXPECT_EQ(0u, got.count(L"[emptied]SS0"));
    EXPECT_EQ(0u, got.count(L"[flags]I1"));
    EXPECT_EQ(0u, got.count(L"[map]S0"));
    EXPECT_EQ(0u, got.count(L"[dll]S2"));
    EXPECT_EQ(le32(79), got.at(L"kept").bytes);
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), got.at(L"char").type);
    std::string buffer = vxtest::wideBytes(L"c:\\logs\\hook.txt", 17);
    while (buffer.size() < 520)
        buffer += std::string("#\0", 2);
    EXPECT_EQ(buffer, got.at(L"wcharBuffer").bytes); // the whole buffer, no NUL added
}

TEST_F(RegistryCopy, RecordsKeepTheSettingsFileLayoutInTheOrderWritten)
{
    const std::wstring file = scratch_.file(L"layout.tmp");
    {
        readWriteSettingsToRegistryCopy writer;
        ASSERT_TRUE(writer.setFileName(file.c_str()));
        writer.writeChar(nullptr, L"b", static_cast<char>(1));
        writer.deleteStringArrayValues(L"l", 1000);
        writer.writeInt(nullptr, L"a", 5);
        EXPECT_EQ(3u, writer.getRecordCount());
    } // the destructor writes the file
    const std::string expected =
        le32(3) + settingsRecord(L"b", REG_BINARY, "\x01") +
        settingsRecord(L"[l]SS", readWriteSettingsToRegistryCopy::deleteIndexedRecord, le32(1000)) +
        settingsRecord(L"a", REG_DWORD, le32(5));
    EXPECT_EQ(expected, readFileBytes(file));

    // No records: four zero bytes, like an empty settings file.
    {
        readWriteSettingsToRegistryCopy writer;
        ASSERT_TRUE(writer.setFileName(file.c_str()));
        EXPECT_TRUE(writer.flush());
    }
    EXPECT_EQ(le32(0), readFileBytes(file));
}

TEST_F(RegistryCopy, FlushReportsAFileThatCannotBeWrittenAndReadsFindNothing)
{
    readWriteSettingsToRegistryCopy noFile;
    noFile.writeInt(nullptr, L"a", 1);
    EXPECT_TRUE(noFile.flush()); // no file name: nothing to write

    readWriteSettingsToRegistryCopy writer;
    const std::wstring folder = scratch_.file(L"");
    ASSERT_TRUE(writer.setFileName((folder + L"missing\\copy.tmp").c_str()));
    writer.writeInt(nullptr, L"a", 1);
    EXPECT_FALSE(writer.flush());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((folder + L"missing\\copy.tmp").c_str()));

    // Write-only: every read fails and leaves its target alone.
    int value = 42;
    stubString text(L"kept");
    EXPECT_FALSE(writer.readInt(L"a", value));
    EXPECT_FALSE(writer.readStubString(L"a", text));
    EXPECT_EQ(42, value);
    EXPECT_EQ(std::wstring(L"kept"), static_cast<const wchar_t*>(text));
}

TEST_F(RegistryCopy, DamagedOrOversizedFilesAreRefusedWhole)
{
    const std::string good = settingsRecord(L"a", REG_DWORD, le32(5));
    const DWORD indexed = readWriteSettingsToRegistryCopy::deleteIndexedRecord;
    const DWORD single = readWriteSettingsToRegistryCopy::deleteValueRecord;
    const struct {
        const char* what;
        std::string bytes;
    } files[] = {
        {"empty", ""},
        {"count cut short", "\x01\x00"},
        {"more records counted than present", le32(2) + good},
        {"count far beyond the file", le32(0xFFFFFFFF) + good},
        {"bytes after the last record", le32(1) + good + "x"},
        {"odd name byte count", le32(2) + good + le32(3) + std::string("b\0\0", 3) + le32(4) + le32(0)},
        {"name without its NUL", le32(2) + good + le32(2) + std::string("b\0", 2) + le32(4) + le32(0)},
        {"NUL inside a name", le32(2) + good + le32(6) + std::string("b\0\0\0c\0\0\0", 6) + le32(4) + le32(0)},
        {"unknown type", le32(2) + good + settingsRecord(L"b", 7, "x")},
        {"data longer than the file", le32(1) + le32(4) + textBytes(L"b") + le32(4) + le32(100) + "abcd"},
        {"deletion with data", le32(2) + good + settingsRecord(L"b", single, "x")},
        {"indexed deletion without its count", le32(2) + good + settingsRecord(L"[b]SS", indexed, "")},
        {"indexed deletions beyond the bound",
         le32(2) + settingsRecord(L"[b]SS", indexed, le32(200000)) + settingsRecord(L"[c]SS", indexed, le32(200000))},
        {"name too long", le32(1) + settingsRecord(std::wstring(16384, L'n'), REG_DWORD, le32(1))},
        {"indexed prefix too long for its indices",
         le32(1) + settingsRecord(std::wstring(16380, L'n'), indexed, le32(1))},
    };
    RegSetValueExW(copy_, L"untouched", 0, REG_DWORD, reinterpret_cast<const BYTE*>("\x01\0\0\0"), 4);
    for (const auto& bad : files) {
        DWORD records = 0, applied = 7;
        EXPECT_FALSE(readWriteSettingsToRegistryCopy::checkFile(reinterpret_cast<const BYTE*>(bad.bytes.data()),
                                                                bad.bytes.size(), records))
            << bad.what;
        EXPECT_FALSE(apply(bad.bytes, applied)) << bad.what;
        EXPECT_EQ(0u, applied) << bad.what;
        EXPECT_EQ(1u, vxtest::keyValues(HKEY_USERS, kCopyKey).size()) << bad.what; // nothing applied
    }
    // Within the bound: accepted.
    DWORD records = 0;
    const std::string atBound =
        le32(2) + settingsRecord(L"[b]SS", indexed, le32(131072)) + settingsRecord(L"[c]SS", indexed, le32(131072));
    EXPECT_TRUE(readWriteSettingsToRegistryCopy::checkFile(reinterpret_cast<const BYTE*>(atBound.data()),
                                                           atBound.size(), records));
    EXPECT_EQ(2u, records);
}

TEST_F(RegistryCopy, DeletionsOfMissingValuesSucceedAndAFailedWriteIsReported)
{
    const std::string file = le32(3) + settingsRecord(L"gone", readWriteSettingsToRegistryCopy::deleteValueRecord, "") +
                             settingsRecord(L"[x]SS", readWriteSettingsToRegistryCopy::deleteIndexedRecord, le32(3)) +
                             settingsRecord(L"a", REG_DWORD, le32(5));
    DWORD applied = 0;
    EXPECT_TRUE(apply(file, applied));
    EXPECT_EQ(3u, applied);
    EXPECT_EQ(le32(5), vxtest::queryRawValue(HKEY_USERS, kCopyKey, L"a").bytes);

    HKEY readOnly = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_USERS, kCopyKey, 0, KEY_READ, &readOnly));
    EXPECT_FALSE(readWriteSettingsToRegistryCopy::applyToKey(reinterpret_cast<const BYTE*>(file.data()), file.size(),
                                                             readOnly, applied));
    RegCloseKey(readOnly);
}

// A copy is outside input: a text record without its NUL is stored as exactly its bytes, and
// a text recorded as followed by its NUL as the registry stores such a text, never with what
// lies outside the file's bytes (the registry looks at the character after such a text and,
// for a single byte, the one before it).
TEST_F(RegistryCopy, TextsWithoutTheirNulAreStoredAsTheirBytesAlone)
{
    const DWORD beforeNul = readWriteSettingsToRegistryCopy::textBeforeNulRecord;
    const struct {
        const wchar_t* name;
        DWORD type;
        std::string bytes;
        DWORD storedType;
        std::string stored;
    } rows[] = {
        {L"twoCharacters", REG_SZ, std::string("a\0b\0", 4), REG_SZ, std::string("a\0b\0", 4)},
        {L"oddByteCount", REG_SZ, std::string("a\0b", 3), REG_SZ, std::string("a\0b", 3)},
        {L"oneByte", REG_SZ, std::string("a", 1), REG_SZ, std::string("a", 1)},
        {L"longText", REG_SZ, std::string(40, 'x'), REG_SZ, std::string(40, 'x')},
        {L"withItsNul", REG_SZ, std::string("a\0\0\0", 4), REG_SZ, std::string("a\0\0\0", 4)},
        {L"beforeItsNul", beforeNul, std::string("a\0b\0", 4), REG_SZ, std::string("a\0b\0\0\0", 6)},
        {L"oneByteBeforeItsNul", beforeNul, std::string("a", 1), REG_SZ, std::string("a", 1)},
        {L"emptyBeforeItsNul", beforeNul, std::string(), REG_SZ, std::string()},
    };
    std::string file = le32(static_cast<DWORD>(sizeof rows / sizeof rows[0]));
    for (const auto& row : rows)
        file += settingsRecord(row.name, row.type, row.bytes);
    DWORD applied = 0;
    EXPECT_TRUE(apply(file, applied));
    EXPECT_EQ(sizeof rows / sizeof rows[0], applied);
    for (const auto& row : rows) {
        const RawValue value = vxtest::queryRawValue(HKEY_USERS, kCopyKey, row.name);
        ASSERT_TRUE(value.present) << narrow(row.name);
        EXPECT_EQ(row.storedType, value.type) << narrow(row.name);
        EXPECT_EQ(row.stored, value.bytes) << narrow(row.name);
    }
}

// Randomly damaged copies of a valid file: no crash, and a file is either refused whole or
// applied whole.
TEST_F(RegistryCopy, RandomlyDamagedCopiesAreRefusedOrAppliedWhole)
{
    const std::wstring file = scratch_.file(L"random.tmp");
    {
        readWriteSettingsToRegistryCopy writer;
        ASSERT_TRUE(writer.setFileName(file.c_str()));
        writeOlderSave(writer);
        writeEveryKind(writer);
    }
    const std::string original = readFileBytes(file);
    std::mt19937 random(20260611);
    int appliedWhole = 0;
    for (int round = 0; round < 2000; ++round) {
        std::string bytes = original;
        vxtest::damageRandomly(bytes, random,
                               {readWriteSettingsToRegistryCopy::deleteValueRecord,
                                readWriteSettingsToRegistryCopy::deleteIndexedRecord,
                                readWriteSettingsToRegistryCopy::textBeforeNulRecord, REG_BINARY});
        DWORD records = 0;
        const bool whole = readWriteSettingsToRegistryCopy::checkFile(reinterpret_cast<const BYTE*>(bytes.data()),
                                                                      bytes.size(), records);
        DWORD applied = 1;
        if (!whole) {
            EXPECT_FALSE(apply(bytes, applied)) << "round " << round;
            EXPECT_EQ(0u, applied) << "round " << round;
        } else if (appliedWhole < 200) { // enough to meet every kind of record
            // A damaged copy that is still whole (a changed byte of a name or of a value, a
            // record of another kind) is applied with every record, whatever its bytes.
            EXPECT_TRUE(apply(bytes, applied)) << "round " << round;
            EXPECT_EQ(records, applied) << "round " << round;
            ++appliedWhole;
        }
    }
    EXPECT_EQ(200, appliedWhole); // the loop reaches the applier, not only the check
}
