// MemoryData's single-value registry writers against the real registry (the sandbox redirects
// HKEY_CURRENT_USER and HKEY_USERS): the service application's name to each target and the
// update dates to the current user and the default profile.
#include "settings/MemoryData.h"

#include "diagnostics/stubSingleLock.h"
#include "platform/serviceHelper/accountHelper.h"
#include "platform/serviceHelper/profileCopyRoute.h"
#include "support/ProductFolderSandbox.h"
#include "support/ScratchFolder.h"
#include "support/UpdateServiceProcess.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

using vxtest::dwordBytes;
using vxtest::queryRawValue;

namespace {

const wchar_t kCurrentUserPath[] = L"Software\\Tarnwell\\Velotracex64";
const wchar_t kDefaultProfilePath[] = L".DEFAULT\\Software\\Tarnwell\\Velotracex64";

std::wstring localServicePath()
{
    wchar_t sid[260] = L"";
    accountHelper::convertAccountNameToSidString(L"LocalService", 260, sid);
    return std::wstring(sid) + L"\\Software\\Tarnwell\\Velotracex64";
}

unsigned long long ticks(const FILETIME& time)
{
    return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME utcNow()
{
    FILETIME now = {};
    GetSystemTimeAsFileTime(&now);
    return now;
}

class MemoryDataRegistry : public vxtest::ProductFolderSandbox {
protected:
    void SetUp() override
    {
        ProductFolderSandbox::SetUp();
        redirect_.reset(new vxtest::TempFolderRedirect(temp_.folder()));
        settings_.reset(new MemoryData(FALSE));
    }
    void TearDown() override
    {
        settings_.reset();
        profileCopyRoute::setAdministratorAnswerForProcess(-1);
        profileCopyRoute::setServicePipeNameForProcess(nullptr);
        EXPECT_EQ(0, temp_.entryCount()) << "a temporary settings file was left behind";
        redirect_.reset();
        ProductFolderSandbox::TearDown();
    }
    bool allKeysClosed() const
    {
        for (HKEY key : settings_->registryKeys)
            if (key != nullptr)
                return false;
        return true;
    }

    vxtest::ScratchFolder temp_{L"vxMemoryDataTemp"};
    std::unique_ptr<vxtest::TempFolderRedirect> redirect_;
    std::unique_ptr<MemoryData> settings_;
};

TEST_F(MemoryDataRegistry, ServiceNameToTheCurrentUserWritesOnlyThatKey)
{
    settings_->serviceApplicationName = L"svcHost.exe";
    EXPECT_TRUE(settings_->saveServiceAppToRegistry(nullptr, 0));
    const auto value = queryRawValue(HKEY_CURRENT_USER, kCurrentUserPath, L"serviceApplicationName");
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), value.type);
    EXPECT_EQ(vxtest::wideBytes(L"svcHost.exe", 12), value.bytes);
    EXPECT_FALSE(vxtest::keyExists(HKEY_USERS, kDefaultProfilePath));
    EXPECT_TRUE(allKeysClosed());
}

TEST_F(MemoryDataRegistry, AnAdministratorWritesTheServiceNameToTheOtherTargetsDirectly)
{
    profileCopyRoute::setAdministratorAnswerForProcess(TRUE);
    settings_->serviceApplicationName = L"svcHost.exe";
    const std::wstring paths[] = {kDefaultProfilePath, localServicePath()};
    for (int target : {1, 2}) {
        EXPECT_TRUE(settings_->saveServiceAppToRegistry(nullptr, target)) << target;
        const auto value = queryRawValue(HKEY_USERS, paths[target - 1], L"serviceApplicationName");
        EXPECT_EQ(vxtest::wideBytes(L"svcHost.exe", 12), value.bytes) << target;
        EXPECT_TRUE(allKeysClosed());
    }
    EXPECT_FALSE(vxtest::keyExists(HKEY_CURRENT_USER, kCurrentUserPath));
    EXPECT_EQ(0, temp_.entryCount());
}

TEST_F(MemoryDataRegistry, AnUnknownTargetOrACopyThatDoesNotArriveIsAFailure)
{
    const std::wstring pipe = L"\\\\.\\pipe\\" + vxtest::randomName(L"vxTestNobodyServes");
    profileCopyRoute::setServicePipeNameForProcess(pipe.c_str());
    for (BOOL administrator : {TRUE, FALSE}) {
        profileCopyRoute::setAdministratorAnswerForProcess(administrator);
        EXPECT_FALSE(settings_->saveServiceAppToRegistry(nullptr, 3));
        EXPECT_FALSE(settings_->saveServiceAppToRegistry(nullptr, -1));
    }
    profileCopyRoute::setAdministratorAnswerForProcess(FALSE);
    EXPECT_FALSE(settings_->saveServiceAppToRegistry(nullptr, 1)); // no service on the pipe
    EXPECT_FALSE(settings_->saveServiceAppToRegistry(nullptr, 2));
    EXPECT_FALSE(vxtest::keyExists(HKEY_CURRENT_USER, kCurrentUserPath));
    EXPECT_TRUE(allKeysClosed());
}

TEST_F(MemoryDataRegistry, ServiceNameWriteWaitsForTheSettingsLock)
{
    std::atomic<bool> finished{false};
    std::thread other;
    {
        stubSingleLock held(&settings_->settingsLock, TRUE);
        other = std::thread([&] {
            settings_->saveServiceAppToRegistry(nullptr, 0);
            finished = true;
        });
        Sleep(200);
        EXPECT_FALSE(finished);
    }
    other.join();
    EXPECT_TRUE(finished);
}

TEST_F(MemoryDataRegistry, UpdateDatesAreStampedAndWrittenToBothKeys)
{
    profileCopyRoute::setAdministratorAnswerForProcess(TRUE);
    const FILETIME before = utcNow();
    settings_->saveSettingsUpdateDate(nullptr, TRUE, FALSE);
    const FILETIME after = utcNow();
    const FILETIME stamped = settings_->settingsUpdateDateFunctions;
    // The local clock read to the millisecond, turned to UTC.
    EXPECT_GE(ticks(stamped) + 10000, ticks(before));
    EXPECT_LE(ticks(stamped), ticks(after));
    EXPECT_EQ(0u, ticks(settings_->settingsUpdateDateLines));
    for (const auto& place : {std::make_pair(HKEY_CURRENT_USER, std::wstring(kCurrentUserPath)),
                              std::make_pair(HKEY_USERS, std::wstring(kDefaultProfilePath))}) {
        EXPECT_EQ(dwordBytes(stamped.dwLowDateTime),
                  queryRawValue(place.first, place.second, L"settingsUpdateDateLowFunctions").bytes);
        EXPECT_EQ(dwordBytes(stamped.dwHighDateTime),
                  queryRawValue(place.first, place.second, L"settingsUpdateDateHighFunctions").bytes);
        EXPECT_FALSE(queryRawValue(place.first, place.second, L"settingsUpdateDateLowLines").present);
    }
    settings_->saveSettingsUpdateDate(nullptr, FALSE, TRUE);
    EXPECT_EQ(ticks(stamped), ticks(settings_->settingsUpdateDateFunctions));
    EXPECT_NE(0u, ticks(settings_->settingsUpdateDateLines));
    EXPECT_EQ(dwordBytes(settings_->settingsUpdateDateLines.dwHighDateTime),
              queryRawValue(HKEY_USERS, kDefaultProfilePath, L"settingsUpdateDateHighLines").bytes);
    EXPECT_TRUE(allKeysClosed());
}

TEST_F(MemoryDataRegistry, UpdateDatesWithNeitherSwitchWriteNothing)
{
    profileCopyRoute::setAdministratorAnswerForProcess(TRUE);
    settings_->saveSettingsUpdateDate(nullptr, FALSE, FALSE);
    EXPECT_EQ(0u, ticks(settings_->settingsUpdateDateFunctions));
    EXPECT_EQ(0u, ticks(settings_->settingsUpdateDateLines));
    EXPECT_FALSE(queryRawValue(HKEY_CURRENT_USER, kCurrentUserPath, L"settingsUpdateDateLowFunctions").present);
    EXPECT_FALSE(queryRawValue(HKEY_USERS, kDefaultProfilePath, L"settingsUpdateDateLowLines").present);
    EXPECT_TRUE(allKeysClosed());
}

} // namespace
