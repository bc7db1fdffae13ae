// The single values that the profiler's user interface and its stub hand to each other, the
// launch counts and the .NET ignore switch, against the real registry (sandbox) and, for users
// who are not administrators, the real registry update service.
#include "settings/MemoryData.h"

#include "diagnostics/stubSingleLock.h"
#include "settings/profileCopyFixture.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using vxtest::RawValue;
using namespace profileCopyTest;

namespace {

class SettingDataHandOver : public profileCopyFixture {
protected:
    void SetUp() override
    {
        profileCopyFixture::SetUp();
        settings_.reset(new MemoryData(FALSE));
    }
    void TearDown() override
    {
        if (settings_) {
            EXPECT_TRUE(allKeysClosed(*settings_));
        }
        settings_.reset();
        profileCopyFixture::TearDown();
    }

    static bool allKeysClosed(const SettingData& settings)
    {
        for (HKEY key : settings.registryKeys)
            if (key != nullptr)
                return false;
        return true;
    }

    // The operations with this test's key names.
    const wchar_t* product() const { return product_.c_str(); }
    DWORD launchCount(unsigned int index)
    {
        return settings_->getApplicationLaunchCount(kSoftware, kMaker, product(), kHive, nullptr, index);
    }
    DWORD launchedCount(unsigned int index)
    {
        return settings_->getApplicationLaunchedCount(kSoftware, kMaker, product(), kHive, nullptr, index);
    }
    void setLaunchCount(unsigned int index, DWORD value)
    {
        settings_->setApplicationLaunchCount(kSoftware, kMaker, product(), kHive, nullptr, index, value);
    }
    void setLaunchedCount(unsigned int index, DWORD value)
    {
        settings_->setApplicationLaunchedCount(kSoftware, kMaker, product(), kHive, nullptr, index, value);
    }
    DWORD increment(unsigned int index)
    {
        return settings_->incrementApplicationLaunchedCount(kSoftware, kMaker, product(), kHive, nullptr, index);
    }

    RawValue currentUser(const std::wstring& name) const
    {
        return vxtest::queryRawValue(HKEY_CURRENT_USER, productPath(), name);
    }
    void putCurrentUser(const std::wstring& name, DWORD type, const std::string& bytes) const
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, productPath().c_str(), 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &key, nullptr));
        RegSetValueExW(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                       static_cast<DWORD>(bytes.size()));
        RegCloseKey(key);
    }

    std::unique_ptr<MemoryData> settings_;
};

std::string qwordBytes(unsigned __int64 value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

} // namespace

TEST_F(SettingDataHandOver, LaunchedCountIncrementsFromAnEmptyKey)
{
    EXPECT_EQ(0u, launchedCount(3));
    EXPECT_EQ(1u, increment(3));
    const RawValue stored = currentUser(L"applicationLaunchedCount_3");
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), stored.type);
    EXPECT_EQ(vxtest::dwordBytes(1), stored.bytes);
    EXPECT_EQ(2u, increment(3));
    EXPECT_EQ(2u, launchedCount(3));
    EXPECT_EQ(0u, launchCount(3)); // the other kind of count is another value
}

TEST_F(SettingDataHandOver, LaunchCountsAreSetDeletedAndReadAsFourBytes)
{
    setLaunchCount(5, 7);
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), currentUser(L"applicationLaunchCount_5").type);
    EXPECT_EQ(vxtest::dwordBytes(7), currentUser(L"applicationLaunchCount_5").bytes);
    EXPECT_EQ(7u, launchCount(5));
    setLaunchCount(5, 0); // 0 deletes
    EXPECT_FALSE(currentUser(L"applicationLaunchCount_5").present);
    EXPECT_EQ(0u, launchCount(5));
    setLaunchedCount(2, 9);
    EXPECT_EQ(9u, launchedCount(2));

    // The index as "%d" writes it.
    setLaunchCount(0x80000000u, 4);
    EXPECT_TRUE(currentUser(L"applicationLaunchCount_-2147483648").present);

    // Stored data of another size: shorter fills the low bytes, longer is no count.
    putCurrentUser(L"applicationLaunchCount_6", REG_BINARY, "\x05");
    putCurrentUser(L"applicationLaunchCount_7", REG_DWORD, qwordBytes(0x500000005ull));
    EXPECT_EQ(5u, launchCount(6));
    EXPECT_EQ(0u, launchCount(7));
    EXPECT_EQ(1u, increment(8)); // and an increment of a longer one starts from 0
}

TEST_F(SettingDataHandOver, ResettingIndexZeroDeletesOnlyItsKindOfCount)
{
    for (unsigned int index : {1u, 2u, 11u}) {
        setLaunchCount(index, index);
        setLaunchedCount(index, index);
    }
    settings_->setIgnoreDotNetApplicationLaunchedCount(kSoftware, kMaker, product(), kHive, nullptr, 4321, 1);

    settings_->resetApplicationLaunchCount(kSoftware, kMaker, product(), kHive, nullptr, 11); // that one only
    EXPECT_FALSE(currentUser(L"applicationLaunchCount_11").present);
    EXPECT_TRUE(currentUser(L"applicationLaunchCount_1").present);

    settings_->resetApplicationLaunchCount(kSoftware, kMaker, product(), kHive, nullptr, 0);
    const auto values = vxtest::keyValues(HKEY_CURRENT_USER, productPath());
    for (const auto& value : values)
        EXPECT_NE(0u, value.first.find(L"applicationLaunchCount_")) << narrow(value.first);
    EXPECT_EQ(1u, values.count(L"applicationLaunchedCount_1"));
    EXPECT_EQ(1u, values.count(L"applicationLaunchedCount_2"));
    EXPECT_EQ(1u, values.count(L"applicationLaunchedCount_11"));
    EXPECT_EQ(1u, values.count(L"applicationLaunchCountIgnoreProcessId")); // no "_" after the stem
    EXPECT_EQ(1u, values.count(L"applicationLaunchCountIgnoreEnable"));

    settings_->resetApplicationLaunchedCount(kSoftware, kMaker, product(), kHive, nullptr, 2);
    EXPECT_FALSE(currentUser(L"applicationLaunchedCount_2").present);
    settings_->resetApplicationLaunchedCount(kSoftware, kMaker, product(), kHive, nullptr, 0);
    EXPECT_EQ(2u, vxtest::keyValues(HKEY_CURRENT_USER, productPath()).size()); // the ignore switch
}

TEST_F(SettingDataHandOver, IgnoreSwitchIsTwoDwordsAndMissingValuesKeepTheCallersVariables)
{
    DWORD processId = 77, enable = 88;
    settings_->getIgnoreDotNetApplicationLaunchedCount(kSoftware, kMaker, product(), kHive, nullptr, processId,
                                                       enable);
    EXPECT_EQ(77u, processId);
    EXPECT_EQ(88u, enable);
    settings_->setIgnoreDotNetApplicationLaunchedCount(kSoftware, kMaker, product(), kHive, nullptr, 4321, 1);
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), currentUser(L"applicationLaunchCountIgnoreProcessId").type);
    EXPECT_EQ(vxtest::dwordBytes(4321), currentUser(L"applicationLaunchCountIgnoreProcessId").bytes);
    EXPECT_EQ(vxtest::dwordBytes(1), currentUser(L"applicationLaunchCountIgnoreEnable").bytes);
    settings_->getIgnoreDotNetApplicationLaunchedCount(kSoftware, kMaker, product(), kHive, nullptr, processId,
                                                       enable);
    EXPECT_EQ(4321u, processId);
    EXPECT_EQ(1u, enable);
}

TEST_F(SettingDataHandOver, ApplicationsToMonitorAreInTheRegistryWhenTheirCountIs)
{
    EXPECT_FALSE(settings_->areApplicationsToMonitorInfoInRegistry(kSoftware, kMaker, product(), kHive, nullptr));
    putCurrentUser(L"numApplicationsToMonitor", REG_SZ, std::string(1000, 'x')); // more than the buffer
    EXPECT_TRUE(settings_->areApplicationsToMonitorInfoInRegistry(kSoftware, kMaker, product(), kHive, nullptr));
    putCurrentUser(L"numApplicationsToMonitor", REG_DWORD, vxtest::dwordBytes(0));
    EXPECT_TRUE(settings_->areApplicationsToMonitorInfoInRegistry(kSoftware, kMaker, product(), kHive, nullptr));
}

// A product key that does not open: the getters give 0, the setters do nothing, the
// truth-valued operations give FALSE and no field changes.
TEST_F(SettingDataHandOver, AKeyThatDoesNotOpenChangesNothing)
{
    makeVolatileKey(HKEY_CURRENT_USER, L"Software\\Tarnwell");
    settings_->nexorID = 5;
    settings_->stubStartLow = 6;
    settings_->stubProcessMainThreadId = 7;
    EXPECT_EQ(0u, launchCount(1));
    EXPECT_EQ(0u, launchedCount(1));
    EXPECT_EQ(0u, increment(1));
    setLaunchCount(1, 3);
    settings_->resetApplicationLaunchCounts(kSoftware, kMaker, product(), kHive, nullptr);
    DWORD processId = 1, enable = 2;
    settings_->getIgnoreDotNetApplicationLaunchedCount(kSoftware, kMaker, product(), kHive, nullptr, processId,
                                                       enable);
    EXPECT_EQ(1u, processId);
    EXPECT_EQ(2u, enable);
    EXPECT_FALSE(settings_->areApplicationsToMonitorInfoInRegistry(kSoftware, kMaker, product(), kHive, nullptr));
    EXPECT_FALSE(settings_->loadIDFromRegistry(kSoftware, kMaker, product(), kHive, nullptr));
    EXPECT_FALSE(settings_->readThreadData(kSoftware, kMaker, product(), kHive, nullptr));
    profileCopyRoute::setAdministratorAnswerForProcess(TRUE);
    EXPECT_FALSE(settings_->readStubStartData(kSoftware, kMaker, product(), kHive, nullptr));
    EXPECT_FALSE(sandboxKeyExists(1, product_)); // nothing read, nothing copied
    EXPECT_FALSE(settings_->saveIDToRegistry(0, kSoftware, kMaker, product(), kHive, nullptr));
    EXPECT_FALSE(settings_->writeThreadData(kSoftware, kMaker, product(), kHive, nullptr));
    EXPECT_EQ(5u, settings_->nexorID);
    EXPECT_EQ(6u, settings_->stubStartLow);
    EXPECT_EQ(7u, settings_->stubProcessMainThreadId);
    EXPECT_FALSE(sandboxKeyExists(0, product_));
    EXPECT_TRUE(allKeysClosed(*settings_));
}

TEST_F(SettingDataHandOver, InstanceIdGoesToEachTargetAloneAndComesBack)
{
    profileCopyRoute::setAdministratorAnswerForProcess(TRUE);
    settings_->nexorID = 0xCAFE;
    for (int target : {0, 1, 2}) {
        EXPECT_TRUE(settings_->saveIDToRegistry(target, kSoftware, kMaker, product(), kHive, nullptr)) << target;
        const auto values = sandboxValues(target, product_);
        ASSERT_EQ(1u, values.size()) << target; // nexorID and nothing else
        EXPECT_EQ(static_cast<DWORD>(REG_DWORD), values.at(L"nexorID").type);
        EXPECT_EQ(vxtest::dwordBytes(0xCAFE), values.at(L"nexorID").bytes);
    }
    EXPECT_FALSE(settings_->saveIDToRegistry(3, kSoftware, kMaker, product(), kHive, nullptr));

    MemoryData fresh(FALSE);
    EXPECT_TRUE(fresh.loadIDFromRegistry(kSoftware, kMaker, product(), kHive, nullptr));
    EXPECT_EQ(0xCAFEu, fresh.nexorID);
    EXPECT_TRUE(allKeysClosed(fresh));
}

TEST_F(SettingDataHandOver, PipeWarningsAndThreadDataGoToTheCurrentUserAndTheDefaultProfile)
{
    profileCopyRoute::setAdministratorAnswerForProcess(TRUE);
    settings_->suppressPipeWarnings = true;
    settings_->terminatePipeWarnings = false;
    settings_->writeSuppressPipeWarning(kSoftware, kMaker, product(), kHive, nullptr);
    settings_->stubProcessHandle = 0x1122334455667788ull;
    settings_->stubProcessMainThreadHandle = 0x0000000000000ABCull;
    settings_->stubProcessMainThreadId = 4242;
    EXPECT_TRUE(settings_->writeThreadData(kSoftware, kMaker, product(), kHive, nullptr));
    for (int target : {0, 1}) {
        const auto values = sandboxValues(target, product_);
        EXPECT_EQ(5u, values.size()) << target;
        EXPECT_EQ(static_cast<DWORD>(REG_BINARY), values.at(L"suppressPipeWarnings").type);
        EXPECT_EQ(std::string("\x01", 1), values.at(L"suppressPipeWarnings").bytes);
        EXPECT_EQ(std::string("\x00", 1), values.at(L"terminatePipeWarnings").bytes);
        EXPECT_EQ(static_cast<DWORD>(REG_DWORD), values.at(L"stubProcessHandle").type);
        EXPECT_EQ(qwordBytes(0x1122334455667788ull), values.at(L"stubProcessHandle").bytes);
        EXPECT_EQ(qwordBytes(0xABCull), values.at(L"stubProcessMainThreadHandle").bytes);
        EXPECT_EQ(static_cast<DWORD>(REG_DWORD), values.at(L"stubProcessMainThreadId").type);
        EXPECT_EQ(vxtest::dwordBytes(4242), values.at(L"stubProcessMainThreadId").bytes);
    }
    EXPECT_FALSE(sandboxKeyExists(2, product_));

    MemoryData fresh(FALSE);
    EXPECT_TRUE(fresh.readThreadData(kSoftware, kMaker, product(), kHive, nullptr));
    EXPECT_EQ(0x1122334455667788ull, fresh.stubProcessHandle);
    EXPECT_EQ(0xABCull, fresh.stubProcessMainThreadHandle);
    EXPECT_EQ(4242u, fresh.stubProcessMainThreadId);
}

// What readStubStartData hands on is what it read: a value that was not there is not copied
// (nor the field's old value in its place).
TEST_F(SettingDataHandOver, StubStartDataCopiesOnlyWhatWasRead)
{
    profileCopyRoute::setAdministratorAnswerForProcess(TRUE);
    putCurrentUser(L"stubStartLow", REG_DWORD, vxtest::dwordBytes(0x11));
    settings_->stubStartHigh = 0x99;
    EXPECT_FALSE(settings_->readStubStartData(kSoftware, kMaker, product(), kHive, nullptr)); // high is missing
    EXPECT_EQ(0x11u, settings_->stubStartLow);
    EXPECT_EQ(0x99u, settings_->stubStartHigh);
    auto copied = sandboxValues(1, product_);
    EXPECT_EQ(vxtest::dwordBytes(0x11), copied.at(L"stubStartLow").bytes);
    EXPECT_EQ(0u, copied.count(L"stubStartHigh"));

    putCurrentUser(L"stubStartHigh", REG_DWORD, vxtest::dwordBytes(0x22));
    EXPECT_TRUE(settings_->readStubStartData(kSoftware, kMaker, product(), kHive, nullptr));
    copied = sandboxValues(1, product_);
    EXPECT_EQ(vxtest::dwordBytes(0x22), copied.at(L"stubStartHigh").bytes);

    settings_->stubStartLow = 0x33;
    settings_->stubStartHigh = 0x44;
    EXPECT_TRUE(settings_->writeStubStartData(kSoftware, kMaker, product(), kHive, nullptr));
    for (int target : {0, 1}) {
        EXPECT_EQ(vxtest::dwordBytes(0x33), sandboxValues(target, product_).at(L"stubStartLow").bytes) << target;
        EXPECT_EQ(vxtest::dwordBytes(0x44), sandboxValues(target, product_).at(L"stubStartHigh").bytes) << target;
    }
}

// The same operations for a user who is not an administrator: the default profile's copy goes
// through the real service and arrives as the direct write; without the service the writes
// report FALSE; no temporary file is left either way.
TEST_F(SettingDataHandOver, ANonAdministratorsCopiesGoThroughTheService)
{
    settings_->nexorID = 0xBEEF;
    settings_->suppressPipeWarnings = true;
    settings_->terminatePipeWarnings = true;
    settings_->stubProcessHandle = 0x0102030405060708ull;
    settings_->stubProcessMainThreadHandle = 0x1112131415161718ull;
    settings_->stubProcessMainThreadId = 99;
    settings_->stubStartLow = 0x55;
    settings_->stubStartHigh = 0x66;
    auto writeAll = [&] {
        bool all = settings_->saveIDToRegistry(1, kSoftware, kMaker, product(), kHive, nullptr) != FALSE;
        all = settings_->saveIDToRegistry(2, kSoftware, kMaker, product(), kHive, nullptr) && all;
        settings_->writeSuppressPipeWarning(kSoftware, kMaker, product(), kHive, nullptr);
        all = settings_->writeThreadData(kSoftware, kMaker, product(), kHive, nullptr) && all;
        all = settings_->writeStubStartData(kSoftware, kMaker, product(), kHive, nullptr) && all;
        all = settings_->readStubStartData(kSoftware, kMaker, product(), kHive, nullptr) && all;
        return all;
    };

    profileCopyRoute::setAdministratorAnswerForProcess(FALSE);
    profileCopyRoute::setServicePipeNameForProcess(pipe_.c_str());
    EXPECT_FALSE(writeAll()); // no service yet
    EXPECT_EQ(0, temp_.entryCount());
    EXPECT_TRUE(realValues(1, product_).empty());

    vxtest::foregroundService service(pipe_);
    ASSERT_TRUE(service.start());
    EXPECT_TRUE(writeAll());
    profileCopyRoute::setAdministratorAnswerForProcess(TRUE);
    EXPECT_TRUE(writeAll()); // the direct write into the sandbox, for comparison
    expectSameValues(sandboxValues(1, product_), realValues(1, product_), "default profile");
    expectSameValues(sandboxValues(2, product_), realValues(2, product_), "LocalService");
    EXPECT_EQ(8u, realValues(1, product_).size());
    EXPECT_EQ(1u, realValues(2, product_).size()); // nexorID only
    EXPECT_EQ(qwordBytes(0x0102030405060708ull), realValues(1, product_).at(L"stubProcessHandle").bytes);
    EXPECT_EQ(0, service.stop());
}

// Every operation takes the object's lock before it opens the key.
TEST_F(SettingDataHandOver, EveryOperationWaitsForTheSettingsLock)
{
    profileCopyRoute::setAdministratorAnswerForProcess(TRUE);
    MemoryData& s = *settings_;
    const wchar_t* p = product();
    DWORD processId = 0, enable = 0;
    const std::vector<std::function<void()>> operations = {
        [&] { s.saveIDToRegistry(0, kSoftware, kMaker, p, kHive, nullptr); },
        [&] { s.loadIDFromRegistry(kSoftware, kMaker, p, kHive, nullptr); },
        [&] { s.writeSuppressPipeWarning(kSoftware, kMaker, p, kHive, nullptr); },
        [&] { s.readThreadData(kSoftware, kMaker, p, kHive, nullptr); },
        [&] { s.writeThreadData(kSoftware, kMaker, p, kHive, nullptr); },
        [&] { s.readStubStartData(kSoftware, kMaker, p, kHive, nullptr); },
        [&] { s.writeStubStartData(kSoftware, kMaker, p, kHive, nullptr); },
        [&] { s.getApplicationLaunchCount(kSoftware, kMaker, p, kHive, nullptr, 1); },
        [&] { s.setApplicationLaunchCount(kSoftware, kMaker, p, kHive, nullptr, 1, 1); },
        [&] { s.getApplicationLaunchedCount(kSoftware, kMaker, p, kHive, nullptr, 1); },
        [&] { s.setApplicationLaunchedCount(kSoftware, kMaker, p, kHive, nullptr, 1, 1); },
        [&] { s.incrementApplicationLaunchedCount(kSoftware, kMaker, p, kHive, nullptr, 1); },
        [&] { s.resetApplicationLaunchCounts(kSoftware, kMaker, p, kHive, nullptr); },
        [&] { s.resetApplicationLaunchedCounts(kSoftware, kMaker, p, kHive, nullptr); },
        [&] { s.setIgnoreDotNetApplicationLaunchedCount(kSoftware, kMaker, p, kHive, nullptr, 1, 1); },
        [&] { s.getIgnoreDotNetApplicationLaunchedCount(kSoftware, kMaker, p, kHive, nullptr, processId, enable); },
        [&] { s.areApplicationsToMonitorInfoInRegistry(kSoftware, kMaker, p, kHive, nullptr); },
        [&] { s.loadFromRegistry(kSoftware, kMaker, p, kHive, nullptr); },
        [&] { s.saveToRegistry(1, kSoftware, kMaker, p, kHive, nullptr); },
        [&] { s.saveToAllTargets(kSoftware, kMaker, p, kHive, nullptr); },
    };
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    {
        stubSingleLock held(&s.settingsLock, TRUE);
        for (const auto& operation : operations)
            threads.emplace_back([&, operation] {
                operation();
                ++finished;
            });
        Sleep(300);
        EXPECT_EQ(0, finished.load());
        EXPECT_FALSE(sandboxKeyExists(0, product_)); // nothing opened the key meanwhile
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(static_cast<int>(operations.size()), finished.load());
}

// Reset leaves the key handles to the operation that owns them.
TEST_F(SettingDataHandOver, ResetLeavesOpenKeysToTheirOperation)
{
    stubString errorText, keyPath;
    ASSERT_TRUE(settings_->openSettingsKey(nullptr, 1, kSoftware, kMaker, product(), kHive, errorText, keyPath));
    HKEY before[SettingData::registryKeyCount];
    std::copy(std::begin(settings_->registryKeys), std::end(settings_->registryKeys), before);
    settings_->resetToDefaults(true, true, true);
    for (int i = 0; i < SettingData::registryKeyCount; ++i)
        EXPECT_EQ(before[i], settings_->registryKeys[i]) << i;
    EXPECT_TRUE(settings_->closeRegistryKeys(nullptr));
}
