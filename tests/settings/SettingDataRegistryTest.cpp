// The settings object's whole-object registry load and save, against the real registry (the
// sandbox redirects HKEY_CURRENT_USER, HKEY_USERS and HKEY_LOCAL_MACHINE) and, for users who
// are not administrators, the real registry update service started by the test on a pipe of
// its own. The service is another process: it writes the prefix's real HKEY_USERS, which the
// test reaches through handles opened before the sandbox, under product key names of its own.
#include "settings/MemoryData.h"

#include "containers/CVector.h"
#include "platform/serviceHelper/accountHelper.h"
#include "platform/serviceHelper/profileCopyRoute.h"
#include "settings/profileCopyFixture.h"
#include "storage/CPersistStubStringArray.h"
#include "storage/readWriteSettings.h"
#include "support/ProductFolderSandbox.h"
#include "support/ScratchFolder.h"
#include "support/UpdateServiceProcess.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using vxtest::RawValue;
using namespace profileCopyTest;

namespace {
// A settings object with values of every kind beside the layers' own: a text, numbers, a flag,
// a path buffer, a string list and a number array, saved after the layers' values and loaded
// after them. `whileInside` runs inside every load and save (with the key open).
class sampleSettings : public MemoryData {
public:
    sampleSettings() : MemoryData(FALSE) {}

    void fill(const wchar_t* tag, int listLength)
    {
        text = stubString(L"text of ") + tag;
        number = 0x10000 + static_cast<DWORD>(listLength);
        flag = static_cast<char>(listLength);
        real = 0.5 * listLength;
        wmemset(path, L'\0', 260);
        wcscpy(path, (std::wstring(L"c:\\logs\\") + tag + L".txt").c_str());
        list.removeAllStrings();
        numbers.RemoveAll();
        for (int i = 0; i < listLength; ++i) {
            list.addString((std::wstring(tag) + L"-path-" + std::to_wstring(i)).c_str());
            numbers.Add(static_cast<unsigned int>(100 + i));
        }
    }

    BOOL loadSettings(readWriteSettings& reader) override
    {
        MemoryData::loadSettings(reader);
        if (whileInside)
            whileInside();
        reader.readStubString(L"sampleText", text);
        reader.readDword(L"sampleNumber", number);
        reader.readChar(L"sampleFlag", flag);
        reader.readDouble(L"sampleReal", real);
        reader.readWCharBuffer(L"samplePath", path, 260);
        list.removeAllStrings();
        reader.readStringArray(list, L"samplePaths");
        numbers.RemoveAll();
        reader.readUIntArray(numbers, L"sampleNumbers");
        return TRUE;
    }

    BOOL saveSettings(const wchar_t* log, readWriteSettings& writer) override
    {
        BOOL saved = MemoryData::saveSettings(log, writer);
        if (whileInside)
            whileInside();
        saved = writer.writeStubString(log, L"sampleText", text) && saved;
        saved = writer.writeDword(log, L"sampleNumber", number) && saved;
        saved = writer.writeChar(log, L"sampleFlag", flag) && saved;
        saved = writer.writeDouble(log, L"sampleReal", real) && saved;
        saved = writer.writeWCharBuffer(log, L"samplePath", path, 260) && saved;
        writer.deleteStringArrayValues(L"samplePaths", readWriteSettings::getMaxArrayItems());
        saved = writer.writeStringArray(log, list, L"samplePaths") && saved;
        writer.deleteIValues(L"sampleNumbers", readWriteSettings::getMaxArrayItems());
        writer.writeUIntArray(log, numbers, L"sampleNumbers");
        return saved && !failSave;
    }

    // The list in a fixed order (the registry gives it back in its hash map's order).
    std::vector<std::wstring> sortedList() const
    {
        std::vector<std::wstring> items;
        for (unsigned int i = 0; i < list.GetCount(); ++i)
            items.push_back(list.GetAt(i) ? static_cast<const wchar_t*>(*list.GetAt(i)) : L"(null)");
        std::sort(items.begin(), items.end());
        return items;
    }

    bool sameSamples(const sampleSettings& other) const
    {
        bool sameNumbers = numbers.GetCount() == other.numbers.GetCount();
        for (unsigned int i = 0; sameNumbers && i < numbers.GetCount(); ++i)
            sameNumbers = numbers.GetAt(i) == other.numbers.GetAt(i);
        return text == other.text && number == other.number && flag == other.flag && real == other.real &&
               wmemcmp(path, other.path, 260) == 0 && sortedList() == other.sortedList() && sameNumbers;
    }

    bool allKeysClosed() const
    {
        for (HKEY key : registryKeys)
            if (key != nullptr)
                return false;
        return true;
    }

    stubString text;
    DWORD number = 0;
    char flag = 0;
    double real = 0;
    wchar_t path[260] = {};
    CPersistStubStringArray list;
    CStubVector<unsigned int> numbers;
    bool failSave = false;
    std::function<void()> whileInside;
};

// A settings object whose load and save only run `whileInside` and one value: the registry
// operations around them are what is under test.
class hookedSettings : public SettingData {
public:
    hookedSettings() : SettingData(false) {}
    BOOL loadSettings(readWriteSettings& reader) override
    {
        whileInside();
        reader.readDword(L"hooked", value);
        return TRUE;
    }
    BOOL saveSettings(const wchar_t* log, readWriteSettings& writer) override
    {
        whileInside();
        return writer.writeDword(log, L"hooked", value) ? TRUE : FALSE;
    }
    bool allKeysClosed() const
    {
        for (HKEY key : registryKeys)
            if (key != nullptr)
                return false;
        return true;
    }
    DWORD value = 1;
    std::function<void()> whileInside;
};


using SettingDataRegistry = profileCopyFixture;

} // namespace

TEST_F(SettingDataRegistry, CurrentUserTargetWritesOnlyThatKeyAndNoTemporaryFile)
{
    folderWatch watch(temp_.folder());
    ASSERT_TRUE(watch.valid());
    for (BOOL administrator : {TRUE, FALSE}) {
        profileCopyRoute::setAdministratorAnswerForProcess(administrator);
        sampleSettings settings;
        settings.fill(L"current", 3);
        EXPECT_TRUE(save(settings, 0));
        EXPECT_TRUE(settings.allKeysClosed());
        EXPECT_FALSE(watch.changed()) << "a temporary file for the current user's key";
        EXPECT_EQ(vxtest::wideBytes(L"text of current", 16),
                  vxtest::queryRawValue(HKEY_CURRENT_USER, productPath(), L"sampleText").bytes);
        EXPECT_FALSE(sandboxKeyExists(1, product_));
        EXPECT_FALSE(sandboxKeyExists(2, product_));
        EXPECT_TRUE(realValues(1, product_).empty());
        EXPECT_TRUE(realValues(2, product_).empty());
    }
}

TEST_F(SettingDataRegistry, AnAdministratorWritesTheCurrentUsersValueSetToTheOtherTwoKeys)
{
    profileCopyRoute::setAdministratorAnswerForProcess(TRUE);
    folderWatch watch(temp_.folder());
    sampleSettings settings;
    settings.fill(L"administrator", 4);
    ASSERT_TRUE(save(settings, 0));
    const std::map<std::wstring, RawValue> currentUser = sandboxValues(0, product_);
    EXPECT_EQ(1u, currentUser.count(L"[samplePaths]SS3"));
    for (int target : {1, 2}) {
        EXPECT_TRUE(save(settings, target)) << target;
        EXPECT_TRUE(settings.allKeysClosed());
        expectSameValues(currentUser, sandboxValues(target, product_), target == 1 ? "default profile" : "LocalService");
    }
    EXPECT_FALSE(watch.changed()) << "an administrator's copy went through a temporary file";
    EXPECT_TRUE(realValues(1, product_).empty());

    // saveToAllTargets: all three, in a product key of its own.
    const std::wstring other = product_ + L"-all";
    EXPECT_TRUE(settings.saveToAllTargets(kSoftware, kMaker, other.c_str(), kHive, nullptr));
    EXPECT_TRUE(settings.allKeysClosed());
    expectSameValues(currentUser, sandboxValues(0, other), "all: current user");
    expectSameValues(currentUser, sandboxValues(1, other), "all: default profile");
    expectSameValues(currentUser, sandboxValues(2, other), "all: LocalService");
}

TEST_F(SettingDataRegistry, AnUnknownTargetWritesNothing)
{
    for (BOOL administrator : {TRUE, FALSE}) {
        profileCopyRoute::setAdministratorAnswerForProcess(administrator);
        sampleSettings settings;
        settings.fill(L"unknown", 2);
        for (int target : {-1, 3, 100}) {
            EXPECT_FALSE(save(settings, target)) << target;
            for (int place : {0, 1, 2})
                EXPECT_FALSE(sandboxKeyExists(place, product_)) << target << " wrote " << place;
        }
    }
}

TEST_F(SettingDataRegistry, LoadFromAKeyThatCannotBeOpenedChangesNothing)
{
    makeVolatileKey(HKEY_CURRENT_USER, L"Software\\Tarnwell");
    sampleSettings settings, untouched;
    settings.fill(L"loaded", 3);
    untouched.fill(L"loaded", 3);
    const _fhiDebugData record = settings.fhiDebugData;
    EXPECT_FALSE(load(settings, product_));
    EXPECT_TRUE(settings.allKeysClosed());
    EXPECT_TRUE(settings.sameSamples(untouched));
    EXPECT_EQ(0, memcmp(&record, &settings.fhiDebugData, sizeof record));
}

TEST_F(SettingDataRegistry, SaveThenLoadIntoAFreshObjectGivesAnEqualObject)
{
    sampleSettings saved;
    saved.fill(L"round trip", 5);
    ASSERT_TRUE(save(saved, 0));
    sampleSettings loaded;
    EXPECT_FALSE(loaded.sameSamples(saved));
    EXPECT_TRUE(load(loaded, product_));
    EXPECT_TRUE(loaded.allKeysClosed());
    EXPECT_TRUE(loaded.sameSamples(saved));
}

// Every operation closes what it opened, also when the open or the save fails half-way.
TEST_F(SettingDataRegistry, FailedOpensAndSavesLeaveNoKeyOpen)
{
    profileCopyRoute::setAdministratorAnswerForProcess(TRUE);
    sampleSettings settings;
    settings.fill(L"closed", 2);
    // The default profile's product level cannot be made under a volatile maker key: the
    // levels above it were open when the open failed.
    makeVolatileKey(HKEY_USERS, L".DEFAULT\\Software\\Tarnwell");
    EXPECT_FALSE(save(settings, 1));
    EXPECT_TRUE(settings.allKeysClosed());
    // A save whose writes fail, under a maker key of its own.
    settings.failSave = true;
    for (int target : {0, 1, 2}) {
        EXPECT_FALSE(settings.saveToRegistry(target, kSoftware, L"OtherMaker", product_.c_str(), kHive, nullptr))
            << target;
        EXPECT_TRUE(settings.allKeysClosed()) << target;
    }
}

TEST_F(SettingDataRegistry, WithoutTheServiceANonAdministratorsCopyFailsAndLeavesNoFile)
{
    profileCopyRoute::setAdministratorAnswerForProcess(FALSE);
    profileCopyRoute::setServicePipeNameForProcess(pipe_.c_str()); // nobody serves it
    sampleSettings settings;
    settings.fill(L"no service", 2);
    EXPECT_TRUE(save(settings, 0));
    EXPECT_FALSE(save(settings, 1));
    EXPECT_FALSE(save(settings, 2));
    EXPECT_FALSE(settings.saveToAllTargets(kSoftware, kMaker, product_.c_str(), kHive, nullptr));
    EXPECT_EQ(0, temp_.entryCount());
    EXPECT_TRUE(realValues(1, product_).empty());
    EXPECT_TRUE(realValues(2, product_).empty());
}

// The road of a user who is not an administrator: a registry copy in a temporary file, the real
// service. What arrives is what the administrator's direct write leaves, list included, also
// after a longer list.
TEST_F(SettingDataRegistry, ANonAdministratorsCopyArrivesAsTheDirectWriteThroughTheService)
{
    vxtest::foregroundService service(pipe_);
    ASSERT_TRUE(service.start());
    profileCopyRoute::setServicePipeNameForProcess(pipe_.c_str());
    folderWatch watch(temp_.folder());
    sampleSettings longer, shorter, emptied;
    longer.fill(L"longer", 6);
    shorter.fill(L"shorter", 2);
    emptied.fill(L"emptied", 0);
    for (int target : {1, 2}) {
        const char* what = target == 1 ? "default profile" : "LocalService";
        for (sampleSettings* settings : {&longer, &shorter, &emptied}) {
            profileCopyRoute::setAdministratorAnswerForProcess(TRUE);
            ASSERT_TRUE(save(*settings, target)) << what; // the sandbox: the direct write
            profileCopyRoute::setAdministratorAnswerForProcess(FALSE);
            ASSERT_TRUE(save(*settings, target)) << what; // the real hive: the service
            EXPECT_TRUE(settings->allKeysClosed());
            expectSameValues(sandboxValues(target, product_), realValues(target, product_), what);
            if (settings == &longer) {
                EXPECT_EQ(1u, realValues(target, product_).count(L"[samplePaths]SS5")) << what;
            }
        }
        const std::map<std::wstring, RawValue> after = realValues(target, product_);
        EXPECT_EQ(0u, after.count(L"[samplePaths]SS0")) << what; // the emptied list left nothing
        EXPECT_EQ(0u, after.count(L"[sampleNumbers]I0")) << what;
        EXPECT_EQ(static_cast<DWORD>(REG_BINARY), after.at(L"sampleFlag").type) << what;
        EXPECT_EQ(520u, after.at(L"samplePath").bytes.size()) << what;
    }
    // The shorter list after the longer one, shown once more on its own.
    profileCopyRoute::setAdministratorAnswerForProcess(FALSE);
    ASSERT_TRUE(save(longer, 1));
    EXPECT_EQ(1u, realValues(1, product_).count(L"[samplePaths]SS5"));
    ASSERT_TRUE(save(shorter, 1));
    const std::map<std::wstring, RawValue> afterShorter = realValues(1, product_);
    EXPECT_EQ(1u, afterShorter.count(L"[samplePaths]SS1"));
    for (int i = 2; i < 6; ++i)
        EXPECT_EQ(0u, afterShorter.count(L"[samplePaths]SS" + std::to_wstring(i))) << i;
    EXPECT_TRUE(watch.changed()); // the copies went through temporary files ...
    EXPECT_EQ(0, temp_.entryCount()); // ... which are gone
    EXPECT_EQ(0, service.stop());
}

// Two threads share one object: while one is inside a registry operation (its key open), the
// other never is, and the key handles are never changed under it.
TEST_F(SettingDataRegistry, TwoThreadsSavingAndLoadingOneObjectNeverShareItsKeys)
{
    profileCopyRoute::setAdministratorAnswerForProcess(TRUE);
    hookedSettings settings;
    std::atomic<int> inside{0}, overlaps{0}, changedUnder{0}, withoutKey{0};
    settings.whileInside = [] {};
    ASSERT_TRUE(settings.saveToRegistry(0, kSoftware, kMaker, product_.c_str(), kHive, nullptr));
    settings.whileInside = [&] {
        if (++inside != 1)
            ++overlaps;
        const HKEY key = settings.registryKeys[SettingData::productKey];
        if (key == nullptr)
            ++withoutKey;
        for (int i = 0; i < 3; ++i)
            SwitchToThread();
        if (settings.registryKeys[SettingData::productKey] != key)
            ++changedUnder;
        --inside;
    };
    const int rounds = 200;
    std::atomic<int> failures{0};
    std::thread saver([&] {
        for (int i = 0; i < rounds; ++i)
            if (!settings.saveToRegistry(i % 2, kSoftware, kMaker, product_.c_str(), kHive, nullptr))
                ++failures;
    });
    std::thread loader([&] {
        for (int i = 0; i < rounds; ++i)
            if (!settings.loadFromRegistry(kSoftware, kMaker, product_.c_str(), kHive, nullptr))
                ++failures;
    });
    saver.join();
    loader.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(0, overlaps.load());
    EXPECT_EQ(0, changedUnder.load());
    EXPECT_EQ(0, withoutKey.load());
    EXPECT_TRUE(settings.allKeysClosed());
}

// Two objects saving through the service at the same moment: each copy arrives whole.
TEST_F(SettingDataRegistry, TwoObjectsSavingThroughTheServiceAtOnceLeaveBothCopiesWhole)
{
    vxtest::foregroundService service(pipe_);
    ASSERT_TRUE(service.start());
    profileCopyRoute::setServicePipeNameForProcess(pipe_.c_str());
    sampleSettings first, second;
    first.fill(L"first", 7);
    second.fill(L"second", 2);
    const std::wstring firstProduct = product_, secondProduct = product_ + L"-2";

    // What the direct write leaves, as the reference.
    profileCopyRoute::setAdministratorAnswerForProcess(TRUE);
    ASSERT_TRUE(save(first, 1, firstProduct));
    ASSERT_TRUE(save(second, 1, secondProduct));
    const auto firstImage = sandboxValues(1, firstProduct), secondImage = sandboxValues(1, secondProduct);

    profileCopyRoute::setAdministratorAnswerForProcess(FALSE);
    const int rounds = 15;
    std::atomic<int> failures{0};
    auto saving = [&](sampleSettings& settings, const std::wstring& own) {
        for (int i = 0; i < rounds; ++i) {
            if (!save(settings, 1, own) || !save(settings, 1, product_ + L"-shared"))
                ++failures;
        }
    };
    std::thread one(saving, std::ref(first), firstProduct);
    std::thread two(saving, std::ref(second), secondProduct);
    one.join();
    two.join();
    EXPECT_EQ(0, failures.load());
    expectSameValues(firstImage, realValues(1, firstProduct), "first");
    expectSameValues(secondImage, realValues(1, secondProduct), "second");
    // One key saved by both: whichever came last, whole, nothing of the other mixed in.
    const auto shared = realValues(1, product_ + L"-shared");
    const bool lastWasFirst = shared.count(L"[samplePaths]SS6") != 0;
    expectSameValues(lastWasFirst ? firstImage : secondImage, shared, "shared");

    for (const std::wstring& extra : {secondProduct, product_ + L"-shared"}) {
        RegDeleteTreeW(realDefault_, productPath(extra).c_str());
        RegDeleteKeyW(realDefault_, productPath(extra).c_str());
    }
    EXPECT_EQ(0, service.stop());
}
