// The file back-end's store against the ordered map it replaced (std::map under the plain name
// order): random writes, rewrites, erasures, look-ups, walks in between and loads of files in
// any record order give the same values in the same order, and an entry keeps its address.
#include "storage/fileValueStore.h"
#include "storage/readWriteSettingsToFile.h"

#include "support/SettingsFileBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// The plain rule: code unit by code unit as unsigned 16-bit numbers, a prefix first.
struct referenceLess {
    bool operator()(const std::wstring& a, const std::wstring& b) const
    {
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            if (a[i] != b[i])
                return static_cast<unsigned short>(a[i]) < static_cast<unsigned short>(b[i]);
        return a.size() < b.size();
    }
};
typedef std::map<std::wstring, std::pair<DWORD, std::string>, referenceLess> referenceStore;

// Names with long shared beginnings and units on both sides of the signed boundary, so that
// sort keys tie and the whole names decide.
std::wstring randomName(std::mt19937& random)
{
    static const wchar_t* const starts[] = {L"", L"value", L"valueValueValue", L"[dll]S", L"\x8000\xFFFF"};
    static const wchar_t units[] = {L'a', L'b', L'A', L'0', L'9', L'\x7FFF', L'\x8000', L'\xFFFF', L'\xE9'};
    std::wstring name = starts[random() % (sizeof starts / sizeof starts[0])];
    for (size_t n = random() % 7; n > 0; --n)
        name += units[random() % (sizeof units / sizeof units[0])];
    return name;
}

std::string randomData(std::mt19937& random)
{
    std::string data(random() % 24, '\0'); // inside the entry and beyond it
    for (char& c : data)
        c = static_cast<char>(random());
    return data;
}

void expectSame(const referenceStore& reference, const fileValueStore& store, int round)
{
    ASSERT_EQ(reference.size(), store.size()) << "round " << round;
    const fileValueStore::orderedValues values = store.ordered();
    ASSERT_EQ(reference.size(), values.size()) << "round " << round;
    auto expected = reference.begin();
    for (const auto& item : values) {
        ASSERT_EQ(expected->first, std::wstring(item.first)) << "round " << round;
        ASSERT_EQ(L'\0', item.first.data()[item.first.size()]) << "round " << round; // kept with its NUL
        ASSERT_EQ(expected->second.first, item.second.type) << "round " << round;
        ASSERT_EQ(expected->second.second, item.second.data) << "round " << round;
        ++expected;
    }
}

} // namespace

TEST(fileValueStore, RandomChangesAndWalksGiveTheOrderedMapsValuesInItsOrder)
{
    std::mt19937 random(20270103);
    for (int round = 0; round < 200; ++round) {
        fileValueStore store;
        referenceStore reference;
        std::map<std::wstring, const fileValueStore::valueEntry*> addresses;
        const int operations = 1 + random() % 400;
        for (int i = 0; i < operations; ++i) {
            const std::wstring name = randomName(random);
            switch (random() % 8) {
            case 0: // erase
                store.erase(name);
                reference.erase(name);
                addresses.erase(name);
                break;
            case 1: { // look-up
                const fileValueStore::valueEntry* found = store.find(name);
                auto expected = reference.find(name);
                ASSERT_EQ(expected != reference.end(), found != nullptr) << "round " << round;
                if (found) {
                    EXPECT_EQ(addresses[name], found) << "round " << round;
                    EXPECT_EQ(expected->second.second, found->data) << "round " << round;
                }
                break;
            }
            case 2: // a walk in the middle: later additions merge into the sorted part
                expectSame(reference, store, round);
                break;
            default: { // add or rewrite
                const DWORD type = random() % 5;
                const std::string data = randomData(random);
                fileValueStore::valueEntry& entry = store.findOrAdd(name);
                entry.type = type;
                entry.data = data;
                reference[name] = std::make_pair(type, data);
                auto known = addresses.find(name);
                if (known != addresses.end()) {
                    EXPECT_EQ(known->second, &entry) << "round " << round;
                }
                addresses[name] = &entry;
                break;
            }
            }
        }
        expectSame(reference, store, round);
        if (round % 10 == 0) {
            store.clear();
            EXPECT_TRUE(store.ordered().empty());
            EXPECT_EQ(nullptr, store.find(L"value"));
        }
    }
}

TEST(fileValueStore, LoadsOfRecordsInAnyOrderKeepTheLastOfEachNameInNameOrder)
{
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        referenceStore reference;
        std::string records;
        const DWORD count = random() % 200;
        // Sorted runs (as files written here are), shuffled ones and names met again.
        std::vector<std::wstring> names;
        for (DWORD i = 0; i < count; ++i)
            names.push_back(randomName(random));
        if (round % 3 == 0)
            std::sort(names.begin(), names.end(), referenceLess());
        for (const std::wstring& name : names) {
            const std::string data = randomData(random);
            const DWORD type = random() % 5;
            records += vxtest::settingsRecord(name, type, data);
            reference[name] = std::make_pair(type, data);
        }
        const std::string bytes = vxtest::dwordBytes(count) + records;
        readWriteSettingsToFile settings;
        ASSERT_TRUE(settings.loadFromMemory(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()));
        // Changes after the load, then the same walk.
        for (int i = random() % 20; i > 0; --i) {
            const std::wstring name = randomName(random);
            if (random() % 2) {
                settings.deleteValue(name.c_str());
                reference.erase(name);
            } else {
                const int value = static_cast<int>(random());
                settings.writeInt(nullptr, name.c_str(), value);
                reference[name] = std::make_pair(static_cast<DWORD>(REG_DWORD),
                                                 std::string(reinterpret_cast<const char*>(&value), 4));
            }
        }
        ASSERT_EQ(reference.size(), settings.getValues().size()) << "round " << round;
        auto expected = reference.begin();
        for (const auto& item : settings.getValues()) {
            ASSERT_EQ(expected->first, std::wstring(item.first)) << "round " << round;
            ASSERT_EQ(expected->second.first, item.second.type) << "round " << round;
            ASSERT_EQ(expected->second.second, item.second.data) << "round " << round;
            ++expected;
        }
    }
}
