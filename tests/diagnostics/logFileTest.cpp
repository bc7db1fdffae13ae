#include "diagnostics/logFile.h"

#include "diagnosticsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using diagtest::readBytes;
using diagtest::ScratchFolder;
using diagtest::utf16Bytes;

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
        return readBytes(path);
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
    EXPECT_EQ("onethree", readBytes(first));
    EXPECT_EQ("two", readBytes(second));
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
    EXPECT_EQ("2\r\n", readBytes(path));
}

TEST_F(LogFileTest, DeleteLogFileOnlyWhileLoggingIsOn)
{
    std::wstring path = folder.file(L"delete.txt");
    logFile::setLoggingEnabled(1);
    logFile::writeToLogFile(path.c_str(), 1);
    logFile::setLoggingEnabled(0);
    logFile::deleteLogFile(path.c_str());
    EXPECT_TRUE(diagtest::fileExists(path));
    logFile::setLoggingEnabled(1);
    logFile::deleteLogFile(path.c_str());
    EXPECT_FALSE(diagtest::fileExists(path));
}
