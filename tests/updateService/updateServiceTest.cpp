// The registry update service as its users meet it: the real service program, started in the
// foreground as a child process on a pipe of the test's own (or once through the service
// control manager), the real client, real settings files written by the file back-end.
//
// The service is another process: the registry sandbox of the tests does not reach it, so it
// writes the prefix's real HKEY_USERS. Every test uses product key names of its own
// ("vxTest-<random>") and removes them afterwards, with the maker key when nothing else is
// left in it (RegDeleteKeyW refuses a key that has subkeys, so tests running at the same time
// never remove each other's keys).
#include "platform/support/uniqueHandle.h"
#include "support/RegistrySandbox.h"
#include "support/ScratchFolder.h"
#include "support/SettingsFileBytes.h"
#include "support/UpdateServiceProcess.h"

#include "platform/framework/CString.h"
#include "platform/serviceHelper/accountHelper.h"
#include "platform/serviceHelper/updateServiceProtocol.h"
#include "platform/serviceHelper/updateViaService.h"
#include "storage/readWriteSettingsToFile.h"
#include "storage/readWriteSettingsToRegistryCopy.h"

#include "containers/CVector.h"
#include "platform/support/stubString.h"

#include <aclapi.h>
#include <sddl.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

using vxtest::foregroundService;
using vxtest::pipeExists;
using vxtest::queryRawValue;
using vxtest::randomName;
using vxtest::RawValue;
using vxtest::runServiceCommand;
using vxtest::settingsRecord;
using vxtest::textBytes;
using vxtest::waitForPipe;

namespace {

std::wstring localServiceSid()
{
    wchar_t sid[260] = L"";
    accountHelper::convertAccountNameToSidString(L"LocalService", 260, sid);
    return sid;
}

std::wstring productKeyPath(const std::wstring& hive, const std::wstring& product)
{
    return hive + L"\\Software\\Tarnwell\\" + product;
}

bool keyExists(const std::wstring& path)
{
    return vxtest::keyExists(HKEY_USERS, path);
}

// Removes the product key, then the maker key if it is empty now.
void removeProductKey(const std::wstring& hive, const std::wstring& product)
{
    const std::wstring path = productKeyPath(hive, product);
    RegDeleteTreeW(HKEY_USERS, path.c_str());
    RegDeleteKeyW(HKEY_USERS, path.c_str());
    RegDeleteKeyW(HKEY_USERS, (hive + L"\\Software\\Tarnwell").c_str());
}

// Settings file bytes, built by hand so that they can be damaged.
std::string dword(DWORD value)
{
    return vxtest::dwordBytes(value);
}

// One exchange with the service, with bytes of the test's choosing.
struct exchange {
    bool answered = false;
    updateServiceProtocol::answer answer;
};

exchange sendRaw(const std::wstring& pipe, const std::string& bytes)
{
    exchange result;
    uniqueKernelHandle client;
    for (int attempt = 0; attempt < 200 && !client; ++attempt) {
        client.reset(CreateFileW(pipe.c_str(), GENERIC_READ | FILE_WRITE_DATA | FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                 OPEN_EXISTING, SECURITY_SQOS_PRESENT | SECURITY_IMPERSONATION, nullptr));
        if (!client && GetLastError() == ERROR_PIPE_BUSY)
            WaitNamedPipeW(pipe.c_str(), 100);
        else if (!client)
            return result;
    }
    DWORD mode = PIPE_READMODE_MESSAGE;
    SetNamedPipeHandleState(client.get(), &mode, nullptr, nullptr);
    DWORD written = 0, read = 0;
    BYTE answer[64];
    if (WriteFile(client.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        ReadFile(client.get(), answer, sizeof answer, &read, nullptr))
        result.answered = updateServiceProtocol::decodeAnswer(answer, read, result.answer);
    return result;
}

std::string requestBytes(WORD target, const std::wstring& product, const std::wstring& file)
{
    updateServiceProtocol::request request;
    request.target = target;
    request.productKey = product;
    request.settingsFile = file;
    std::vector<BYTE> bytes;
    updateServiceProtocol::encodeRequest(request, bytes);
    return std::string(bytes.begin(), bytes.end());
}

// Settings written through the file back-end, as the settings model writes them.
void writeSampleSettings(const std::wstring& path, DWORD number, const wchar_t* text)
{
    readWriteSettingsToFile writer;
    writer.setFileName(path.c_str());
    writer.writeDword(nullptr, L"sampleDword", number);
    writer.writeWord(nullptr, L"sampleWord", static_cast<WORD>(number));
    writer.writeUChar(nullptr, L"sampleFlag", static_cast<unsigned char>(1));
    writer.writeInt64(nullptr, L"sampleInt64", -static_cast<__int64>(number) * 0x100000001ll);
    writer.writeCString(nullptr, L"sampleText", CString(text));
    wchar_t buffer[260] = L"";
    wcscpy(buffer, text);
    writer.writeWCharBuffer(nullptr, L"samplePath", buffer, 260);
}

void expectSampleSettings(const std::wstring& keyPath, DWORD number, const wchar_t* text)
{
    RawValue value = queryRawValue(HKEY_USERS, keyPath, L"sampleDword");
    EXPECT_TRUE(value.present) << "sampleDword";
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), value.type);
    EXPECT_EQ(vxtest::dwordBytes(number), value.bytes);

    value = queryRawValue(HKEY_USERS, keyPath, L"sampleWord");
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), value.type);
    const WORD word = static_cast<WORD>(number);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&word), 2), value.bytes);

    value = queryRawValue(HKEY_USERS, keyPath, L"sampleFlag");
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), value.type);
    EXPECT_EQ(std::string(1, '\x01'), value.bytes);

    value = queryRawValue(HKEY_USERS, keyPath, L"sampleInt64");
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), value.type);
    const __int64 big = -static_cast<__int64>(number) * 0x100000001ll;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&big), 8), value.bytes);

    value = queryRawValue(HKEY_USERS, keyPath, L"sampleText");
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), value.type);
    EXPECT_EQ(textBytes(text), value.bytes);

    value = queryRawValue(HKEY_USERS, keyPath, L"samplePath");
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), value.type);
    EXPECT_EQ(vxtest::wideBytes(text, 261), value.bytes); // 260 characters and the added NUL
}

class UpdateServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pipe_ = L"\\\\.\\pipe\\" + randomName(L"vxTestUpdate");
        product_ = randomName(L"vxTest");
        sid_ = localServiceSid();
        ASSERT_FALSE(sid_.empty());
    }
    void TearDown() override
    {
        removeProductKey(L".DEFAULT", product_);
        removeProductKey(sid_, product_);
    }

    std::wstring defaultKey() const { return productKeyPath(L".DEFAULT", product_); }
    std::wstring localServiceKey() const { return productKeyPath(sid_, product_); }

    std::wstring pipe_;
    std::wstring product_;
    std::wstring sid_;
    vxtest::ScratchFolder folder_{L"vxUpdateServiceTest"};
};

} // namespace

TEST(AccountHelperTest, ServiceAccountsHaveTheirWellKnownSids)
{
    const struct {
        const wchar_t* name;
        const wchar_t* sid;
    } accounts[] = {
        {L"LocalService", L"S-1-5-19"},
        {L"NT AUTHORITY\\LocalService", L"S-1-5-19"},
        {L"NetworkService", L"S-1-5-20"},
        {L"LocalSystem", L"S-1-5-18"},
    };
    for (const auto& account : accounts) {
        wchar_t sid[260] = L"junk";
        EXPECT_TRUE(accountHelper::convertAccountNameToSidString(account.name, 260, sid)) << account.name;
        EXPECT_STREQ(account.sid, sid) << account.name;
    }
    // Too small a buffer (S-1-5-19 needs 9 characters), an unknown account: failure, empty.
    wchar_t small[8] = L"junk";
    EXPECT_FALSE(accountHelper::convertAccountNameToSidString(L"LocalService", 8, small));
    EXPECT_STREQ(L"", small);
    wchar_t sid[260] = L"junk";
    EXPECT_FALSE(accountHelper::convertAccountNameToSidString(L"vxNoSuchAccount-7f3a", 260, sid));
    EXPECT_STREQ(L"", sid);
}

TEST(UpdateServiceProtocolTest, RequestRoundTripAndLimits)
{
    const std::string bytes = requestBytes(updateTargetLocalServiceAccount, L"Velotracex64", L"C:\\a.tmp");
    ASSERT_EQ(20u + 2 * (12 + 8), bytes.size());
    EXPECT_EQ(std::string("TWRQ\x01\x00\x02\x00", 8), bytes.substr(0, 8));
    updateServiceProtocol::request copy;
    copy.version = updateServiceProtocol::registryCopyVersion;
    copy.target = updateTargetDefaultProfile;
    copy.productKey = L"Velotracex64";
    copy.settingsFile = L"C:\\a.tmp";
    std::vector<BYTE> copyBytes;
    ASSERT_TRUE(updateServiceProtocol::encodeRequest(copy, copyBytes));
    EXPECT_EQ(std::string("TWRQ\x02\x00\x01\x00", 8), std::string(copyBytes.begin(), copyBytes.begin() + 8));
    updateServiceProtocol::request decodedCopy;
    ASSERT_EQ(updateStatusSuccess, updateServiceProtocol::decodeRequest(copyBytes.data(),
                                                                        static_cast<DWORD>(copyBytes.size()), decodedCopy));
    EXPECT_EQ(updateServiceProtocol::registryCopyVersion, decodedCopy.version);
    copy.version = 3;
    EXPECT_FALSE(updateServiceProtocol::encodeRequest(copy, copyBytes));
    EXPECT_EQ(dword(static_cast<DWORD>(bytes.size())) + dword(12) + dword(8), bytes.substr(8, 12));
    updateServiceProtocol::request decoded;
    ASSERT_EQ(updateStatusSuccess, updateServiceProtocol::decodeRequest(reinterpret_cast<const BYTE*>(bytes.data()),
                                                                        static_cast<DWORD>(bytes.size()), decoded));
    EXPECT_EQ(updateTargetLocalServiceAccount, decoded.target);
    EXPECT_EQ(L"Velotracex64", decoded.productKey);
    EXPECT_EQ(L"C:\\a.tmp", decoded.settingsFile);

    std::vector<BYTE> unused;
    updateServiceProtocol::request tooLong;
    tooLong.productKey.assign(256, L'k');
    tooLong.settingsFile = L"C:\\a";
    EXPECT_FALSE(updateServiceProtocol::encodeRequest(tooLong, unused));

    EXPECT_TRUE(updateServiceProtocol::isPlainKeyName(L"Velotracex64"));
    EXPECT_FALSE(updateServiceProtocol::isPlainKeyName(L""));
    EXPECT_FALSE(updateServiceProtocol::isPlainKeyName(L"Velotracex64\\..\\Other"));
    EXPECT_FALSE(updateServiceProtocol::isPlainKeyName(std::wstring(L"a\0b", 3)));
    EXPECT_FALSE(updateServiceProtocol::isPlainKeyName(std::wstring(256, L'k')));
    EXPECT_TRUE(updateServiceProtocol::isFullLocalPath(L"C:\\users\\a\\VXX1.tmp"));
    EXPECT_FALSE(updateServiceProtocol::isFullLocalPath(L"VXX1.tmp"));
    EXPECT_FALSE(updateServiceProtocol::isFullLocalPath(L"\\\\server\\share\\VXX1.tmp"));
    EXPECT_FALSE(updateServiceProtocol::isFullLocalPath(L"\\\\?\\C:\\VXX1.tmp"));
}

// Requests are outside input: randomly damaged requests of both versions decode or are
// refused, never read past their bytes, and a decoded request's texts fit in its bytes.
TEST(UpdateServiceProtocolTest, DamagedRequestsDecodeWithinTheirBytesOrAreRefused)
{
    std::mt19937 random(20260612);
    for (int round = 0; round < 4000; ++round) {
        updateServiceProtocol::request valid;
        valid.version = round % 2 ? updateServiceProtocol::registryCopyVersion : updateServiceProtocol::settingsFileVersion;
        valid.target = updateTargetDefaultProfile;
        valid.productKey = L"Velotracex64";
        valid.settingsFile = L"C:\\users\\someone\\VXX12.tmp";
        std::vector<BYTE> bytes;
        ASSERT_TRUE(updateServiceProtocol::encodeRequest(valid, bytes));
        switch (random() % 3) {
        case 0:
            for (int n = 1 + random() % 4; n > 0; --n)
                bytes[random() % bytes.size()] = static_cast<BYTE>(random());
            break;
        case 1: {
            const size_t at = random() % (bytes.size() - 3);
            const DWORD choices[] = {0xFFFFFFFF, 0x7FFFFFFF, 0, 1, 2, 20, static_cast<DWORD>(random())};
            const DWORD value = choices[random() % 7];
            memcpy(&bytes[at], &value, 4);
            break;
        }
        default:
            bytes.resize(random() % bytes.size());
            break;
        }
        // An exact-size copy, so that a read past the end would leave the block.
        std::unique_ptr<BYTE[]> exact(new BYTE[bytes.size() + 1]);
        memcpy(exact.get(), bytes.data(), bytes.size());
        updateServiceProtocol::request decoded;
        const updateStatus status =
            updateServiceProtocol::decodeRequest(exact.get(), static_cast<DWORD>(bytes.size()), decoded);
        if (status == updateStatusSuccess) {
            EXPECT_EQ(bytes.size(), 20 + 2 * (decoded.productKey.size() + decoded.settingsFile.size())) << round;
            EXPECT_TRUE(decoded.version == 1 || decoded.version == 2) << round;
        } else {
            EXPECT_TRUE(status == updateStatusMalformedRequest || status == updateStatusUnsupportedVersion) << round;
        }
    }
}

TEST_F(UpdateServiceTest, ClientCopiesSettingsFileToDefaultProfileAndLocalService)
{
    foregroundService service(pipe_);
    ASSERT_TRUE(service.start());
    const std::wstring file = folder_.file(L"VXX1.tmp");
    writeSampleSettings(file, 0x12345678, L"C:\\Logs\\hook.txt");

    ASSERT_TRUE(updateViaService::updateRegistrySettings(pipe_.c_str(), product_.c_str(), file.c_str()));
    // The call returns when the service is done with the file: the caller may delete it.
    EXPECT_TRUE(keyExists(defaultKey()));
    expectSampleSettings(defaultKey(), 0x12345678, L"C:\\Logs\\hook.txt");
    EXPECT_FALSE(keyExists(localServiceKey()));

    writeSampleSettings(file, 77, L"second");
    ASSERT_TRUE(
        updateViaService::updateRegistrySettingsLocalServiceAccount(pipe_.c_str(), product_.c_str(), file.c_str()));
    EXPECT_TRUE(DeleteFileW(file.c_str()));
    expectSampleSettings(localServiceKey(), 77, L"second");
    expectSampleSettings(defaultKey(), 0x12345678, L"C:\\Logs\\hook.txt"); // untouched

    EXPECT_EQ(0, service.stop());
    EXPECT_FALSE(pipeExists(pipe_));
}

// A registry copy (a version 2 request) arrives as the direct write would leave the key: a list
// that was longer before is shorter afterwards, and flags keep their registry type.
TEST_F(UpdateServiceTest, RegistryCopiesDeleteWhatTheDirectWriteDeletes)
{
    foregroundService service(pipe_);
    ASSERT_TRUE(service.start());
    const std::wstring file = folder_.file(L"VXXcopy.tmp");
    auto copyList = [&](std::initializer_list<const wchar_t*> texts, bool localService) {
        CVector<stubString*> list;
        for (const wchar_t* text : texts)
            list.Add(new stubString(text));
        {
            readWriteSettingsToRegistryCopy writer;
            writer.setFileName(file.c_str());
            writer.deleteStringArrayValues(L"paths", 1000);
            writer.writeStringArray(nullptr, list, L"paths");
            writer.writeChar(nullptr, L"flag", static_cast<char>(list.GetCount()));
            EXPECT_TRUE(writer.flush());
        }
        for (unsigned int i = 0; i < list.GetCount(); ++i)
            delete list.GetAt(i);
        return localService ? updateViaService::updateRegistryCopyLocalServiceAccount(pipe_.c_str(), product_.c_str(),
                                                                                      file.c_str())
                            : updateViaService::updateRegistryCopy(pipe_.c_str(), product_.c_str(), file.c_str());
    };
    for (bool localService : {false, true}) {
        const std::wstring key = localService ? localServiceKey() : defaultKey();
        ASSERT_TRUE(copyList({L"a", L"b", L"c", L"d", L"e"}, localService));
        EXPECT_EQ(6u, vxtest::keyValues(HKEY_USERS, key).size());
        ASSERT_TRUE(copyList({L"x", L"y"}, localService));
        const auto values = vxtest::keyValues(HKEY_USERS, key);
        EXPECT_EQ(3u, values.size());
        EXPECT_EQ(textBytes(L"x"), values.at(L"[paths]SS0").bytes);
        EXPECT_EQ(textBytes(L"y"), values.at(L"[paths]SS1").bytes);
        EXPECT_EQ(static_cast<DWORD>(REG_BINARY), values.at(L"flag").type);
        EXPECT_EQ(std::string(1, '\x02'), values.at(L"flag").bytes);
        ASSERT_TRUE(copyList({}, localService)); // emptied
        EXPECT_EQ(1u, vxtest::keyValues(HKEY_USERS, key).size());
    }

    // A copy is not a settings file: as version 1 it is refused whole (REG_BINARY, deletions).
    copyList({L"z"}, false);
    const exchange refused = sendRaw(pipe_, requestBytes(updateTargetDefaultProfile, product_, file));
    ASSERT_TRUE(refused.answered);
    EXPECT_EQ(static_cast<DWORD>(updateStatusFileDamaged), refused.answer.status);
    // A plain settings file is also a registry copy, with the same meaning.
    writeSampleSettings(file, 4321, L"plain file as a copy");
    EXPECT_TRUE(updateViaService::updateRegistryCopy(pipe_.c_str(), product_.c_str(), file.c_str()));
    expectSampleSettings(defaultKey(), 4321, L"plain file as a copy");
    EXPECT_TRUE(DeleteFileW(file.c_str()));
    EXPECT_EQ(0, service.stop());
}

TEST_F(UpdateServiceTest, ClientFailsWhenNoServiceRuns)
{
    const std::wstring file = folder_.file(L"VXX2.tmp");
    writeSampleSettings(file, 1, L"x");
    const ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(updateViaService::updateRegistrySettings(pipe_.c_str(), product_.c_str(), file.c_str()));
    EXPECT_FALSE(updateViaService::updateRegistryCopy(pipe_.c_str(), product_.c_str(), file.c_str()));
    EXPECT_FALSE(updateViaService::updateRegistryCopyLocalServiceAccount(pipe_.c_str(), product_.c_str(), file.c_str()));
    EXPECT_LT(GetTickCount64() - start, 5000u); // no wait for a service that is not there
    EXPECT_FALSE(keyExists(defaultKey()));
}

TEST_F(UpdateServiceTest, BadRequestsAreAnsweredWithAnErrorAndChangeNothing)
{
    foregroundService service(pipe_);
    ASSERT_TRUE(service.start());

    const std::string good = settingsRecord(L"a", REG_DWORD, dword(5));
    const std::wstring goodFile = folder_.file(L"good.tmp");
    ASSERT_TRUE(vxtest::writeFileBytes(goodFile, dword(1) + good));
    const std::string goodRequest = requestBytes(updateTargetDefaultProfile, product_, goodFile);

    // Settings files that the file back-end would take in part: the service takes none of them.
    struct {
        const char* what;
        std::string bytes;
        DWORD status;
    } files[] = {
        {"empty file", "", updateStatusFileDamaged},
        {"count cut short", "\x01\x00", updateStatusFileDamaged},
        {"more records counted than present", dword(2) + good, updateStatusFileDamaged},
        {"second record cut short", dword(2) + good + settingsRecord(L"b", REG_DWORD, dword(6)).substr(0, 9),
         updateStatusFileDamaged},
        {"bytes after the last record", dword(1) + good + "x", updateStatusFileDamaged},
        {"odd name byte count", dword(2) + good + dword(3) + "b\0\0" + dword(4) + dword(0), updateStatusFileDamaged},
        {"name without its NUL", dword(2) + good + dword(2) + "b\0" + dword(4) + dword(0), updateStatusFileDamaged},
        {"NUL inside a name", dword(2) + good + dword(6) + std::string("b\0\0\0c\0\0\0", 6) + dword(4) + dword(0),
         updateStatusFileDamaged},
        {"type the format does not have", dword(2) + good + settingsRecord(L"b", REG_BINARY, "\x01"),
         updateStatusFileDamaged},
        {"data longer than the file", dword(1) + dword(4) + textBytes(L"b") + dword(4) + dword(100) + "abcd",
         updateStatusFileDamaged},
        {"too many records", dword(65537) + good, updateStatusFileTooLarge},
        {"too many bytes", dword(1) + settingsRecord(L"big", REG_SZ, std::string(8 * 1024 * 1024, 'x')),
         updateStatusFileTooLarge},
    };
    for (const auto& bad : files) {
        const std::wstring file = folder_.file(L"bad.tmp");
        ASSERT_TRUE(vxtest::writeFileBytes(file, bad.bytes)) << bad.what;
        const exchange result = sendRaw(pipe_, requestBytes(updateTargetDefaultProfile, product_, file));
        ASSERT_TRUE(result.answered) << bad.what;
        EXPECT_EQ(bad.status, result.answer.status) << bad.what;
        EXPECT_FALSE(keyExists(defaultKey())) << bad.what;
    }

    std::string truncated = goodRequest.substr(0, goodRequest.size() - 2);
    std::string wrongLength = goodRequest;
    wrongLength[8] = static_cast<char>(wrongLength[8] + 2);
    std::string version3 = goodRequest;
    version3[4] = 3;
    std::string wrongMagic = goodRequest;
    wrongMagic[0] = 'X';
    std::mt19937 random(42);
    std::string garbage(300, '\0');
    for (char& c : garbage)
        c = static_cast<char>(random());
    const std::wstring lockedFile = folder_.file(L"locked.tmp");
    ASSERT_TRUE(vxtest::writeFileBytes(lockedFile, dword(1) + good));
    HANDLE lock = CreateFileW(lockedFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, lock);
    const WORD dflt = updateTargetDefaultProfile;
    struct {
        const char* what;
        std::string bytes;
        DWORD status;
    } requests[] = {
        {"garbage", garbage, updateStatusMalformedRequest},
        {"a few bytes", "TW", updateStatusMalformedRequest},
        {"truncated request", truncated, updateStatusMalformedRequest},
        {"byte count that does not match", wrongLength, updateStatusMalformedRequest},
        {"longer than any request", goodRequest + std::string(70000, 'x'), updateStatusMalformedRequest},
        {"wrong magic", wrongMagic, updateStatusMalformedRequest},
        {"version 3", version3, updateStatusUnsupportedVersion},
        {"unknown target", requestBytes(7, product_, goodFile), updateStatusUnknownTarget},
        {"product key with a backslash", requestBytes(dflt, product_ + L"\\Sub", goodFile), updateStatusBadProductKey},
        {"product key going up", requestBytes(dflt, L"..\\..\\" + product_, goodFile), updateStatusBadProductKey},
        {"product key with a NUL", requestBytes(dflt, product_ + std::wstring(1, L'\0') + L"x", goodFile),
         updateStatusBadProductKey},
        {"relative file name", requestBytes(dflt, product_, L"good.tmp"), updateStatusBadFileName},
        {"network file name", requestBytes(dflt, product_, L"\\\\localhost\\c$\\good.tmp"), updateStatusBadFileName},
        {"device file name", requestBytes(dflt, product_, L"\\\\.\\pipe\\" + pipe_.substr(9)), updateStatusBadFileName},
        {"missing file", requestBytes(dflt, product_, folder_.file(L"missing.tmp")), updateStatusFileNotReadable},
        {"folder", requestBytes(dflt, product_, folder_.file(L"")), updateStatusFileNotReadable},
        {"file locked by its writer", requestBytes(dflt, product_, lockedFile), updateStatusFileNotReadable},
    };
    for (const auto& bad : requests) {
        const exchange result = sendRaw(pipe_, bad.bytes);
        ASSERT_TRUE(result.answered) << bad.what;
        EXPECT_EQ(bad.status, result.answer.status) << bad.what;
        EXPECT_EQ(0u, result.answer.valuesWritten) << bad.what;
        EXPECT_FALSE(keyExists(defaultKey())) << bad.what;
        EXPECT_FALSE(keyExists(productKeyPath(L".DEFAULT", product_ + L"\\Sub"))) << bad.what;
    }
    CloseHandle(lock);

    // A client that connects and leaves without a word.
    HANDLE silent = CreateFileW(pipe_.c_str(), GENERIC_READ | FILE_WRITE_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, silent);
    CloseHandle(silent);

    // The service goes on serving.
    const exchange served = sendRaw(pipe_, goodRequest);
    ASSERT_TRUE(served.answered);
    EXPECT_EQ(static_cast<DWORD>(updateStatusSuccess), served.answer.status);
    EXPECT_EQ(1u, served.answer.valuesWritten);
    EXPECT_EQ(dword(5), queryRawValue(HKEY_USERS, defaultKey(), L"a").bytes);
    EXPECT_EQ(0, service.stop());
}

// Settings files are outside input that the service applies for callers who may not write the
// key: randomly damaged copies of a good file are refused with nothing written, or applied
// whole, every value with the type and exactly the bytes of its record (a text whose NUL was
// damaged away included), and the service goes on serving.
TEST_F(UpdateServiceTest, RandomlyDamagedSettingsFilesAreRefusedOrAppliedWhole)
{
    foregroundService service(pipe_);
    ASSERT_TRUE(service.start());
    const std::wstring file = folder_.file(L"VXXdamaged.tmp");
    writeSampleSettings(file, 0x01020304, L"C:\\Logs\\damaged.txt");
    std::string original = vxtest::readFileBytes(file);
    ASSERT_GT(original.size(), 4u);
    const std::string request = requestBytes(updateTargetDefaultProfile, product_, file);
    std::mt19937 random(20260613);
    int appliedWhole = 0, refused = 0;
    for (int round = 0; round < 1000; ++round) {
        std::string bytes = original;
        vxtest::damageRandomly(bytes, random);
        ASSERT_TRUE(vxtest::writeFileBytes(file, bytes));
        RegDeleteTreeW(HKEY_USERS, defaultKey().c_str());
        RegDeleteKeyW(HKEY_USERS, defaultKey().c_str());
        const exchange result = sendRaw(pipe_, request);
        ASSERT_TRUE(result.answered) << "round " << round;
        const std::map<std::wstring, RawValue> stored = vxtest::keyValues(HKEY_USERS, defaultKey());
        if (result.answer.status != updateStatusSuccess) {
            EXPECT_TRUE(result.answer.status == updateStatusFileDamaged ||
                        result.answer.status == updateStatusFileTooLarge)
                << "round " << round << ": status " << result.answer.status;
            EXPECT_TRUE(stored.empty()) << "round " << round;
            ++refused;
            continue;
        }
        // What the file holds: every record, a later one of a name replacing an earlier one.
        readWriteSettingsToFile expected;
        ASSERT_TRUE(expected.loadFromMemory(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()));
        EXPECT_EQ(expected.getValues().size(), result.answer.valuesWritten) << "round " << round;
        for (const auto& item : expected.getValues()) {
            const std::wstring name(item.first);
            const RawValue value = queryRawValue(HKEY_USERS, defaultKey(), name);
            // The registry's names ignore case: of two records whose names differ only in case
            // the later one is stored.
            bool laterOfTheSameName = false;
            for (const auto& other : expected.getValues())
                laterOfTheSameName =
                    laterOfTheSameName ||
                    (other.first > item.first && _wcsicmp(std::wstring(other.first).c_str(), name.c_str()) == 0);
            ASSERT_TRUE(value.present) << "round " << round;
            if (laterOfTheSameName)
                continue;
            EXPECT_EQ(item.second.type, value.type) << "round " << round;
            EXPECT_EQ(item.second.data, value.bytes) << "round " << round;
        }
        ++appliedWhole;
    }
    std::printf("[ info ] %d damaged files applied whole, %d refused\n", appliedWhole, refused);
    EXPECT_GT(appliedWhole, 100);
    EXPECT_GT(refused, 300);
    // Still serving.
    writeSampleSettings(file, 8, L"after the damage");
    EXPECT_TRUE(updateViaService::updateRegistrySettings(pipe_.c_str(), product_.c_str(), file.c_str()));
    expectSampleSettings(defaultKey(), 8, L"after the damage");
    EXPECT_TRUE(DeleteFileW(file.c_str()));
    EXPECT_EQ(0, service.stop());
}

TEST_F(UpdateServiceTest, ManyClientsAtOnceEachGetTheirOwnValuesWritten)
{
    foregroundService service(pipe_);
    ASSERT_TRUE(service.start());
    const int clients = 32, requestsPerClient = 20;
    std::atomic<int> succeeded{0};
    std::vector<std::thread> threads;
    const ULONGLONG start = GetTickCount64();
    for (int client = 0; client < clients; ++client) {
        threads.emplace_back([&, client] {
            for (int request = 0; request < requestsPerClient; ++request) {
                wchar_t name[64];
                swprintf(name, 64, L"VXX-%02d-%02d.tmp", client, request);
                const std::wstring file = folder_.file(name);
                {
                    readWriteSettingsToFile writer;
                    writer.setFileName(file.c_str());
                    wchar_t valueName[64];
                    swprintf(valueName, 64, L"client%02d_request%02d", client, request);
                    writer.writeDword(nullptr, valueName, static_cast<DWORD>(client * 1000 + request));
                    swprintf(valueName, 64, L"client%02d_text%02d", client, request);
                    writer.writeCString(nullptr, valueName, CString(name));
                }
                const bool toDefault = (client + request) % 2 == 0;
                const int ok =
                    toDefault ? updateViaService::updateRegistrySettings(pipe_.c_str(), product_.c_str(), file.c_str())
                              : updateViaService::updateRegistrySettingsLocalServiceAccount(
                                    pipe_.c_str(), product_.c_str(), file.c_str());
                if (ok)
                    ++succeeded;
                DeleteFileW(file.c_str());
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    const double seconds = (GetTickCount64() - start) / 1000.0;
    std::printf("[ benchmark ] %d requests of %d clients in %.2f s: %.0f requests per second\n",
                clients * requestsPerClient, clients, seconds,
                clients * requestsPerClient / (seconds > 0 ? seconds : 1));
    EXPECT_EQ(clients * requestsPerClient, succeeded.load());

    int found = 0;
    for (int client = 0; client < clients; ++client) {
        for (int request = 0; request < requestsPerClient; ++request) {
            const bool toDefault = (client + request) % 2 == 0;
            const std::wstring key = toDefault ? defaultKey() : localServiceKey();
            const std::wstring otherKey = toDefault ? localServiceKey() : defaultKey();
            wchar_t valueName[64], text[64];
            swprintf(valueName, 64, L"client%02d_request%02d", client, request);
            const RawValue number = queryRawValue(HKEY_USERS, key, valueName);
            EXPECT_EQ(vxtest::dwordBytes(static_cast<DWORD>(client * 1000 + request)), number.bytes)
                << client << "/" << request;
            EXPECT_FALSE(queryRawValue(HKEY_USERS, otherKey, valueName).present);
            swprintf(valueName, 64, L"client%02d_text%02d", client, request);
            swprintf(text, 64, L"VXX-%02d-%02d.tmp", client, request);
            const RawValue named = queryRawValue(HKEY_USERS, key, valueName);
            EXPECT_EQ(textBytes(text), named.bytes);
            found += number.present && named.present;
        }
    }
    EXPECT_EQ(clients * requestsPerClient, found);

    // Still serving.
    const std::wstring file = folder_.file(L"after.tmp");
    writeSampleSettings(file, 9, L"after");
    EXPECT_TRUE(updateViaService::updateRegistrySettings(pipe_.c_str(), product_.c_str(), file.c_str()));
    expectSampleSettings(defaultKey(), 9, L"after");
    EXPECT_EQ(0, service.stop());
    EXPECT_FALSE(pipeExists(pipe_));
}

TEST_F(UpdateServiceTest, StopsOnRequestAndLeavesNoPipe)
{
    foregroundService service(pipe_);
    ASSERT_TRUE(service.start());
    // A client connected and waiting does not hold the service up.
    HANDLE idle = CreateFileW(pipe_.c_str(), GENERIC_READ | FILE_WRITE_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, idle);
    service.sendLine("stop\n");
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(service.process(), 30000));
    EXPECT_EQ(0, service.stop());
    EXPECT_FALSE(pipeExists(pipe_));
    HANDLE after = CreateFileW(pipe_.c_str(), GENERIC_READ | FILE_WRITE_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(INVALID_HANDLE_VALUE, after);
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    CloseHandle(idle);
}

TEST_F(UpdateServiceTest, RefusesToServeAPipeSomebodyElseMadeFirst)
{
    HANDLE squatter =
        CreateNamedPipeW(pipe_.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_WAIT, 4, 4096, 4096, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, squatter);
    EXPECT_EQ(2, runServiceCommand(L"console --pipe " + pipe_));
    // Nobody came to the squatter's instance, and no instance was added beside it.
    HANDLE client = CreateFileW(pipe_.c_str(), GENERIC_READ | FILE_WRITE_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, client);
    HANDLE second = CreateFileW(pipe_.c_str(), GENERIC_READ | FILE_WRITE_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(INVALID_HANDLE_VALUE, second);
    CloseHandle(client);
    CloseHandle(squatter);
}

TEST_F(UpdateServiceTest, PipeGrantsInteractiveUsersClientRightsOnly)
{
    foregroundService service(pipe_);
    ASSERT_TRUE(service.start());
    HANDLE client = CreateFileW(pipe_.c_str(), GENERIC_READ | FILE_WRITE_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, client);
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetSecurityInfo(client, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION,
                                                                 nullptr, nullptr, &dacl, nullptr, &descriptor));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    EXPECT_TRUE(control & SE_DACL_PROTECTED);
    ASSERT_NE(nullptr, dacl);
    EXPECT_EQ(3u, dacl->AceCount);
    const ACCESS_MASK everything = GENERIC_ALL | FILE_ALL_ACCESS;
    int checked = 0;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
        ASSERT_EQ(ACCESS_ALLOWED_ACE_TYPE, ace->Header.AceType);
        wchar_t* sid = nullptr;
        ConvertSidToStringSidW(&ace->SidStart, &sid);
        const std::wstring who = sid;
        LocalFree(sid);
        if (who == L"S-1-5-18" || who == L"S-1-5-32-544") {
            EXPECT_NE(0u, ace->Mask & everything);
            ++checked;
        } else if (who == L"S-1-5-4") { // interactive users: a client's rights, no new instances
            EXPECT_EQ(static_cast<ACCESS_MASK>(FILE_GENERIC_READ | FILE_WRITE_DATA | FILE_WRITE_ATTRIBUTES), ace->Mask);
            EXPECT_EQ(0u, ace->Mask & FILE_CREATE_PIPE_INSTANCE);
            ++checked;
        } else {
            ADD_FAILURE() << "unexpected entry in the pipe's access list";
        }
    }
    EXPECT_EQ(3, checked);
    LocalFree(descriptor);
    CloseHandle(client);
    EXPECT_EQ(0, service.stop());
}

TEST_F(UpdateServiceTest, ServesUnderTheServiceControlManager)
{
    const std::wstring name = randomName(L"vxTestUpdateService");
    const std::wstring options = L" --name " + name;
    ASSERT_EQ(0, runServiceCommand(L"install" + options + L" --pipe " + pipe_ + L" --manual"));
    const int started = runServiceCommand(L"start" + options);
    EXPECT_EQ(0, started);
    if (started == 0) {
        EXPECT_TRUE(waitForPipe(pipe_, nullptr, 10000));
        const std::wstring file = folder_.file(L"VXX3.tmp");
        writeSampleSettings(file, 31, L"through the control manager");
        EXPECT_TRUE(updateViaService::updateRegistrySettings(pipe_.c_str(), product_.c_str(), file.c_str()));
        EXPECT_TRUE(
            updateViaService::updateRegistrySettingsLocalServiceAccount(pipe_.c_str(), product_.c_str(), file.c_str()));
        expectSampleSettings(defaultKey(), 31, L"through the control manager");
        expectSampleSettings(localServiceKey(), 31, L"through the control manager");
        EXPECT_EQ(0, runServiceCommand(L"stop" + options));
        EXPECT_FALSE(pipeExists(pipe_));
    }
    EXPECT_EQ(0, runServiceCommand(L"uninstall" + options));
    EXPECT_NE(0, runServiceCommand(L"start" + options)); // gone
}

TEST_F(UpdateServiceTest, IdleStalledAndReconnectingClientsDoNotKeepGoodRequestsWaiting)
{
    foregroundService service(pipe_);
    ASSERT_TRUE(service.start());

    // 40 clients that take an instance and give the service nothing useful, each starting
    // again as soon as the service drops it: silent ones, ones that send half a request
    // header and never read the answer, and ones that connect and close at once.
    enum behaviour { silent, halfHeader, connectAndClose };
    const int badClients = 40;
    std::atomic<bool> finished{false};
    std::atomic<int> connections{0}, drops{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < badClients; ++i) {
        const behaviour kind = static_cast<behaviour>(i % 3);
        threads.emplace_back([&, kind] {
            while (!finished) {
                HANDLE client = CreateFileW(pipe_.c_str(), GENERIC_READ | FILE_WRITE_DATA, 0, nullptr, OPEN_EXISTING,
                                            0, nullptr);
                if (client == INVALID_HANDLE_VALUE) {
                    WaitNamedPipeW(pipe_.c_str(), 20);
                    continue;
                }
                ++connections;
                if (kind == halfHeader) {
                    DWORD written = 0;
                    WriteFile(client, "TWRQ\x01\x00\x01\x00\x40\x00", 10, &written, nullptr);
                }
                // Wait, without reading, until the service has dropped this client.
                while (kind != connectAndClose && !finished) {
                    DWORD available = 0;
                    if (!PeekNamedPipe(client, nullptr, 0, nullptr, &available, nullptr)) {
                        ++drops;
                        break;
                    }
                    Sleep(10);
                }
                CloseHandle(client);
            }
        });
    }
    // Let them take the instances first.
    while (connections < badClients)
        Sleep(10);

    const int goodRequests = 10;
    int served = 0;
    std::string times;
    for (int request = 0; request < goodRequests; ++request) {
        const std::wstring file = folder_.file(L"VXX-good.tmp");
        writeSampleSettings(file, 500 + request, L"served while others stall");
        const ULONGLONG start = GetTickCount64();
        const int ok = updateViaService::updateRegistrySettings(pipe_.c_str(), product_.c_str(), file.c_str());
        const ULONGLONG took = GetTickCount64() - start;
        times += " " + std::to_string(took);
        EXPECT_TRUE(ok) << "request " << request;
        EXPECT_LT(took, 1000u) << "request " << request;
        served += ok && took < 1000;
        DeleteFileW(file.c_str());
        Sleep(300);
    }
    finished = true;
    for (std::thread& thread : threads)
        thread.join();
    std::printf("[ info ] %d of %d good requests served within 1 s (ms:%s) beside %d bad clients; "
                "%d bad connections, %d dropped by the service\n",
                served, goodRequests, times.c_str(), badClients, connections.load(), drops.load());
    EXPECT_EQ(goodRequests, served);
    // The silent and half-header clients were dropped and came back.
    EXPECT_GT(drops.load(), badClients / 3 * 2);
    expectSampleSettings(defaultKey(), 500 + goodRequests - 1, L"served while others stall");
    EXPECT_EQ(0, service.stop());
    EXPECT_FALSE(pipeExists(pipe_));
}
