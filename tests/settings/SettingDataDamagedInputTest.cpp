// Loading SettingData from stores that anyone may have written: damaged settings files and
// registry values of the wrong type and size. No crash, no hang, and the invariants hold.
#include "settings/SettingData.h"

#include "platform/support/uniqueHandle.h"
#include "settings/settingDataFixture.h"
#include "settings/settingDataStoreTables.h"
#include "storage/readWriteSettingsToFile.h"
#include "storage/readWriteSettingsToRegistry.h"
#include "support/ScratchFolder.h"

#include <random>
#include <string>
#include <vector>

namespace {

const wchar_t kProductPath[] = L"Software\\Tarnwell\\Velotracex64";

class SettingDataDamagedInput : public vxtest::SettingDataTest {};

void expectInvariants(const SettingData& settings)
{
    EXPECT_LE(settings.uiGlobalHookDisallow.GetCount(), settings.uiGlobalHookDLLs.GetCount());
    EXPECT_GE(settings.countThreshold, 10u);
    EXPECT_LE(settings.countThreshold, 10000u);
    EXPECT_GE(settings.dataFileSize, 50000u);
    EXPECT_LE(settings.sendThreshold, 1000000u);
    EXPECT_LE(settings.applicationsToMonitor.GetCount(), readWriteSettings::getMaxArrayItems());
    for (unsigned int i = 0; i < settings.applicationsToMonitor.GetCount(); ++i)
        EXPECT_FALSE(settings.applicationsToMonitor.GetAt(i)->isIncomplete());
}

// A settings object with lists and applications, so that the file has every kind of record.
void fill(SettingData& s)
{
    s.hostName = L"host";
    s.addGlobalHookDll(L"a.dll", 0);
    s.stubGlobalHookDLLs.addString(L"stub.dll");
    s.resetGuiTabDisplay(3);
    s.symbolSettingsData.pdbSearchPath = L"c:\\pdb";
}

} // namespace

TEST_F(SettingDataDamagedInput, ADamagedSettingsFileLoadsWithoutHarm)
{
    vxtest::ScratchFolder folder;
    const std::wstring original = folder.file(L"whole.bin");
    {
        SettingData saved(false);
        fill(saved);
        readWriteSettingsToFile writer;
        writer.setFileName(original.c_str());
        saved.saveSettings(nullptr, writer);
        saved.saveHookDllLists(nullptr, writer);
        saved.saveGuiTabDisplay(nullptr, writer);
    }
    const std::string bytes = vxtest::readFileBytes(original);
    ASSERT_GT(bytes.size(), 1000u);
    std::mt19937 random(20261218);
    const std::wstring damaged = folder.file(L"damaged.bin");
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        std::string copy = bytes;
        const int changes = 1 + static_cast<int>(random() % 8);
        for (int c = 0; c < changes; ++c) {
            const size_t at = random() % copy.size();
            switch (random() % 3) {
            case 0: copy[at] = static_cast<char>(random()); break;       // a byte changed
            case 1: copy[at] = '\xFF'; break;                           // a count made huge
            default: copy.resize(at); break;                            // cut short
            }
            if (copy.empty())
                break;
        }
        ASSERT_TRUE(vxtest::writeFileBytes(damaged, copy));
        readWriteSettingsToFile reader;
        reader.loadFromFile(damaged.c_str());
        SettingData loaded(false);
        EXPECT_TRUE(loaded.loadSettings(reader));
        expectInvariants(loaded);
    }
}

TEST_F(SettingDataDamagedInput, RegistryValuesOfTheWrongTypeAndSizeLoadWithoutHarm)
{
    uniqueKey key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kProductPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             key.put(), nullptr));
    vxtest::freshObjectFacts facts{L"h", L"d", L"s", L"u"};
    std::vector<std::wstring> names;
    for (const auto& value : vxtest::freshObjectSave(facts))
        names.push_back(value.name);
    for (const wchar_t* list : {L"[uiGlobalHookDLLs]SS0", L"[uiGlobalHookDLLs]SS7", L"[uiGlobalHookDisallow]I0",
                                L"[uiGlobalHookDisallow]I3", L"[stubGlobalHookDLLs]SS0", L"[guiTabDisplay]I2",
                                L"[uiGlobalHookDLLs]SSx", L"[uiGlobalHookDLLs]SS-1", L"fhiDebugLogFileName"})
        names.push_back(list);
    const DWORD types[] = {REG_SZ, REG_DWORD, REG_BINARY, REG_MULTI_SZ, REG_EXPAND_SZ, REG_QWORD, REG_NONE};
    std::mt19937 random(1812);
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        for (const auto& name : names) {
            std::string data(random() % 700, '\0');
            for (auto& c : data)
                c = static_cast<char>(random() % 4 == 0 ? 0 : random());
            RegSetValueExW(key.get(), name.c_str(), 0, types[random() % 7], reinterpret_cast<const BYTE*>(data.data()),
                           static_cast<DWORD>(data.size()));
        }
        readWriteSettingsToRegistry reader;
        reader.setKey(key.get());
        SettingData loaded(false);
        EXPECT_TRUE(loaded.loadSettings(reader));
        expectInvariants(loaded);
        EXPECT_EQ(L'\0', loaded.fhiDebugData.fhiDebugLogFileName[259]);
    }
}
