// The console's export and import commands on the product key in the registry sandbox: a round
// trip, files that are refused whole, and a product key that cannot be opened.
#include "appConsole/consoleCommands.h"
#include "consoleTestFixture.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The tests compare the registry before and after a command by raw type and bytes, with .reg files
// kept in a scratch folder. Export and import are checked together by a round trip, and import
// alone with files written here by hand. Two exit codes are kept apart: exitRegFileError when the
// file or the export fails, and exitRegistryError when a good file meets a product key that can't
// be opened.
const wchar_t kMakerKey[] = L"Software\\Tarnwell";
const wchar_t kProductKey[] = L"Software\\Tarnwell\\Velotracex64";

// A .reg file as Windows' tools write it: UTF-16LE with its byte order mark, CR LF.
void writeRegFile(const std::wstring& path, const std::wstring& text)
{
    // These two bytes are the UTF-16LE byte order mark.
    std::string bytes = "\xff\xfe";
    for (wchar_t ch : text) {
        // The low byte goes first: the bracket [ is 0x005B and becomes 5B 00.
        bytes += static_cast<char>(ch & 0xFF);
        bytes += static_cast<char>(ch >> 8);
    }
    // Opened without sharing, so the file can't be read until this handle closes at the end of the
    // function.
    uniqueKernelHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file.valid());
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
}

class ConsoleRegFileCommands : public vxtest::ConsoleTestFixture {
protected:
    // Leaves two keys with five values: four in the product key and one in the key below it. The
    // export test expects exactly these counts.
    static void storeSomeValues()
    {
        const DWORD one = 1;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegSetKeyValueW(HKEY_CURRENT_USER, kProductKey, L"fhiDebugScanFail", REG_DWORD, &one, sizeof one));
        const wchar_t text[] = L"C:\\a \"quoted\" path\\hook.txt";
        // For an array, sizeof counts bytes and includes the terminating null. The quotes and
        // backslashes in the text need escaping in a .reg file.
        ASSERT_EQ(ERROR_SUCCESS,
                  RegSetKeyValueW(HKEY_CURRENT_USER, kProductKey, L"fhiDebugLogFileName", REG_SZ, text, sizeof text));
        const BYTE flag = 1;
        ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_CURRENT_USER, kProductKey, L"aFlag", REG_BINARY, &flag, 1));
        const WORD small = 7; // a REG_DWORD of two bytes keeps its byte count
        // The dword: notation of .reg files stands for four bytes, so this value comes back
        // unchanged only if its two bytes are written in another form.
        ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_CURRENT_USER, kProductKey, L"short", REG_DWORD, &small, 2));
        ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_CURRENT_USER, (std::wstring(kProductKey) + L"\\below").c_str(),
                                                 L"inner", REG_DWORD, &one, sizeof one));
    }
    static std::map<std::wstring, vxtest::RawValue> values(const std::wstring& subKey)
    {
        return vxtest::keyValues(HKEY_CURRENT_USER, subKey);
    }
    // Equal sizes together with every expected name being found rule out extra values in the
    // actual key.
    static void expectSame(const std::map<std::wstring, vxtest::RawValue>& expected,
                           const std::map<std::wstring, vxtest::RawValue>& actual)
    {
        ASSERT_EQ(expected.size(), actual.size());
        for (const auto& value : expected) {
            auto other = actual.find(value.first);
            // Must stop here on a missing name, because the next lines dereference the iterator.
            ASSERT_NE(actual.end(), other) << vxtest::narrowText(value.first);
            EXPECT_EQ(value.second.type, other->second.type) << vxtest::narrowText(value.first);
            EXPECT_EQ(value.second.bytes, other->second.bytes) << vxtest::narrowText(value.first);
        }
    }

    // gtest builds a new fixture object for each test, so each test has its own scratch_ member.
    vxtest::ScratchFolder scratch_{L"vxConsoleRegFile"};
};

TEST_F(ConsoleRegFileCommands, anExportedProductKeyImportsBackWithEveryValueAndKey)
{
    storeSomeValues();
    // Both snapshots are taken before the export, because the keys are deleted later on.
    const auto product = values(kProductKey);
    const auto below = values(std::wstring(kProductKey) + L"\\below");
    const std::wstring file = scratch_.file(L"product key.reg");

    ASSERT_EQ(exitDone, run({L"export", file})) << vxtest::narrowText(err_.text());
    EXPECT_EQ(L"", err_.text());
    // Four values in the product key and one below make 5.
    EXPECT_EQ(0u, out_.text().find(L"Exported HKEY_CURRENT_USER\\Software\\Tarnwell\\Velotracex64 (2 keys, 5 values)"))
        << vxtest::narrowText(out_.text());

    // Import has to create both keys again; otherwise values left from before would make the
    // comparison pass.
    RegDeleteTreeW(HKEY_CURRENT_USER, kMakerKey);
    ASSERT_EQ(exitDone, run({L"import", file})) << vxtest::narrowText(err_.text());
    EXPECT_EQ(L"", err_.text());
    EXPECT_NE(std::wstring::npos, out_.text().find(L": 5 values written")) << vxtest::narrowText(out_.text());
    expectSame(product, values(kProductKey));
    expectSame(below, values(std::wstring(kProductKey) + L"\\below"));
}

TEST_F(ConsoleRegFileCommands, filesThatAreRefusedWriteNothingAndExitWith3)
{
    const std::wstring header = L"Windows Registry Editor Version 5.00\r\n\r\n";
    const std::wstring product = L"[HKEY_CURRENT_USER\\Software\\Tarnwell\\Velotracex64]\r\n";
    struct Case {
        const char* what;
        std::wstring text;
    };
    const Case cases[] = {
        {"another key as well",
         header + product +
             L"\"fhiDebugScanFail\"=dword:00000001\r\n\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n"
             L"\"x\"=dword:00000001\r\n\r\n"},
        {"no header", product + L"\"fhiDebugScanFail\"=dword:00000001\r\n\r\n"},
        {"bad hex", header + product + L"\"fhiDebugScanFail\"=dword:0000000g\r\n\r\n"},
        {"cut after the backslash of the last line", header + product + L"\"fhiDebugScanFail\"=hex(4):01,\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegDeleteTreeW(HKEY_CURRENT_USER, kMakerKey);
        const std::wstring file = scratch_.file(L"refused.reg");
        writeRegFile(file, c.text);
        EXPECT_EQ(exitRegFileError, run({L"import", file}));
        EXPECT_EQ(L"", out_.text());
        EXPECT_EQ(0u, err_.text().find(L"error: ")) << vxtest::narrowText(err_.text());
        EXPECT_FALSE(vxtest::keyExists(HKEY_CURRENT_USER, kProductKey));
        EXPECT_FALSE(vxtest::keyExists(HKEY_CURRENT_USER, L"Software\\Other"));
    }

    EXPECT_EQ(exitRegFileError, run({L"import", scratch_.file(L"no such file.reg")}));
    EXPECT_EQ(0u, err_.text().find(L"error: ")) << vxtest::narrowText(err_.text());
    EXPECT_FALSE(vxtest::keyExists(HKEY_CURRENT_USER, kProductKey));
}

TEST_F(ConsoleRegFileCommands, aProductKeyThatCannotBeOpenedGivesTheDialogsMessage)
{
    const std::wstring file = scratch_.file(L"good.reg");
    // The file is well formed and names just the product key, so the failure must come from the
    // registry.
    writeRegFile(file, L"Windows Registry Editor Version 5.00\r\n\r\n"
                       L"[HKEY_CURRENT_USER\\Software\\Tarnwell\\Velotracex64]\r\n"
                       L"\"fhiDebugScanFail\"=dword:00000001\r\n\r\n");
    uniqueKey maker;
    // A key that isn't volatile can't be created below a volatile one, so import fails on opening
    // the product key.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kMakerKey, 0, nullptr, REG_OPTION_VOLATILE,
                                             KEY_ALL_ACCESS, nullptr, maker.put(), nullptr));
    // Closing the handle doesn't remove the volatile key, which stays in place for the import.
    maker.close();
    EXPECT_EQ(exitRegistryError, run({L"import", file}));
    EXPECT_EQ(0u, err_.text().find(L"Error writing to registry, try again as administrator\r\n"))
        << vxtest::narrowText(err_.text());
    EXPECT_FALSE(vxtest::keyExists(HKEY_CURRENT_USER, kProductKey));

    // Nothing to export: the product key is not there.
    EXPECT_EQ(exitRegFileError, run({L"export", scratch_.file(L"out.reg")}));
    EXPECT_EQ(0u, err_.text().find(L"error: ")) << vxtest::narrowText(err_.text());
    // A failed export must not leave an empty or partial file behind.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(scratch_.file(L"out.reg").c_str()));
}

TEST_F(ConsoleRegFileCommands, anExportIntoAFolderThatDoesNotExistFailsWithExitCode3)
{
    // With values to export, the missing folder is the one reason left for the failure.
    storeSomeValues();
    EXPECT_EQ(exitRegFileError, run({L"export", scratch_.file(L"missing folder\\out.reg")}));
    EXPECT_EQ(L"", out_.text());
    EXPECT_EQ(0u, err_.text().find(L"error: ")) << vxtest::narrowText(err_.text());
}

} // namespace
