#include "diagnostics/logFile.h"
#include "diagnostics/logTimer.h"
#include "platform/support/uniqueHandle.h"

#include "diagnosticsTestSupport.h"
#include "support/AllocationFailure.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using diagtest::utf16Bytes;
using vxtest::readFileBytes;
using vxtest::ScratchFolder;

namespace {

// Logging is switched on only for the test that asks for it and off again afterwards.
class LogFileTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        logFile::setLoggingEnabled(1);
        logFile::closeSharedLogFile();
        logFile::setLoggingEnabled(0);
        logFile::setReportErrors(1);
    }

    std::string closeAndRead(const std::wstring& path)
    {
        logFile::closeSharedLogFile();
        return readFileBytes(path);
    }

    ScratchFolder folder;
};

struct WriterCase {
    const char* name;
    std::function<void(const wchar_t*)> write;
    std::string expected; // with logging on
};

const unsigned char kBytes[] = {0x00, 0x41, 0xff, 0x0a};

std::vector<WriterCase> everyWriter()
{
    const DWORD64 v = 0x0123456789abcdefULL;
    const DWORD64 n = 0xfedcba9876543210ULL;
    const DWORD64 h = 0x00000000000a0000ULL;
    const std::string vText = "0x0123456789abcdef";
    const std::string nText = "0xfedcba9876543210";
    const std::string hText = "0x00000000000a0000";
    return {
        {"indent", [](const wchar_t* f) { logFile::writeIndentToLogFile(f, 3); }, "   "},
        {"narrowText", [](const wchar_t* f) { logFile::writeToLogFile(f, "narrow text"); }, "narrow text"},
        {"decimal", [](const wchar_t* f) { logFile::writeToLogFile(f, -42); }, "-42\r\n"},
        {"hex32", [](const wchar_t* f) { logFile::writeToLogFile(f, static_cast<DWORD>(0xbeef)); }, "0x0000beef\r\n"},
        {"hex64", [=](const wchar_t* f) { logFile::writeToLogFile(f, v); }, vText + "\r\n"},
        {"wideText", [](const wchar_t* f) { logFile::writeToLogFile(f, L"wide \u00e9"); }, utf16Bytes(L"wide \u00e9")},
        {"textValue", [=](const wchar_t* f) { logFile::writeToLogFile(f, "tv", v); }, "tv " + vText + "\r\n"},
        {"textValueFlag", [=](const wchar_t* f) { logFile::writeToLogFile(f, "tf", v, TRUE); }, "tf " + vText + "\r\n"},
        {"wideTextValueFlag", [=](const wchar_t* f) { logFile::writeToLogFile(f, L"wf", v, FALSE); },
         "wf " + vText + "\r\n"},
        {"trace", [=](const wchar_t* f) { logFile::writeToLogFile(f, "t", v, 0x11u, 0x22u, TRUE); },
         "t " + vText + " timestamp:0x00000011 threadid:0x00000022\r\n"},
        {"traceHeap", [=](const wchar_t* f) { logFile::writeToLogFile(f, "t", v, h, 0x11u, 0x22u, TRUE); },
         "t " + vText + " heap:" + hText + " timestamp:0x00000011 threadid:0x00000022\r\n"},
        {"traceNewValue", [=](const wchar_t* f) { logFile::writeToLogFile(f, "t", v, n, h, 0x11u, 0x22u, FALSE); },
         "t " + vText + " -> " + nText + " heap:" + hText + " timestamp:0x00000011 threadid:0x00000022\r\n"},
        {"wideTrace", [=](const wchar_t* f) { logFile::writeToLogFile(f, L"w", v, 0x11u, 0x22u, TRUE); },
         "w " + vText + " timestamp:0x00000011 threadid:0x00000022\r\n"},
        {"wideTraceHeap", [=](const wchar_t* f) { logFile::writeToLogFile(f, L"w", v, h, 0x11u, 0x22u, TRUE); },
         "w " + vText + " heap:" + hText + " timestamp:0x00000011 threadid:0x00000022\r\n"},
        {"wideTraceNewValue", [=](const wchar_t* f) { logFile::writeToLogFile(f, L"w", v, n, h, 0x11u, 0x22u, TRUE); },
         "w " + vText + " -> " + nText + " heap:" + hText + " timestamp:0x00000011 threadid:0x00000022\r\n"},
        {"optimisedNarrow", [](const wchar_t* f) { logFile::optimisedOpenWriteClose(f, "on"); }, "on"},
        {"optimisedWide", [](const wchar_t* f) { logFile::optimisedOpenWriteClose(f, L"ow"); }, utf16Bytes(L"ow")},
        {"fixedLength", [](const wchar_t* f) { logFile::writeToLogFileFixedLength(f, kBytes, sizeof kBytes); },
         std::string(reinterpret_cast<const char*>(kBytes), sizeof kBytes)},
        {"bytes", [](const wchar_t* f) { logFile::writeToLogFileBytes(f, kBytes, 2); },
         std::string(reinterpret_cast<const char*>(kBytes), 2)},
        {"ansi", [](const wchar_t* f) { logFile::writeToLogFileANSI(f, L"ansi\u0141"); }, "ansiA"}, // low byte only
        {"error", [](const wchar_t* f) { logFile::writeErrorToLogFile(f, ERROR_ACCESS_DENIED, "op", "detail"); }, ""},
        {"wideError", [](const wchar_t* f) { logFile::writeErrorToLogFile(f, ERROR_ACCESS_DENIED, "op", L"d"); }, ""},
    };
}

} // namespace

TEST_F(LogFileTest, WithLoggingOffNoWriterCreatesAFile)
{
    ASSERT_EQ(0, logFile::getLoggingEnabled()); // off at start
    for (const WriterCase& c : everyWriter())
        c.write(folder.file(L"off.txt").c_str());
    logFile::writeThreadId(folder.file(L"off.txt").c_str());
    EXPECT_EQ(0, folder.entryCount());
}

// The composed writes of a logFile object are writers too: with logging off none of them
// creates or opens its file, whether it would close the file afterwards or leave it open.
TEST_F(LogFileTest, WithLoggingOffNoComposedWriteOfAnObjectOpensItsFile)
{
    ASSERT_EQ(0, logFile::getLoggingEnabled());
    const std::wstring path = folder.file(L"object.txt");
    const DWORD64 value = 0x1234;
    const std::vector<std::pair<const char*, std::function<void(logFile&, BOOL)>>> writes = {
        {"blanks", [](logFile& f, BOOL close) { f.appendBlanks(2, close); }},
        {"narrow text", [](logFile& f, BOOL close) { f.appendText("n", close); }},
        {"wide text", [](logFile& f, BOOL close) { f.appendText(L"w", close); }},
        {"stubString text", [](logFile& f, BOOL close) { f.appendText(stubString(L"s"), close); }},
        {"text as bytes", [](logFile& f, BOOL close) { f.appendTextAsBytes(L"b", close); }},
        {"bytes", [](logFile& f, BOOL close) { f.appendBytes(kBytes, sizeof kBytes, close); }},
        {"decimal line", [](logFile& f, BOOL close) { f.appendDecimalLine(1, close); }},
        {"hex32 line", [](logFile& f, BOOL close) { f.appendHex32Line(1, close); }},
        {"hex64 line", [](logFile& f, BOOL close) { f.appendHex64Line(1, close); }},
        {"text value line", [=](logFile& f, BOOL close) { f.appendTextValueLine("t", value, close); }},
        {"wide text value line", [=](logFile& f, BOOL close) { f.appendTextValueLine(L"t", value, close); }},
        {"trace line", [=](logFile& f, BOOL close) { f.appendTraceLine("t", value, nullptr, nullptr, 1, 2, close); }},
        {"wide trace line",
         [=](logFile& f, BOOL close) { f.appendTraceLine(L"t", value, &value, &value, 1, 2, close); }},
    };
    for (const auto& write : writes) {
        for (BOOL close : {TRUE, FALSE}) {
            logFile file;
            file.setFileName(path.c_str());
            write.second(file, close);
            EXPECT_FALSE(file.isOpen()) << write.first << " close " << close;
            EXPECT_EQ(0, folder.entryCount()) << write.first << " close " << close;
        }
    }
}

TEST_F(LogFileTest, EachWriterWritesItsLineFormat)
{
    logFile::setLoggingEnabled(1);
    for (const WriterCase& c : everyWriter()) {
        if (c.expected.empty())
            continue; // error reports are checked on their own
        std::wstring path = folder.file((std::wstring(L"w_") + std::wstring(c.name, c.name + strlen(c.name))).c_str());
        c.write(path.c_str());
        EXPECT_EQ(c.expected, closeAndRead(path)) << c.name;
    }
}

namespace {

// Whether some handle still holds the file: opening it without any sharing then fails.
bool heldOpen(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

} // namespace

TEST_F(LogFileTest, EachWriterClosesTheFileOrLeavesItOpenForTheNextWrite)
{
    logFile::setLoggingEnabled(1);
    const DWORD64 v = 1;
    const struct {
        const char* name;
        std::function<void(const wchar_t*)> write;
        bool leftOpen;
    } cases[] = {
        {"indent", [](const wchar_t* f) { logFile::writeIndentToLogFile(f, 1); }, false},
        {"narrowText", [](const wchar_t* f) { logFile::writeToLogFile(f, "t"); }, true},
        {"decimal", [](const wchar_t* f) { logFile::writeToLogFile(f, 1); }, false},
        {"hex32", [](const wchar_t* f) { logFile::writeToLogFile(f, static_cast<DWORD>(1)); }, true},
        {"hex64", [=](const wchar_t* f) { logFile::writeToLogFile(f, v); }, false},
        {"wideText", [](const wchar_t* f) { logFile::writeToLogFile(f, L"t"); }, true},
        {"stubString", [](const wchar_t* f) { logFile::writeToLogFile(stubString(f), stubString(L"t")); }, true},
        {"textValue", [=](const wchar_t* f) { logFile::writeToLogFile(f, "t", v); }, false},
        {"threadId", [](const wchar_t* f) { logFile::writeThreadId(f); }, true},
        {"textValueClose", [=](const wchar_t* f) { logFile::writeToLogFile(f, "t", v, TRUE); }, false},
        {"textValueKeep", [=](const wchar_t* f) { logFile::writeToLogFile(f, "t", v, FALSE); }, true},
        {"wideTextValueClose", [=](const wchar_t* f) { logFile::writeToLogFile(f, L"t", v, TRUE); }, false},
        {"wideTextValueKeep", [=](const wchar_t* f) { logFile::writeToLogFile(f, L"t", v, FALSE); }, true},
        {"traceClose", [=](const wchar_t* f) { logFile::writeToLogFile(f, "t", v, 1u, 1u, TRUE); }, false},
        {"traceKeep", [=](const wchar_t* f) { logFile::writeToLogFile(f, "t", v, 1u, 1u, FALSE); }, true},
        {"traceHeapClose", [=](const wchar_t* f) { logFile::writeToLogFile(f, "t", v, v, 1u, 1u, TRUE); }, false},
        {"traceHeapKeep", [=](const wchar_t* f) { logFile::writeToLogFile(f, "t", v, v, 1u, 1u, FALSE); }, true},
        {"traceNewClose", [=](const wchar_t* f) { logFile::writeToLogFile(f, "t", v, v, v, 1u, 1u, TRUE); }, false},
        {"traceNewKeep", [=](const wchar_t* f) { logFile::writeToLogFile(f, "t", v, v, v, 1u, 1u, FALSE); }, true},
        {"wideTraceClose", [=](const wchar_t* f) { logFile::writeToLogFile(f, L"t", v, 1u, 1u, TRUE); }, false},
        {"wideTraceKeep", [=](const wchar_t* f) { logFile::writeToLogFile(f, L"t", v, 1u, 1u, FALSE); }, true},
        {"wideTraceHeapClose", [=](const wchar_t* f) { logFile::writeToLogFile(f, L"t", v, v, 1u, 1u, TRUE); }, false},
        {"wideTraceHeapKeep", [=](const wchar_t* f) { logFile::writeToLogFile(f, L"t", v, v, 1u, 1u, FALSE); }, true},
        {"wideTraceNewClose", [=](const wchar_t* f) { logFile::writeToLogFile(f, L"t", v, v, v, 1u, 1u, TRUE); },
         false},
        {"wideTraceNewKeep", [=](const wchar_t* f) { logFile::writeToLogFile(f, L"t", v, v, v, 1u, 1u, FALSE); }, true},
        {"optimisedNarrow", [](const wchar_t* f) { logFile::optimisedOpenWriteClose(f, "t"); }, true},
        {"optimisedWide", [](const wchar_t* f) { logFile::optimisedOpenWriteClose(f, L"t"); }, true},
        {"fixedLength", [](const wchar_t* f) { logFile::writeToLogFileFixedLength(f, kBytes, 1); }, false},
        {"bytes", [](const wchar_t* f) { logFile::writeToLogFileBytes(f, kBytes, 1); }, true},
        {"ansi", [](const wchar_t* f) { logFile::writeToLogFileANSI(f, L"t"); }, true},
        {"error", [](const wchar_t* f) { logFile::writeErrorToLogFile(f, ERROR_ACCESS_DENIED, "op", "d"); }, true},
        {"wideError", [](const wchar_t* f) { logFile::writeErrorToLogFile(f, ERROR_ACCESS_DENIED, "op", L"d"); }, true},
    };
    for (const auto& c : cases) {
        const std::wstring path =
            folder.file((std::wstring(L"state_") + std::wstring(c.name, c.name + strlen(c.name))).c_str());
        c.write(path.c_str());
        ASSERT_TRUE(vxtest::fileExists(path)) << c.name;
        EXPECT_EQ(c.leftOpen, heldOpen(path)) << c.name;
        logFile::closeSharedLogFile();
        EXPECT_FALSE(heldOpen(path)) << c.name;
    }
}

TEST_F(LogFileTest, ThreadIdLineIsThe32BitHexadecimalId)
{
    logFile::setLoggingEnabled(1);
    std::wstring path = folder.file(L"tid.txt");
    logFile::writeThreadId(path.c_str());
    char expected[32];
    wsprintfA(expected, "0x%08lx\r\n", GetCurrentThreadId());
    EXPECT_EQ(expected, closeAndRead(path));
}

TEST_F(LogFileTest, LinesAreAppendedToAnExistingFile)
{
    logFile::setLoggingEnabled(1);
    std::wstring path = folder.file(L"append.txt");
    logFile::writeToLogFile(path.c_str(), 1); // closes
    logFile::writeToLogFile(path.c_str(), 2);
    logFile::writeToLogFile(path.c_str(), "open ");
    logFile::writeToLogFile(path.c_str(), "still open");
    EXPECT_EQ("1\r\n2\r\nopen still open", closeAndRead(path));
}

TEST_F(LogFileTest, FailedRegistryWriteReportsMessageOperationAndValueName)
{
    logFile::setLoggingEnabled(1);
    char message[3000] = {};
    ASSERT_NE(0u, FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, 5, 0x0400,
                                 message, sizeof message, nullptr));
    std::wstring path = folder.file(L"registry.txt");
    logFile::writeErrorToLogFile(path.c_str(), 5, "writeInt", "phiEnableLogging");
    EXPECT_EQ(std::string(message) + " : writeInt : phiEnableLogging", closeAndRead(path));
}

TEST_F(LogFileTest, WideErrorReportIsUtf16WithTheOperationWidened)
{
    logFile::setLoggingEnabled(1);
    wchar_t message[3000] = {};
    ASSERT_NE(0u, FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, 5, 0x0400,
                                 message, 3000, nullptr));
    std::wstring path = folder.file(L"wide.txt");
    logFile::writeErrorToLogFile(path.c_str(), 5, "writeWCharBuffer", L"valueName\u00e9");
    EXPECT_EQ(utf16Bytes(std::wstring(message) + L" : writeWCharBuffer : valueName\u00e9"), closeAndRead(path));
}

TEST_F(LogFileTest, ErrorReportWithoutDetailEndsInTheSeparator)
{
    logFile::setLoggingEnabled(1);
    std::wstring path = folder.file(L"nodetail.txt");
    logFile::writeErrorToLogFile(path.c_str(), 2, "Creating key", static_cast<const char*>(nullptr));
    std::string line = closeAndRead(path);
    ASSERT_GE(line.size(), 15u);
    EXPECT_EQ(" : Creating key", line.substr(line.size() - 15));
}

TEST_F(LogFileTest, ErrorReportWritesNothingForStatusZeroOrWithReportingOff)
{
    logFile::setLoggingEnabled(1);
    logFile::writeErrorToLogFile(folder.file(L"zero.txt").c_str(), 0, "op", "detail");
    logFile::writeErrorToLogFile(folder.file(L"zero.txt").c_str(), 0, "op", L"detail");
    logFile::setReportErrors(0);
    logFile::writeErrorToLogFile(folder.file(L"off.txt").c_str(), 5, "op", "detail");
    logFile::writeErrorToLogFile(folder.file(L"off.txt").c_str(), 5, "op", L"detail");
    EXPECT_EQ(0, folder.entryCount());
}

TEST_F(LogFileTest, LongErrorReportIsCutAt2999Characters)
{
    logFile::setLoggingEnabled(1);
    std::string longDetail(5000, 'x');
    std::wstring longWide(5000, L'y');
    std::wstring narrowPath = folder.file(L"long.txt");
    std::wstring widePath = folder.file(L"longw.txt");
    logFile::writeErrorToLogFile(narrowPath.c_str(), 5, "op", longDetail.c_str());
    logFile::writeErrorToLogFile(widePath.c_str(), 5, "op", longWide.c_str());
    std::string narrowLine = closeAndRead(narrowPath);
    std::string wideLine = closeAndRead(widePath);
    EXPECT_EQ(2999u, narrowLine.size());
    EXPECT_EQ('x', narrowLine.back());
    EXPECT_EQ(2999u * 2, wideLine.size());
    EXPECT_EQ('y', wideLine[wideLine.size() - 2]);
}

TEST_F(LogFileTest, ChangingTheFileNameClosesTheOpenFileFirst)
{
    logFile::setLoggingEnabled(1);
    std::wstring first = folder.file(L"first.txt");
    std::wstring second = folder.file(L"second.txt");
    logFile::writeToLogFile(first.c_str(), "one");  // leaves the file open
    logFile::writeToLogFile(second.c_str(), "two"); // another name: must not go into first.txt
    logFile::writeToLogFile(first.c_str(), "three");
    logFile::closeSharedLogFile();
    EXPECT_EQ("onethree", readFileBytes(first));
    EXPECT_EQ("two", readFileBytes(second));
}

TEST_F(LogFileTest, WritersKeepTheCallersLastError)
{
    std::wstring path = folder.file(L"lasterror.txt");
    for (int enabled : {0, 1}) {
        logFile::setLoggingEnabled(enabled);
        SetLastError(12345);
        logFile::writeToLogFile(path.c_str(), "x");
        logFile::writeErrorToLogFile(path.c_str(), 5, "op", "detail");
        logFile::writeErrorToLogFile(path.c_str(), 5, "op", L"detail");
        logFile::writeToLogFile(folder.file(L"missing\\sub\\file.txt").c_str(), 7); // cannot be opened
        logFile::flushFileBuffers();
        EXPECT_EQ(12345u, GetLastError()) << "logging " << enabled;
    }
}

TEST_F(LogFileTest, FileThatCannotBeOpenedIsSkippedAndItsErrorKept)
{
    logFile::setLoggingEnabled(1);
    logFile::writeToLogFile(folder.file(L"no\\such\\folder.txt").c_str(), 1);
    EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), logFile::getLastOpenError());
    std::wstring path = folder.file(L"fine.txt");
    logFile::writeToLogFile(path.c_str(), 2); // opens and closes
    EXPECT_EQ(0u, logFile::getLastOpenError());
    EXPECT_EQ("2\r\n", readFileBytes(path));
}

TEST_F(LogFileTest, DeleteLogFileOnlyWhileLoggingIsOn)
{
    std::wstring path = folder.file(L"delete.txt");
    logFile::setLoggingEnabled(1);
    logFile::writeToLogFile(path.c_str(), 1);
    logFile::setLoggingEnabled(0);
    logFile::deleteLogFile(path.c_str());
    EXPECT_TRUE(vxtest::fileExists(path));
    logFile::setLoggingEnabled(1);
    logFile::deleteLogFile(path.c_str());
    EXPECT_FALSE(vxtest::fileExists(path));
}

TEST_F(LogFileTest, StubStringWriterWritesUtf16AndStaysOpen)
{
    logFile::setLoggingEnabled(1);
    stubString path(folder.file(L"stub.txt").c_str());
    logFile::writeToLogFile(path, stubString(L"first \u20ac"));
    logFile::writeToLogFile(path, stubString(L"second"));
    EXPECT_EQ(utf16Bytes(L"first \u20acsecond"), closeAndRead(path.c_str()));
}

TEST_F(LogFileTest, InstanceWritesAndFileNames)
{
    logFile::setLoggingEnabled(1);
    std::wstring path = folder.file(L"instance.txt");
    logFile file;
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(nullptr, file.getFileName());
    file.setFileName(stubString(path.c_str()));
    EXPECT_STREQ(path.c_str(), file.getFileName());
    ASSERT_TRUE(file.openFile());
    file.writeDecimal(7);
    file.writeBlanks(2);
    file.writeHex32(0xA);
    file.writeText(stubString(L"S"));
    file.writeTextAsBytes(L"ab");
    file.setFileName(path.c_str()); // the same name: the file stays open
    EXPECT_TRUE(file.isOpen());
    file.closeFile();
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(std::string("7  0x0000000aS\0ab", 17), readFileBytes(path));
}

TEST_F(LogFileTest, SameFunctionNameKeepsItsNumberAndNewNamesGetTheNext)
{
    wchar_t first[64], again[64], second[64], narrowSame[64];
    logFile::anonymiseFunctionName(L"alpha::run", first, 64);
    logFile::anonymiseFunctionName(L"beta::run", second, 64);
    logFile::anonymiseFunctionName(L"alpha::run", again, 64);
    EXPECT_STREQ(L"Function_0x00000001", first);
    EXPECT_STREQ(L"Function_0x00000002", second);
    EXPECT_STREQ(first, again);

    logFile::setLoggingEnabled(1);
    std::wstring path = folder.file(L"names.txt");
    logFile::writeAnonymisedFunctionName(path.c_str(), "alpha::run");              // narrow, known
    logFile::writeAnonymisedFunctionName(path.c_str(), stubString(L"gamma::run")); // new
    logFile::writeAnonymisedFunctionName(path.c_str(), L"beta::run");
    logFile::anonymiseFunctionName(L"gamma::run", narrowSame, 64);
    EXPECT_STREQ(L"Function_0x00000003", narrowSame);
    EXPECT_EQ("Function_0x00000001Function_0x00000003Function_0x00000002", closeAndRead(path));
}

TEST_F(LogFileTest, FileNamesHaveTheirOwnNumbers)
{
    wchar_t built[64];
    logFile::anonymiseFunctionName(L"c:\\a.cpp", built, 64); // a function map entry does not count
    logFile::anonymiseFileName(L"c:\\b.cpp", built, 64);
    EXPECT_STREQ(L"FilenameMap_0x00000001", built);
    logFile::setLoggingEnabled(1);
    std::wstring path = folder.file(L"files.txt");
    logFile::writeAnonymisedFileName(path.c_str(), L"c:\\b.cpp");
    logFile::writeAnonymisedFileName(path.c_str(), L"c:\\a.cpp");
    EXPECT_EQ("Filename_0x00000001Filename_0x00000002", closeAndRead(path));
}

TEST_F(LogFileTest, AnonymisedNameIsCutToTheCallersBuffer)
{
    wchar_t small[6];
    wmemset(small, L'#', 6);
    logFile::anonymiseFunctionName(L"f", small, 6);
    EXPECT_STREQ(L"Funct", small);
    logFile::anonymiseFunctionName(nullptr, small, 6);
    EXPECT_STREQ(L"", small);
    logFile::anonymiseFunctionName(L"f", small, 0); // nothing to write into
    EXPECT_STREQ(L"", small);
}

TEST_F(LogFileTest, AnonymisedWritersWriteNothingWithLoggingOff)
{
    logFile::writeAnonymisedFunctionName(folder.file(L"a.txt").c_str(), L"x");
    logFile::writeAnonymisedFunctionName(folder.file(L"a.txt").c_str(), "x");
    logFile::writeAnonymisedFunctionName(folder.file(L"a.txt").c_str(), stubString(L"x"));
    logFile::writeAnonymisedFileName(folder.file(L"a.txt").c_str(), L"x");
    logFile::writeToLogFile(stubString(folder.file(L"b.txt").c_str()), stubString(L"x"));
    EXPECT_EQ(0, folder.entryCount());
}

TEST_F(LogFileTest, TimerWritesItsTextsAndTheElapsedTicks)
{
    logFile::setLoggingEnabled(1);
    std::wstring path = folder.file(L"timing.txt");
    logTimer notWritten("before the file is set");
    notWritten.stop();
    logFile::setTimingLogFile(path.c_str());
    logTimer two("load", "settings");
    logTimer one("save");
    logTimer none;
    Sleep(2);
    two.stop();
    one.stop();
    none.stop();
    two.stop(); // its texts are forgotten: only ticks
    logFile::setTimingLogFile(nullptr);
    std::string text = closeAndRead(path);
    // Each tick count is "0x" and 16 lower-case hexadecimal digits: blank them out to compare.
    std::string shape = text;
    for (size_t at = shape.find("0x"); at != std::string::npos; at = shape.find("0x", at + 1)) {
        ASSERT_LE(at + 18, shape.size()) << text;
        for (size_t i = at + 2; i < at + 18; ++i) {
            ASSERT_TRUE(isdigit(static_cast<unsigned char>(shape[i])) || (shape[i] >= 'a' && shape[i] <= 'f')) << text;
            shape[i] = '#';
        }
    }
    const std::string ticks = "0x################\r\n";
    EXPECT_EQ("load settings " + ticks + "save " + ticks + ticks + ticks, shape);
    EXPECT_EQ(std::string::npos, text.find("0x0000000000000000")); // time went by
}

namespace {

// A pipe whose writes block until the test reads them: a writer can be held in the middle of
// its write.
class blockingPipe {
public:
    blockingPipe()
    {
        wchar_t name[96];
        wsprintfW(name, L"\\\\.\\pipe\\vxdiag_%lu_%lu", GetCurrentProcessId(), GetTickCount());
        name_ = name;
        server_.reset(CreateNamedPipeW(name, PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 1, 0, nullptr));
    }
    const std::wstring& name() const { return name_; }
    DWORD available() const
    {
        DWORD total = 0;
        PeekNamedPipe(server_.get(), nullptr, 0, nullptr, &total, nullptr);
        return total;
    }
    std::string readSome()
    {
        char buffer[65536];
        DWORD read = 0;
        if (!ReadFile(server_.get(), buffer, sizeof buffer, &read, nullptr))
            return std::string();
        return std::string(buffer, read);
    }

private:
    std::wstring name_;
    uniqueKernelHandle server_;
};

HANDLE startThread(std::function<void()>* body)
{
    return CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            (*static_cast<std::function<void()>*>(p))();
            return 0;
        },
        body, 0, nullptr);
}

} // namespace

TEST_F(LogFileTest, WriterCalledWhileAnotherIsRunningDropsItsOutput)
{
    logFile::setLoggingEnabled(1);
    blockingPipe pipe;
    const std::string bigText(4 * 1024 * 1024, 'p');
    std::function<void()> firstWrite = [&] { logFile::writeToLogFile(pipe.name().c_str(), bigText.c_str()); };
    HANDLE first = startThread(&firstWrite);
    // Wait until the first writer is inside its write, blocked on the full pipe.
    for (int i = 0; i < 500 && pipe.available() == 0; ++i)
        Sleep(10);
    ASSERT_NE(0u, pipe.available());
    Sleep(100);
    ASSERT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(first, 0)) << "the pipe did not block the writer";

    std::wstring other = folder.file(L"dropped.txt");
    std::function<void()> secondWrite = [&] {
        logFile::writeToLogFile(other.c_str(), 5);
        logFile::writeToLogFile(pipe.name().c_str(), "second");
        logFile::writeErrorToLogFile(other.c_str(), 5, "op", "detail");
    };
    HANDLE second = startThread(&secondWrite);
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(second, 10000)) << "the second writer waited";
    // The same from the writing thread's side: still no file.
    EXPECT_FALSE(vxtest::fileExists(other));

    std::string received;
    DWORD started = GetTickCount();
    while ((WaitForSingleObject(first, 0) == WAIT_TIMEOUT || pipe.available() > 0) &&
           GetTickCount() - started < 20000) {
        if (pipe.available() > 0)
            received += pipe.readSome();
        else
            Sleep(1);
    }
    EXPECT_EQ(bigText.size(), received.size());
    EXPECT_EQ(std::string::npos, received.find("second"));
    WaitForSingleObject(second, INFINITE);
    CloseHandle(first);
    CloseHandle(second);
    logFile::closeSharedLogFile();
}

TEST_F(LogFileTest, NullFileNameWritesNothingAndKeepsTheOpenFile)
{
    logFile::setLoggingEnabled(1);
    std::wstring path = folder.file(L"kept.txt");
    logFile::writeToLogFile(path.c_str(), "a"); // left open
    for (const WriterCase& c : everyWriter())
        c.write(nullptr);
    logFile::writeToLogFile(path.c_str(), "b");
    EXPECT_EQ("ab", closeAndRead(path));
}

TEST_F(LogFileTest, WritingGoesOnAfterTheNameHeapWasDestroyed)
{
    logFile::setLoggingEnabled(1);
    std::wstring first = folder.file(L"heap1.txt");
    std::wstring second = folder.file(L"heap2.txt");
    logFile::writeToLogFile(first.c_str(), 1);
    logFile::destroyLogHeap();
    logFile::writeToLogFile(second.c_str(), 2);
    logFile::destroyLogHeap();
    logFile::writeToLogFile(first.c_str(), 3);
    EXPECT_EQ("1\r\n3\r\n", readFileBytes(first));
    EXPECT_EQ("2\r\n", readFileBytes(second));
}

// Two appenders of one file, each leaving it open: what one appends after the other's last line
// stays when the other closes (closing must not cut the file at the end of its own writes), and
// each line lands at the end of the file as it is then, never over the other's.
TEST_F(LogFileTest, AppendersOfOneFileNeverWriteOverOrCutEachOthersLines)
{
    logFile::setLoggingEnabled(1);
    const std::wstring path = folder.file(L"two.txt");
    logFile first;
    logFile second;
    first.setFileName(path.c_str());
    second.setFileName(path.c_str());
    first.appendText("first 1\r\n", FALSE);
    second.appendText("second 1\r\n", FALSE);
    first.appendText("first 2\r\n", FALSE);
    second.appendTextValueLine("second 2", 2, FALSE);
    first.closeFile();
    second.appendText("second 3\r\n", FALSE);
    second.closeFile();
    EXPECT_EQ("first 1\r\nsecond 1\r\nfirst 2\r\nsecond 2 0x0000000000000002\r\nsecond 3\r\n", readFileBytes(path));
}

// Another program appends meanwhile, more than the writer's next line: the writer's next line
// goes after it, not over it at the writer's own last position.
TEST_F(LogFileTest, AWriterThatKeptTheFileOpenAppendsAfterWhatOthersWroteMeanwhile)
{
    logFile::setLoggingEnabled(1);
    const std::wstring path = folder.file(L"other.txt");
    logFile::writeToLogFile(path.c_str(), "mine "); // left open
    {
        uniqueKernelHandle other(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(other.get() != INVALID_HANDLE_VALUE);
        SetFilePointer(other.get(), 0, nullptr, FILE_END);
        const char text[] = "another program's line\r\n";
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(other.get(), text, sizeof text - 1, &written, nullptr));
    }
    logFile::writeToLogFile(path.c_str(), "after");
    EXPECT_EQ("mine another program's line\r\nafter", closeAndRead(path));
}

// A name that the name map cannot keep (out of memory, at any allocation of its entry) gets 0,
// never a number that the next new name gets too. The numbers go on counting for the names
// that were kept. (Numbers are process-wide: this test only compares them with each other.)
TEST_F(LogFileTest, ANameThatCannotBeKeptGetsZeroAndNoNumberIsGivenTwice)
{
    wchar_t built[64];
    logFile::anonymiseFunctionName(L"oom::before", built, 64);
    const unsigned long before = wcstoul(built + wcslen(L"Function_"), nullptr, 16);
    ASSERT_GT(before, 0ul);
    unsigned long next = before + 1;
    unsigned int zeros = 0;
    vxtest::untilNoAllocationFails([&](unsigned int n) {
        const std::wstring name = L"oom::name" + std::to_wstring(n);
        vxtest::FailingAllocation failing(n);
        failing.run([&] {
            logFile::anonymiseFunctionName(name.c_str(), built, 64);
            return true;
        });
        EXPECT_FALSE(failing.escaped());
        const unsigned long got = wcstoul(built + wcslen(L"Function_"), nullptr, 16);
        if (got == 0) {
            ++zeros;
        } else {
            EXPECT_EQ(next, got) << "allocation " << n;
            next = got + 1;
        }
        // The name that follows gets the next number, never one given before.
        const std::wstring after = L"oom::after" + std::to_wstring(n);
        logFile::anonymiseFunctionName(after.c_str(), built, 64);
        EXPECT_EQ(next, wcstoul(built + wcslen(L"Function_"), nullptr, 16)) << "allocation " << n;
        ++next;
        return failing.fired();
    });
    EXPECT_GT(zeros, 0u);
}
