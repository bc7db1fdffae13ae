// Every product caller of the hash map's insertion, while memory runs out at each allocation in
// turn: whenever the map (or what the caller builds from it) came out short, because an
// insertion found no memory, the caller said so to its own caller.
#include "containers/hashMap.h"
#include "settings/MemoryData.h"
#include "storage/loadSaveDataType.h"
#include "storage/readWriteSettings.h"
#include "storage/readWriteSettingsToFile.h"
#include "storage/readWriteSettingsToRegistry.h"
#include "support/AllocationFailure.h"
#include "support/ProductFolderSandbox.h"

#include <map>
#include <memory>
#include <string>

using vxtest::FailingAllocation;

namespace {

const wchar_t kKeyPath[] = L"Software\\vxMapCallers";
const wchar_t* const kNames[] = {L"alpha.dll", L"beta.dll", L"gamma.dll", L"delta.dll", L"epsilon.dll"};

typedef readWriteSettings::dllMap dllMap;

std::string entriesOf(const dllMap& map)
{
    std::map<std::wstring, unsigned int> sorted;
    auto position = map.GetStartPosition();
    while (position) {
        stubString name;
        unsigned int number = 0;
        map.GetNextAssoc(position, name, number);
        sorted[name.c_str()] = number;
    }
    std::string out;
    for (const auto& entry : sorted)
        out += std::string(entry.first.begin(), entry.first.end()) + "=" + std::to_string(entry.second) + " ";
    return out;
}

std::string namesOf(const readWriteSettings::valueNameMap& map)
{
    std::map<std::wstring, std::wstring> sorted;
    auto position = map.GetStartPosition();
    while (position) {
        stubString name;
        stubString value;
        map.GetNextAssoc(position, name, value);
        sorted[name.c_str()] = value.c_str();
    }
    std::string out;
    for (const auto& entry : sorted)
        out += std::string(entry.first.begin(), entry.first.end()) + "=" +
               std::string(entry.second.begin(), entry.second.end()) + " ";
    return out;
}

void fill(dllMap& map)
{
    unsigned int number = 1;
    for (const wchar_t* name : kNames)
        map.SetAt(name, number++);
}

// What one run of a caller works on, made before the failures are armed.
struct callerRun {
    HKEY key = nullptr; // the key with a string list and a DLL map; closed by the run's owner
    readWriteSettingsToRegistry registry;
    readWriteSettingsToFile file;
    readWriteSettings::valueNameMap names{10};
    CVector<stubString*> list;
    dllMap dlls{10};
    dllMap itemDlls{10};
    loadSaveDataTypeSet items;
    stubString itemText;
    std::unique_ptr<MemoryData> source;
    std::unique_ptr<MemoryData> copy;

    ~callerRun()
    {
        for (unsigned int i = 0; i < list.GetCount(); ++i)
            delete list.GetAt(i);
    }
};

struct mapCaller {
    const char* name;
    // How the caller says that an insertion failed: false, or (assign, which has no result) the
    // std::bad_alloc that its other copies raise too, and that its callers catch.
    bool raises;
    void (*prepare)(callerRun& run);
    bool (*operation)(callerRun& run);
    std::string (*made)(const callerRun& run);
};

void onKey(callerRun& run)
{
    run.registry.setKey(run.key);
}

const mapCaller kCallers[] = {
    // The registry back-end's name listing: every name that begins with the prefix.
    {"readWriteSettingsToRegistry::enumValueNames", false, onKey,
     [](callerRun& r) { return r.registry.enumValueNames(L"[list]SS", r.names); },
     [](const callerRun& r) { return namesOf(r.names); }},
    // The string list read: the names and texts go through a name map first.
    {"readWriteSettingsToRegistry::readStringArray", false, onKey,
     [](callerRun& r) { return r.registry.readStringArray(r.list, L"list"); },
     [](const callerRun& r) {
         std::map<std::wstring, int> sorted;
         for (unsigned int i = 0; i < r.list.GetCount(); ++i)
             ++sorted[r.list.GetAt(i)->c_str()];
         std::string out;
         for (const auto& entry : sorted)
             out += std::string(entry.first.begin(), entry.first.end()) + " ";
         return out;
     }},
    {"readWriteSettingsToRegistry::readDllMap", false, onKey,
     [](callerRun& r) { return r.registry.readDllMap(r.dlls); }, [](const callerRun& r) { return entriesOf(r.dlls); }},
    {"readWriteSettingsToFile::readDllMap", false,
     [](callerRun& r) {
         dllMap written(10);
         fill(written);
         r.file.writeDllMap(nullptr, written);
     },
     [](callerRun& r) { return r.file.readDllMap(r.dlls); }, [](const callerRun& r) { return entriesOf(r.dlls); }},
    // The settings item text of a DLL map item.
    {"readItemsFromText (a DLL map item)", false,
     [](callerRun& r) {
         dllMap written(10);
         fill(written);
         loadSaveDataTypeSet set;
         addItem(set, loadSaveDllMap, L"dlls", &written);
         writeItemsToText(set, r.itemText);
         addItem(r.items, loadSaveDllMap, L"dlls", &r.itemDlls);
     },
     [](callerRun& r) { return readItemsFromText(r.items, r.itemText); },
     [](const callerRun& r) { return entriesOf(r.itemDlls); }},
    // MemoryData's copy of dllHookStatus.
    {"MemoryData::assign (dllHookStatus)", true,
     [](callerRun& r) {
         r.source.reset(new MemoryData(FALSE));
         fill(r.source->dllHookStatus);
         r.copy.reset(new MemoryData(FALSE));
     },
     [](callerRun& r) {
         r.copy->assign(*r.source);
         return true;
     },
     [](const callerRun& r) { return entriesOf(r.copy->dllHookStatus); }},
};

class hashMapInsertionOutOfMemory : public vxtest::ProductFolderSandbox {
protected:
    void SetUp() override
    {
        ProductFolderSandbox::SetUp();
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExW(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
        DWORD index = 0;
        for (const wchar_t* name : kNames) {
            const std::wstring listName = L"[list]SS" + std::to_wstring(index);
            RegSetValueExW(key, listName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                           static_cast<DWORD>((wcslen(name) + 1) * sizeof(wchar_t)));
            const std::wstring dllName = L"[dll]S" + std::to_wstring(index);
            const std::wstring dllNumber = L"[dll]I" + std::to_wstring(index);
            const DWORD number = index + 1;
            RegSetValueExW(key, dllName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                           static_cast<DWORD>((wcslen(name) + 1) * sizeof(wchar_t)));
            RegSetValueExW(key, dllNumber.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
            ++index;
        }
    }
    void TearDown() override
    {
        if (key != nullptr)
            RegCloseKey(key);
        ProductFolderSandbox::TearDown();
    }

    HKEY key = nullptr;
};

} // namespace

TEST_F(hashMapInsertionOutOfMemory, EveryCallerReportsAnInsertionThatFoundNoMemory)
{
    for (const mapCaller& caller : kCallers) {
        SCOPED_TRACE(caller.name);
        std::string expected;
        {
            callerRun run;
            run.key = key;
            caller.prepare(run);
            FailingAllocation never(0xFFFFFFFFu);
            ASSERT_TRUE(never.run([&] { return caller.operation(run); }));
            ASSERT_FALSE(never.escaped());
            expected = caller.made(run);
            ASSERT_FALSE(expected.empty());
        }
        unsigned int shortRuns = 0;
        vxtest::untilNoAllocationFails([&](unsigned int n) {
            callerRun run;
            run.key = key;
            caller.prepare(run);
            FailingAllocation failing(n);
            const bool result = failing.run([&] { return caller.operation(run); });
            const std::string made = caller.made(run);
            if (!caller.raises) {
                EXPECT_FALSE(failing.escaped()) << "an exception left the caller when allocation " << n << " failed";
            }
            if (made != expected) {
                ++shortRuns;
                EXPECT_FALSE(result) << "success, but only " << made << "instead of " << expected
                                     << ", when allocation " << n << " failed";
            }
            return failing.fired();
        });
        EXPECT_GT(shortRuns, 0u) << "no failing allocation made the map short";
    }
}
