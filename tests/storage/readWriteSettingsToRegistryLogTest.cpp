// The registry back-end's report of failed writes to the diagnostics log.
#include "storage/registryBackEndFixture.h"

#include "containers/CVector.h"
#include "containers/hashMap.h"
#include "diagnostics/logFile.h"
#include "platform/framework/CString.h"
#include "platform/support/stubString.h"

#include <fstream>
#include <functional>
#include <iterator>

using vxtest::RegistryBackEnd;

namespace {

// The log file under a scratch folder of %TEMP%, deleted with the fixture.
class FailureReport : public RegistryBackEnd {
protected:
    void SetUp() override
    {
        RegistryBackEnd::SetUp();
        wchar_t temp[MAX_PATH];
        ASSERT_NE(0u, GetTempPathW(MAX_PATH, temp));
        folder = std::wstring(temp) + L"vxRegstoreLog-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(GetTickCount64());
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        logName = folder + L"\\settings.log";
        // Writes through a key opened for reading fail with access denied.
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, kKeyPath, 0, KEY_READ, readOnlyKey.put()));
        settings.setKey(readOnlyKey.get());
    }

    void TearDown() override
    {
        logFile::closeSharedLogFile();
        logFile::setLoggingEnabled(0);
        readOnlyKey.close();
        DeleteFileW(logName.c_str());
        RemoveDirectoryW(folder.c_str());
        RegistryBackEnd::TearDown();
    }

    bool logExists() const { return GetFileAttributesW(logName.c_str()) != INVALID_FILE_ATTRIBUTES; }

    std::string logBytes() const
    {
        logFile::closeSharedLogFile();
        std::ifstream in(logName.c_str(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static std::wstring systemMessage(DWORD status)
    {
        wchar_t text[1024] = {};
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, status, 0x0400, text, 1024,
                       nullptr);
        return text;
    }

    static std::string asBytes(const std::wstring& text)
    {
        return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    }

    std::wstring folder;
    std::wstring logName;
    uniqueKey readOnlyKey;
};

} // namespace

TEST_F(FailureReport, FailedWriteAddsOneLineWithMessageOperationAndValueName)
{
    logFile::setLoggingEnabled(1);
    EXPECT_FALSE(settings.writeInt(logName.c_str(), L"fhiDebugDoDisassembly", 1));
    ASSERT_TRUE(logExists());
    const std::wstring message = systemMessage(ERROR_ACCESS_DENIED);
    ASSERT_FALSE(message.empty());
    EXPECT_EQ(asBytes(message + L" : setting int value : fhiDebugDoDisassembly"), logBytes());
}

TEST_F(FailureReport, EveryWriteReportsItsOwnOperationText)
{
    logFile::setLoggingEnabled(1);
    const wchar_t* log = logName.c_str();
    wchar_t buffer[4] = L"abc";
    CStubVector<unsigned int> numbers;
    numbers.Add(1);
    readWriteSettings::dllMap dlls(10);
    dlls.SetAt(L"a.dll", 1);
    struct Case {
        const char* operation;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"setting char value", [&] { settings.writeChar(log, L"v", char(1)); }},
        {"setting unsigned char value", [&] { settings.writeUChar(log, L"v", static_cast<unsigned char>(1)); }},
        {"setting wchar_t value", [&] { settings.writeWChar(log, L"v", L'x'); }},
        {"setting int value", [&] { settings.writeInt(log, L"v", 1); }},
        {"setting unsigned int value", [&] { settings.writeUInt(log, L"v", 1u); }},
        {"setting double value", [&] { settings.writeDouble(log, L"v", 1.0); }},
        {"setting dword value", [&] { settings.writeDword(log, L"v", DWORD(1)); }},
        {"setting dword value", [&] { settings.writeWord(log, L"v", WORD(1)); }},
        {"setting unsigned __int64 value", [&] { settings.writeInt64(log, L"v", static_cast<__int64>(1)); }},
        {"setting unsigned __int64 value", [&] { settings.writeUInt64(log, L"v", 1ull); }},
        {"setting unsigned time_t value", [&] { settings.writeTimeT(log, L"v", time_t(1)); }},
        {"setting string value", [&] { settings.writeStubString(log, L"v", stubString(L"x")); }},
        {"setting string value", [&] { settings.writeCString(log, L"v", CString(L"x")); }},
        {"setting string value", [&] { settings.writeWCharBuffer(log, L"v", buffer, 4); }},
        {"setting string value", [&] { settings.writeBinary64(log, L"v", ULARGE_INTEGER{}); }},
        {"set value", [&] { settings.writeUIntArray(log, numbers, L"v"); }},
    };
    const std::wstring message = systemMessage(ERROR_ACCESS_DENIED);
    std::string expected;
    for (const Case& c : cases) {
        c.write();
        std::string operation = c.operation;
        const wchar_t* name = std::string(c.operation) == "set value" ? L"[v]I0" : L"v";
        expected += asBytes(message + L" : " + std::wstring(operation.begin(), operation.end()) + L" : " + name);
    }
    EXPECT_EQ(expected, logBytes());

    // The DLL map reports its failed name write; the number is then not attempted.
    DeleteFileW(logName.c_str());
    EXPECT_TRUE(settings.writeDllMap(log, dlls));
    EXPECT_EQ(asBytes(message + L" : set string value : [dll]S0"), logBytes());
}

// The narrow-name writes report through the narrow form: the line is narrow text.
TEST_F(FailureReport, NarrowNameWritesReportNarrowLines)
{
    logFile::setLoggingEnabled(1);
    EXPECT_FALSE(settings.writeStringA(logName.c_str(), "narrowValue", "text"));
    EXPECT_FALSE(settings.writeStubStringA(logName.c_str(), "narrowStub", stubString(L"text")));
    char message[1024] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_ACCESS_DENIED, 0x0400,
                   message, 1024, nullptr);
    EXPECT_EQ(std::string(message) + " : setting string value : narrowValue" + message +
                  " : setting string value : narrowStub",
              logBytes());
}

TEST_F(FailureReport, NothingIsWrittenWhileLoggingIsOff)
{
    EXPECT_FALSE(settings.writeInt(logName.c_str(), L"v", 1));
    EXPECT_FALSE(settings.writeStringA(logName.c_str(), "v", "x"));
    EXPECT_FALSE(logExists());
}

TEST_F(FailureReport, SuccessfulWritesAndWritesWithoutALogReportNothing)
{
    logFile::setLoggingEnabled(1);
    EXPECT_FALSE(settings.writeInt(nullptr, L"v", 1)); // fails, but no log is given
    readWriteSettingsToRegistry writable;
    writable.setKey(key);
    EXPECT_TRUE(writable.writeInt(logName.c_str(), L"v", 1));
    EXPECT_FALSE(logExists());
}
