/*
 * Drives regFile::exportKey and regFile::importFile against a sandboxed registry and a scratch
 * folder, and judges them by the registry's contents, the file's bytes and the report. The
 * round-trip tests write rows into one key, take a snapshot, export, delete the key, import, and
 * compare a second snapshot with the first. The failure tests keep a snapshot or an existing file
 * and check that it is the same after the refusal, next to the failure code and parts of the
 * message. The last group damages a file at random and watches the registry outside the key. Tests
 * start from a registry in which the key does not exist, so what they need there they create
 * first.
 */
#include "regFile/regFile.h"

#include "regFile/regFileWriter.h"
#include "regFileTestKeys.h"
#include "support/RegistrySandbox.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

using namespace regFileTest;

// The key the module may touch, below the sandbox's HKEY_CURRENT_USER.
const wchar_t kTop[] = L"Software\\vxRegFileTest\\Product";
// The same key as kTop, with the root spelled out as regFile expects it. The two must name one
// key, and the .reg texts below and the lower-case copy in outsideTheKey() repeat the path, so a
// change here has to reach them as well.
const wchar_t kTopPath[] = L"HKEY_CURRENT_USER\\Software\\vxRegFileTest\\Product";

// Gives a test its sandboxed registry and its own folder. The two aliases below give the export
// and import tests separate suite names on this one fixture.
class regFileTestFixture : public vxtest::RegistrySandbox {
protected:
    // Encodes the text as the module's writer does, so a test can spell out a .reg file as a plain
    // literal with \r\n line ends. It uses EXPECT because ASSERT needs a function that returns
    // void; after a failed write the path still comes back and the import then fails on it.
    std::wstring writeFile(const wchar_t* name, const std::wstring& text)
    {
        const std::wstring path = folder_.file(name);
        EXPECT_TRUE(vxtest::writeFileBytes(path, regFileWriter::encode(text)));
        return path;
    }

    // The export tests also count its entries, which shows a temporary file left beside the
    // target.
    vxtest::ScratchFolder folder_{L"vxRegFile"};
};

using regFileExport = regFileTestFixture;
using regFileImport = regFileTestFixture;

// Compares whole files byte for byte, so the encoding, the blank lines and the order of the keys
// are all fixed by this test.
TEST_F(regFileExport, writesTheKeyAndItsSubkeysInTheRegistrysOrder)
{
    {
        uniqueKey key;
        // Registry creation makes the missing parents too, so this one call yields Product, B and
        // C. That is why the report below must count 3 keys but 1 value.
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, (std::wstring(kTop) + L"\\B\\C").c_str(), 0,
                                                 nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr));
        const DWORD one = 1;
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.get(), L"n", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4));
    }
    // The export has to replace a file that is already there, with none of the old text left in
    // it.
    vxtest::writeFileBytes(folder_.file(L"out.reg"), "an older file");
    regFileReport report;
    ASSERT_TRUE(regFile::exportKey(kTopPath, folder_.file(L"out.reg").c_str(), report)) << report.message;
    EXPECT_EQ(regFileFailure::none, report.failure);
    EXPECT_EQ(3u, report.keys);
    EXPECT_EQ(1u, report.valuesWritten);
    // A key without values still gets its own section, because a subkey that holds nothing would
    // otherwise be lost on import. The DWORD 1 is written as eight hex digits, 00000001.
    EXPECT_EQ(regFileWriter::encode(L"Windows Registry Editor Version 5.00\r\n\r\n"
                                    L"[HKEY_CURRENT_USER\\Software\\vxRegFileTest\\Product]\r\n\r\n"
                                    L"[HKEY_CURRENT_USER\\Software\\vxRegFileTest\\Product\\B]\r\n\r\n"
                                    L"[HKEY_CURRENT_USER\\Software\\vxRegFileTest\\Product\\B\\C]\r\n"
                                    L"\"n\"=dword:00000001\r\n\r\n"),
              vxtest::readFileBytes(folder_.file(L"out.reg")));
    EXPECT_EQ(1, folder_.entryCount()); // nothing left beside it
}

// The steps depend on their order: the key must be absent for the first export, then exist with a
// bad value name, then exist without it. The first four exports aim at the same file, whose
// content is checked once after them.
TEST_F(regFileExport, failuresSayWhyAndLeaveAnEarlierFileAsItWas)
{
    const std::wstring file = folder_.file(L"kept.reg");
    ASSERT_TRUE(vxtest::writeFileBytes(file, "kept"));
    regFileReport report;

    // The key has not been created yet, so a well-formed path leads to keyNotFound and not to
    // badKeyPath.
    EXPECT_FALSE(regFile::exportKey(kTopPath, file.c_str(), report));
    EXPECT_EQ(regFileFailure::keyNotFound, report.failure);
    EXPECT_NE(std::wstring::npos, report.message.find(kTopPath));

    // A path must begin with a root name and go on to a subkey; the root alone is refused below in
    // the same way, so a whole root cannot be exported.
    EXPECT_FALSE(regFile::exportKey(L"Software\\NoRoot", file.c_str(), report));
    EXPECT_EQ(regFileFailure::badKeyPath, report.failure);
    EXPECT_FALSE(regFile::exportKey(L"HKEY_CURRENT_USER", file.c_str(), report));
    EXPECT_EQ(regFileFailure::badKeyPath, report.failure);

    {
        uniqueKey key;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExW(HKEY_CURRENT_USER, kTop, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr));
        // A line break in a value's name makes the export fail, while one in a value's data does
        // not: everyKind() has such a row and it makes the round trip. The 4 bytes are the x and
        // its NUL.
        ASSERT_EQ(ERROR_SUCCESS,
                  RegSetValueExW(key.get(), L"line\nbreak", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"x"), 4));
    }
    EXPECT_FALSE(regFile::exportKey(kTopPath, file.c_str(), report));
    EXPECT_EQ(regFileFailure::notExportable, report.failure);
    EXPECT_NE(std::wstring::npos, report.message.find(L"line break"));
    EXPECT_EQ("kept", vxtest::readFileBytes(file));

    // With the bad name gone the key can be exported again, which leaves the missing folder as the
    // reason for the next failure.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kTop, L"line\nbreak");
    EXPECT_FALSE(regFile::exportKey(kTopPath, folder_.file(L"no such folder\\x.reg").c_str(), report));
    EXPECT_EQ(regFileFailure::fileUnwritable, report.failure);
    EXPECT_FALSE(report.message.empty());
    // The one entry is kept.reg, so none of the failed exports left a partial file behind.
    EXPECT_EQ(1, folder_.entryCount());
}

TEST_F(regFileImport, anExportedTreeComesBackWithEveryNameTypeByteCountAndByte)
{
    writeRows(HKEY_CURRENT_USER, kTop, everyKind());
    const treeSnapshot before = snapshot(HKEY_CURRENT_USER, kTop);
    // Checks the setup before the module: if the rows did not reach the registry exactly, the test
    // stops here and the module is not blamed for a difference it did not cause.
    ASSERT_EQ(describe(expectedSnapshot(everyKind())), describe(before));
    const std::wstring file = folder_.file(L"tree.reg");
    regFileReport report;
    ASSERT_TRUE(regFile::exportKey(kTopPath, file.c_str(), report)) << report.message;
    // Without this the import could pass on values that were there all along.
    deleteTree(HKEY_CURRENT_USER, kTop);

    ASSERT_TRUE(regFile::importFile(kTopPath, file.c_str(), report)) << report.message;
    EXPECT_EQ(describe(before), describe(snapshot(HKEY_CURRENT_USER, kTop)));
    // The report was already filled by the export, so the count matches the number of rows only if
    // importFile starts again from zero.
    EXPECT_EQ(everyKind().size(), report.valuesWritten);
    // The top key, Sub key, Sub key\Deeper and Empty; the last has no values and is counted all
    // the same.
    EXPECT_EQ(4u, report.keys);
    EXPECT_TRUE(report.notWritten.empty());
}

// Takes the length from size(), so NULs inside the text are kept and none is added at the end:
// L"abc" gives 6 bytes.
std::string wideBytes(const std::wstring& text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

// Writes bytes as the comma-separated list a .reg file uses: 61 00 becomes 61,00 and no bytes
// become an empty text.
std::wstring hexList(const std::string& bytes)
{
    static const wchar_t digits[] = L"0123456789abcdef";
    std::wstring text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += L',';
        // The cast keeps the index in 0 to 15. Where char is signed, the byte e9 is -23, and
        // shifting that would give -2, an index before the table.
        text += digits[static_cast<unsigned char>(bytes[i]) >> 4];
        text += digits[static_cast<unsigned char>(bytes[i]) & 0xF];
    }
    return text;
}

// A string value gets exactly the bytes of the file: the registry adds a NUL to string bytes
// that are followed by one in memory, and must not here.
TEST_F(regFileImport, stringValuesOfAnyByteCountComeBackExactly)
{
    // Strings with NULs inside are built with an explicit length, since a bare literal would end
    // at its first NUL. The wide text ab with its NUL, length 3, gives the 6 bytes 61 00 62 00 00
    // 00, and one more zero byte makes the 7 of the NUL and a half.
    const struct {
        const char* what;
        std::string bytes;
    } shapes[] = {
        {"no bytes", ""},
        {"one byte", "x"},
        {"one NUL byte", std::string(1, '\0')},
        {"one character, no NUL", wideBytes(L"a")},
        {"text without its NUL", wideBytes(L"abc")},
        {"an odd byte count", wideBytes(L"ab") + "c"},
        {"half a NUL at the end", wideBytes(L"ab") + std::string(1, '\0')},
        {"a NUL and a half", wideBytes(std::wstring(L"ab\0", 3)) + std::string(1, '\0')},
        {"text and its NUL", wideBytes(std::wstring(L"ab\0", 3))},
        {"a list without its closing NULs", wideBytes(std::wstring(L"one\0two", 7))},
        {"a list with one closing NUL", wideBytes(std::wstring(L"one\0two\0", 8))},
        {"a list with both", wideBytes(std::wstring(L"one\0two\0\0", 9))},
        {"a NUL only", std::string(2, '\0')},
        {"a character whose high byte is 0 after a NUL", std::string("\0\0a", 3)},
    };
    const DWORD types[] = {REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ};
    // The loops fill three views of the same 42 values (14 shapes for 3 types) side by side: the
    // rows to store, the text of a handwritten file, and the snapshot both ways must lead to.
    std::vector<valueRow> rows;
    std::wstring written = L"Windows Registry Editor Version 5.00\r\n\r\n[" + std::wstring(kTopPath) + L"]\r\n";
    treeSnapshot expected;
    expected[L""];
    for (DWORD type : types) {
        for (const auto& shape : shapes) {
            // Type and shape together keep the names unique within the key; a repeated name would
            // overwrite an earlier value and hide a case. The shape names are plain ASCII, so
            // widening them character by character is enough.
            const std::wstring name = L"type " + std::to_wstring(type) + L", " + std::wstring(shape.what, shape.what + strlen(shape.what));
            rows.push_back({L"", name, type, shape.bytes, false, false});
            // For REG_MULTI_SZ, which is 7, and the shape of one byte x the line reads "type 7,
            // one byte"=hex(7):78. The shape without bytes leaves nothing after the colon, and
            // that must import as a value of size 0.
            written += L"\"" + name + L"\"=hex(" + std::to_wstring(type) + L"):" + hexList(shape.bytes) + L"\r\n";
            expected[L""][name] = storedValue{type, shape.bytes};
        }
    }
    // writeRows() also creates a subkey Empty, and snapshots hold key paths in lower case.
    expected[L"empty"];

    // Export, then import into an empty key.
    writeRows(HKEY_CURRENT_USER, kTop, rows);
    ASSERT_EQ(describe(expected), describe(snapshot(HKEY_CURRENT_USER, kTop)));
    const std::wstring file = folder_.file(L"strings.reg");
    regFileReport report;
    ASSERT_TRUE(regFile::exportKey(kTopPath, file.c_str(), report)) << report.message;
    deleteTree(HKEY_CURRENT_USER, kTop);
    ASSERT_TRUE(regFile::importFile(kTopPath, file.c_str(), report)) << report.message;
    EXPECT_EQ(describe(expected), describe(snapshot(HKEY_CURRENT_USER, kTop)));

    // A file written by hand with the hex(N): forms.
    deleteTree(HKEY_CURRENT_USER, kTop);
    // The handwritten file has no section for the empty subkey, so after this import it must not
    // exist.
    expected.erase(L"empty");
    ASSERT_TRUE(regFile::importFile(kTopPath, writeFile(L"byHand.reg", written).c_str(), report)) << report.message;
    EXPECT_EQ(describe(expected), describe(snapshot(HKEY_CURRENT_USER, kTop)));
}

// A file typed without a final Enter is imported as it would be with one.
TEST_F(regFileImport, aLastLineWithoutItsLineEndIsImported)
{
    // The text stops right after the last digit, so a reader that takes a line only at its line
    // end would lose the second value.
    const std::wstring file = writeFile(L"noFinalLineEnd.reg", L"Windows Registry Editor Version 5.00\r\n\r\n[" +
                                                              std::wstring(kTopPath) +
                                                              L"]\r\n\"first\"=\"1\"\r\n\"last\"=dword:0000002a");
    regFileReport report;
    ASSERT_TRUE(regFile::importFile(kTopPath, file.c_str(), report)) << report.message;
    EXPECT_EQ(2u, report.valuesWritten);
    treeSnapshot expected;
    expected[L""][L"first"] = storedValue{REG_SZ, std::string("1\0\0\0", 4)};
    // The hex digits of a dword are the number, while the registry holds its bytes lowest first:
    // 0000002a is stored as 2a 00 00 00.
    expected[L""][L"last"] = storedValue{REG_DWORD, std::string("\x2a\0\0\0", 4)};
    EXPECT_EQ(describe(expected), describe(snapshot(HKEY_CURRENT_USER, kTop)));
}

TEST_F(regFileImport, replacesValuesAndDeletesValuesAndKeysBelowTheKey)
{
    writeRows(HKEY_CURRENT_USER, kTop, everyKind());
    // The second section is spelled in lower case and must still hit the same key. In it, text
    // changes its type from REG_SZ to REG_DWORD, and the file also deletes a value and a key that
    // do not exist, which must not make the import fail.
    const std::wstring file =
        writeFile(L"changes.reg", L"Windows Registry Editor Version 5.00\r\n\r\n"
                                  L"[-HKEY_CURRENT_USER\\Software\\vxRegFileTest\\Product\\Sub key]\r\n\r\n"
                                  L"[hkey_current_user\\software\\vxregfiletest\\product]\r\n"
                                  L"\"text\"=dword:00000005\r\n"
                                  L"\"dword\"=-\r\n"
                                  L"\"never there\"=-\r\n"
                                  L"@=-\r\n\r\n"
                                  L"[-HKEY_CURRENT_USER\\Software\\vxRegFileTest\\Product\\Not there]\r\n\r\n");
    regFileReport report;
    ASSERT_TRUE(regFile::importFile(kTopPath, file.c_str(), report)) << report.message;
    EXPECT_EQ(1u, report.valuesWritten);
    // Counts what was really removed: dword and the unnamed value, but not the name that was never
    // there.
    EXPECT_EQ(2u, report.valuesDeleted);
    // Sub key counts once although Deeper goes with it, and the key that is not there adds
    // nothing.
    EXPECT_EQ(1u, report.keysDeleted);

    treeSnapshot expected = expectedSnapshot(everyKind());
    // A snapshot is a flat map of paths, so removing a parent does not remove what lies below it;
    // both entries have to go.
    expected.erase(L"sub key");
    expected.erase(L"sub key\\deeper");
    expected[L""][L"text"] = storedValue{REG_DWORD, std::string("\x05\0\0\0", 4)};
    expected[L""].erase(L"dword");
    // The outer empty text is the top key, the inner one its unnamed value.
    expected[L""].erase(L"");
    EXPECT_EQ(describe(expected), describe(snapshot(HKEY_CURRENT_USER, kTop)));

    // The key itself may be deleted too, and written again by the same file.
    const std::wstring again =
        writeFile(L"again.reg", L"Windows Registry Editor Version 5.00\r\n\r\n"
                                L"[-HKEY_CURRENT_USER\\Software\\vxRegFileTest\\Product]\r\n\r\n"
                                L"[HKEY_CURRENT_USER\\Software\\vxRegFileTest\\Product]\r\n\"only\"=\"one\"\r\n\r\n");
    ASSERT_TRUE(regFile::importFile(kTopPath, again.c_str(), report)) << report.message;
    // Has no entry for Empty: deleting the top key takes its whole tree, and the file then writes
    // back one value. The sections must be carried out in file order, or the deletion would remove
    // that value as well.
    treeSnapshot single;
    single[L""][L"only"] = storedValue{REG_SZ, std::string("o\0n\0e\0\0\0", 8)};
    EXPECT_EQ(describe(single), describe(snapshot(HKEY_CURRENT_USER, kTop)));
}

// One damaged or out-of-scope file with the failure it must lead to, and a piece of text the
// message has to contain so that the user can find the fault.
struct refusedCase {
    const char* what;
    std::wstring text; // after the header line
    regFileFailure failure;
    const wchar_t* messageHolds;
};

// A file that names any key outside the given one, or is damaged, writes nothing at all: not
// even the keys and values before the faulty line.
TEST_F(regFileImport, refusedFilesWriteNothing)
{
    const std::wstring ours = L"[HKEY_CURRENT_USER\\Software\\vxRegFileTest\\Product]\r\n\"text\"=\"changed\"\r\n"
                              L"\"new\"=dword:00000001\r\n\r\n"
                              L"[HKEY_CURRENT_USER\\Software\\vxRegFileTest\\Product\\New key]\r\n\"x\"=\"y\"\r\n\r\n";
    const refusedCase cases[] = {
        {"another key after ours", ours + L"[HKEY_CURRENT_USER\\Software\\Other]\r\n\"x\"=\"y\"\r\n\r\n",
         regFileFailure::outOfScope, L"HKEY_CURRENT_USER\\Software\\Other"},
        {"another key before ours", L"[HKEY_CURRENT_USER\\Software\\Other]\r\n\r\n" + ours, regFileFailure::outOfScope,
         L"line 3"},
        {"the parent key deleted", ours + L"[-HKEY_CURRENT_USER\\Software\\vxRegFileTest]\r\n\r\n",
         regFileFailure::outOfScope, L"HKEY_CURRENT_USER\\Software\\vxRegFileTest"},
        {"a sibling sharing the prefix", ours + L"[HKEY_CURRENT_USER\\Software\\vxRegFileTest\\Productx]\r\n\r\n",
         regFileFailure::outOfScope, L"Productx"},
        {"the same path in another root", ours + L"[HKEY_LOCAL_MACHINE\\Software\\vxRegFileTest\\Product]\r\n\r\n",
         regFileFailure::outOfScope, L"HKEY_LOCAL_MACHINE"},
        {"a parent component", ours + L"[HKEY_CURRENT_USER\\Software\\vxRegFileTest\\Product\\..\\Other]\r\n\r\n",
         regFileFailure::damagedFile, L"not a registry key path"},
        {"an unknown root", ours + L"[HKEY_NOWHERE\\Software]\r\n\r\n", regFileFailure::damagedFile, L"line 10"},
        {"bad hex at the end", ours + L"[HKEY_CURRENT_USER\\Software\\vxRegFileTest\\Product]\r\n\"b\"=hex:0x\r\n",
         regFileFailure::damagedFile, L"bad hex"},
        {"cut after the backslash of the last line",
         ours + L"[HKEY_CURRENT_USER\\Software\\vxRegFileTest\\Product]\r\n\"b\"=hex:01,\\",
         regFileFailure::damagedFile, L"line 11: the file ends inside a continued hex value"},
        {"cut inside a continued line",
         ours + L"[HKEY_CURRENT_USER\\Software\\vxRegFileTest\\Product]\r\n\"b\"=hex:01,\\\r\n",
         regFileFailure::damagedFile, L"line 11"},
    };
    writeRows(HKEY_CURRENT_USER, kTop, everyKind());
    // Taken once for all cases: a refused file changes nothing, so the tree needs no rebuilding
    // between them, and the first case that does write makes the later comparisons fail too.
    const treeSnapshot before = snapshot(HKEY_CURRENT_USER, kTop);
    for (const refusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring file = writeFile(L"refused.reg", L"Windows Registry Editor Version 5.00\r\n\r\n" + c.text);
        regFileReport report;
        EXPECT_FALSE(regFile::importFile(kTopPath, file.c_str(), report));
        EXPECT_EQ(c.failure, report.failure);
        EXPECT_NE(std::wstring::npos, report.message.find(c.messageHolds)) << testing::PrintToString(report.message);
        EXPECT_NE(std::wstring::npos, report.message.find(L"nothing was imported"));
        EXPECT_EQ(describe(before), describe(snapshot(HKEY_CURRENT_USER, kTop)));
        // The snapshot covers the allowed key alone, so the places the bad sections point to are
        // looked up separately.
        EXPECT_FALSE(vxtest::keyExists(HKEY_CURRENT_USER, L"Software\\Other"));
        EXPECT_FALSE(vxtest::keyExists(HKEY_LOCAL_MACHINE, L"Software\\vxRegFileTest"));
    }

    // A complete file that would import, so the two cuts below fail for the cut itself. Its byte
    // count is even; taking off 3 bytes leaves half a character at the end, and 20 bytes end
    // within the header line.
    const std::string good = regFileWriter::encode(L"Windows Registry Editor Version 5.00\r\n\r\n" + ours);
    const struct {
        const char* what;
        std::string bytes;
    } raw[] = {
        {"no header", regFileWriter::encode(ours)},
        {"empty file", ""},
        {"cut inside a character", good.substr(0, good.size() - 3)},
        {"cut inside the header", good.substr(0, 20)},
    };
    for (const auto& c : raw) {
        SCOPED_TRACE(c.what);
        const std::wstring file = folder_.file(L"raw.reg");
        ASSERT_TRUE(vxtest::writeFileBytes(file, c.bytes));
        regFileReport report;
        EXPECT_FALSE(regFile::importFile(kTopPath, file.c_str(), report));
        EXPECT_EQ(regFileFailure::damagedFile, report.failure);
        EXPECT_NE(std::wstring::npos, report.message.find(file)) << testing::PrintToString(report.message);
        EXPECT_EQ(describe(before), describe(snapshot(HKEY_CURRENT_USER, kTop)));
    }

    regFileReport report;
    // No file of this name was made in the folder, which separates a file that cannot be read from
    // one that is damaged.
    EXPECT_FALSE(regFile::importFile(kTopPath, folder_.file(L"missing.reg").c_str(), report));
    EXPECT_EQ(regFileFailure::fileUnreadable, report.failure);
    // refused.reg still holds the last damaged case, yet the result must be badKeyPath: a wrong
    // key path takes precedence over faults in the file.
    EXPECT_FALSE(regFile::importFile(L"HKEY_CURRENT_USER", folder_.file(L"refused.reg").c_str(), report));
    EXPECT_EQ(regFileFailure::badKeyPath, report.failure);
    EXPECT_EQ(describe(before), describe(snapshot(HKEY_CURRENT_USER, kTop)));
}

// What the registry refuses is reported value by value; the rest of the file is written.
TEST_F(regFileImport, reportsEachValueThatCouldNotBeWritten)
{
    const std::wstring longName(300, L'k'); // a key name holds at most 255 characters
    // The section that cannot be written stands between two good ones, so the test shows both that
    // earlier values stay and that the import goes on afterwards.
    const std::wstring file = writeFile(
        L"partly.reg", L"Windows Registry Editor Version 5.00\r\n\r\n"
                       L"[HKEY_CURRENT_USER\\Software\\vxRegFileTest\\Product]\r\n\"first\"=\"1\"\r\n\r\n"
                       L"[HKEY_CURRENT_USER\\Software\\vxRegFileTest\\Product\\" +
                           longName +
                           L"]\r\n"
                           L"\"a\"=\"x\"\r\n@=dword:00000002\r\n\r\n"
                           L"[HKEY_CURRENT_USER\\Software\\vxRegFileTest\\Product]\r\n\"last\"=\"2\"\r\n\r\n");
    regFileReport report;
    EXPECT_FALSE(regFile::importFile(kTopPath, file.c_str(), report));
    EXPECT_EQ(regFileFailure::valuesNotWritten, report.failure);
    // The key that could not be created has an entry of its own, followed by one for each of its
    // two values, in file order.
    ASSERT_EQ(3u, report.notWritten.size()) << testing::PrintToString(report.notWritten);
    const std::wstring shown = L"[HKEY_CURRENT_USER\\Software\\vxRegFileTest\\Product\\" + longName + L"]";
    // A find() result of 0 means the entry begins with the key; the reason that follows the colon
    // is left open, as its wording is not fixed here.
    EXPECT_EQ(0u, report.notWritten[0].find(shown + L": "));
    EXPECT_EQ(0u, report.notWritten[1].find(shown + L" \"a\": "));
    EXPECT_EQ(0u, report.notWritten[2].find(shown + L" @: "));
    // These are first and last. importFile returns false all the same, so its result alone does
    // not tell whether something was written.
    EXPECT_EQ(2u, report.valuesWritten);
    EXPECT_NE(std::wstring::npos, report.message.find(L"3 entries"));
    EXPECT_EQ(2u, vxtest::keyValues(HKEY_CURRENT_USER, kTop).size());
}

} // namespace

namespace {

// Everything the sandbox's roots hold outside the key the module may touch.
std::string outsideTheKey()
{
    std::string text;
    const struct {
        HKEY root;
        const char* name;
    } roots[] = {{HKEY_CURRENT_USER, "HKCU"}, {HKEY_LOCAL_MACHINE, "HKLM"}, {HKEY_USERS, "HKU"}};
    for (const auto& root : roots) {
        treeSnapshot tree = snapshot(root.root, L"");
        for (auto it = tree.begin(); it != tree.end();) {
            // Refers into the map element and is gone once that element is erased, so it must not
            // be used after the erase below.
            const std::wstring& path = it->first;
            const std::wstring top = L"software\\vxregfiletest\\product";
            // Snapshot paths are in lower case, hence the lower-case copy of the key. The
            // character after the prefix decides: product and product\sub key are dropped, while
            // productx stays and is watched.
            if (root.root == HKEY_CURRENT_USER && path.compare(0, top.size(), top) == 0 &&
                (path.size() == top.size() || path[top.size()] == L'\\'))
                it = tree.erase(it);
            else
                ++it;
        }
        // The root's name keeps equal paths in different roots apart.
        text += std::string(root.name) + "\n" + describe(tree);
    }
    return text;
}

// Makes no claim about whether a damaged file imports, since some damage leaves it valid. The rule
// it checks is that nothing outside the key changes, whatever the edits did to the section lines.
TEST_F(regFileImport, randomlyDamagedFilesNeverWriteOutsideTheKey)
{
    writeRows(HKEY_CURRENT_USER, kTop, everyKind());
    {
        // Two likely targets for a damaged path: a sibling with one letter more and the same path
        // in another root. Each gets a value, so a deletion or an overwrite there would show as
        // well as a new key.
        uniqueKey sibling, other;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\vxRegFileTest\\Productx", 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, sibling.put(), nullptr));
        ASSERT_EQ(ERROR_SUCCESS,
                  RegSetValueExW(sibling.get(), L"kept", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"1"), 4));
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\vxRegFileTest\\Product", 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, other.put(), nullptr));
        ASSERT_EQ(ERROR_SUCCESS,
                  RegSetValueExW(other.get(), L"kept", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"2"), 4));
    }
    const std::wstring exported = folder_.file(L"tree.reg");
    regFileReport report;
    ASSERT_TRUE(regFile::exportKey(kTopPath, exported.c_str(), report)) << report.message;
    // The deletions appended next lose their first two bytes because encode() begins its output
    // with the byte order mark, which the exported file already has at its start.
    std::string original = vxtest::readFileBytes(exported);
    // Deletions too, of a key and of values, so that damage can move them.
    original += regFileWriter::encode(L"[-HKEY_CURRENT_USER\\Software\\vxRegFileTest\\Product\\Sub key\\Deeper]\r\n\r\n"
                                      L"[HKEY_CURRENT_USER\\Software\\vxRegFileTest\\Product]\r\n\"dword\"=-\r\n\r\n")
                    .substr(2);
    // Taken after the setup, as it must include the sibling and the key in the other root.
    const std::string before = outsideTheKey();
    const char interesting[] = {'\\', '"', ']', '[', '-', '.', 'x', '\r', '\n', '\0'};
    // The fixed seed gives the same edits on each run, so the round number in a failure message is
    // enough to find the file again.
    std::mt19937 random(1515);
    const std::wstring file = folder_.file(L"damaged.reg");
    for (int round = 0; round < 250; ++round) {
        std::string bytes = original;
        const int edits = 1 + static_cast<int>(random() % 3);
        // The check for an empty text guards the remainder below, which would otherwise divide by
        // zero.
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0:
                bytes[at] = static_cast<char>(random());
                break;
            case 1:
                bytes[at] = interesting[random() % sizeof interesting];
                break;
            case 2:
                // Removes 2, 4, 6 or 8 bytes, less where the text ends sooner. An even number
                // keeps the characters behind the gap whole, so much of the file stays readable
                // and the damage reaches the later checks.
                bytes.erase(at, 2 * (1 + random() % 4));
                break;
            default:
                // Two equal bytes keep the byte count even. Put between the bytes 61 00 of an a,
                // two backslash bytes give 61 5c 5c 00, whose second half is a real backslash
                // character.
                bytes.insert(at, 2, interesting[random() % sizeof interesting]);
                break;
            }
        }
        ASSERT_TRUE(vxtest::writeFileBytes(file, bytes));
        // The result is dropped on purpose, as both outcomes are allowed. Changes inside the key
        // are not undone, so later rounds start from whatever earlier ones left there.
        regFile::importFile(kTopPath, file.c_str(), report);
        // Stops at the first difference, because later rounds would be compared with a registry
        // that is already changed.
        ASSERT_EQ(before, outsideTheKey()) << "round " << round << ": " << testing::PrintToString(report.message);
    }
}

// A key that cannot be opened for writing writes nothing and says so.
TEST_F(regFileImport, aKeyThatCannotBeOpenedWritesNothing)
{
    const std::wstring tooLong = L"Software\\vxRegFileTest\\" + std::wstring(300, L'k'); // names hold at most 255
    // The section names exactly the key that is passed in, so the file is in scope and undamaged,
    // and the failure has to come from opening the key.
    const std::wstring file =
        writeFile(L"long.reg", L"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\" + tooLong +
                                   L"]\r\n\"a\"=\"x\"\r\n\r\n");
    regFileReport report;
    EXPECT_FALSE(regFile::importFile((L"HKEY_CURRENT_USER\\" + tooLong).c_str(), file.c_str(), report));
    EXPECT_EQ(regFileFailure::keyUnavailable, report.failure);
    EXPECT_NE(std::wstring::npos, report.message.find(L"nothing was imported"));
    // The parent did not exist before, and creating a long path can make parents first; a failed
    // import must not leave one behind.
    EXPECT_FALSE(vxtest::keyExists(HKEY_CURRENT_USER, L"Software\\vxRegFileTest"));
}

} // namespace
