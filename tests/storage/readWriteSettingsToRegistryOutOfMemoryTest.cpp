// The registry back-end while memory runs out: at whichever allocation that happens, no
// exception leaves a read or write, and a true result means the whole value was read or
// written, with or without the object's snapshot of its key.
#include "storage/registryBackEndFixture.h"

#include "containers/CVector.h"
#include "containers/hashMap.h"
#include "platform/framework/CString.h"
#include "platform/support/stubString.h"
#include "support/AllocationFailure.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

using vxtest::FailingAllocation;
using vxtest::StringList;

namespace {

const wchar_t kWrittenKey[] = L"Software\\Tarnwell\\Velotracex64\\written";

std::string narrow(const std::wstring& text)
{
    std::string result;
    for (wchar_t c : text)
        result += c < 128 ? static_cast<char>(c) : '?';
    return result;
}

// What the reads and writes of one run work on, made before the failures are armed.
struct registryRun {
    HKEY written = nullptr; // a key of its own for the writes of this run
    DWORD number = 0;
    stubString text;
    CString cstring;
    wchar_t buffer[260] = {};
    char narrowBuffer[300] = {};
    std::vector<CString> vector;
    StringList list;
    CStubVector<unsigned int> numbers;
    readWriteSettings::valueNameMap names{10};
    readWriteSettings::dllMap dlls{10};
    // What the writes write.
    StringList toWrite;
    readWriteSettings::dllMap dllsToWrite{10};
    std::vector<CString> vectorToWrite;
    CStubVector<unsigned int> numbersToWrite;

    registryRun()
    {
        for (const wchar_t* item : {L"w0", L"w1", L"w2"}) {
            toWrite.add(item);
            vectorToWrite.push_back(CString(item));
        }
        dllsToWrite.SetAt(L"x.dll", 7);
        dllsToWrite.SetAt(L"y.dll", 8);
        numbersToWrite.Add(5);
        numbersToWrite.Add(6);
    }

    // Everything read and everything the writes stored, as text.
    std::string made() const
    {
        std::string out = "number " + std::to_string(number) + " text " + narrow(text.c_str()) + " cstring " +
                          narrow(static_cast<const wchar_t*>(cstring)) + " buffer " + narrow(buffer) + " narrow " +
                          narrowBuffer + " vector";
        for (const CString& item : vector)
            out += " " + narrow(static_cast<const wchar_t*>(item));
        out += " list";
        for (const std::wstring& item : list.texts())
            out += " " + narrow(item);
        out += " numbers";
        for (unsigned int i = 0; i < numbers.GetCount(); ++i)
            out += " " + std::to_string(numbers.GetAt(i));
        out += " names";
        for (const std::wstring& name : vxtest::walk(names))
            out += " " + narrow(name);
        out += " dlls";
        for (const auto& entry : vxtest::entries(dlls))
            out += " " + narrow(entry.first) + "=" + std::to_string(entry.second);
        out += "\nwritten:";
        for (const auto& value : vxtest::keyValues(HKEY_CURRENT_USER, kWrittenKey))
            out += " " + narrow(value.first) + "(" + std::to_string(value.second.type) + ")" +
                   std::to_string(std::hash<std::string>()(value.second.bytes));
        return out;
    }
};

// How the object under test reads: without a snapshot, with one taken by its first list read,
// or with one taken by preloadValues (which may itself run out of memory).
enum class snapshotUse { none, onFirstList, preloaded };

struct registryOperation {
    const char* name;
    bool writes; // the operation writes to the run's own key
    bool (*operation)(readWriteSettingsToRegistry& settings, registryRun& run);
};

const registryOperation kRegistryOperations[] = {
    {"readDword", false, [](readWriteSettingsToRegistry& s, registryRun& r) { return s.readDword(L"number", r.number); }},
    {"readStubString", false,
     [](readWriteSettingsToRegistry& s, registryRun& r) { return s.readStubString(L"short", r.text); }},
    {"readStubString of a long text", false,
     [](readWriteSettingsToRegistry& s, registryRun& r) { return s.readStubString(L"long", r.text); }},
    {"readCString of a long text", false,
     [](readWriteSettingsToRegistry& s, registryRun& r) { return s.readCString(L"long", r.cstring); }},
    {"readStubStringA of a long text", false,
     [](readWriteSettingsToRegistry& s, registryRun& r) { return s.readStubStringA("long", r.text); }},
    {"readWCharBuffer of a padded text", false,
     [](readWriteSettingsToRegistry& s, registryRun& r) { return s.readWCharBuffer(L"padded", r.buffer, 260); }},
    {"readCharBuffer", false,
     [](readWriteSettingsToRegistry& s, registryRun& r) { return s.readCharBuffer("short", r.narrowBuffer, 300); }},
    {"readStringVector", false,
     [](readWriteSettingsToRegistry& s, registryRun& r) { return s.readStringVector(L"vec", r.vector); }},
    {"enumValueNames", false,
     [](readWriteSettingsToRegistry& s, registryRun& r) { return s.enumValueNames(L"[list]", r.names); }},
    {"readStringArray", false,
     [](readWriteSettingsToRegistry& s, registryRun& r) { return s.readStringArray(r.list, L"list"); }},
    {"readUIntArray", false,
     [](readWriteSettingsToRegistry& s, registryRun& r) { return s.readUIntArray(r.numbers, L"nums"); }},
    {"readDllMap", false, [](readWriteSettingsToRegistry& s, registryRun& r) { return s.readDllMap(r.dlls); }},
    {"a load of several values", false,
     [](readWriteSettingsToRegistry& s, registryRun& r) {
         bool ok = s.readStringArray(r.list, L"list");
         ok = s.readStubString(L"long", r.text) && ok;
         ok = s.readUIntArray(r.numbers, L"nums") && ok;
         ok = s.readWCharBuffer(L"padded", r.buffer, 260) && ok;
         ok = s.readDllMap(r.dlls) && ok;
         return s.readDword(L"number", r.number) && ok;
     }},
    {"writeStubStringA", true,
     [](readWriteSettingsToRegistry& s, registryRun& r) { return s.writeStubStringA(nullptr, "narrowName", r.toWrite.GetAt(0) ? *r.toWrite.GetAt(0) : stubString()); }},
    {"writeStringArray", true,
     [](readWriteSettingsToRegistry& s, registryRun& r) { return s.writeStringArray(nullptr, r.toWrite, L"list"); }},
    {"writeStringVector", true,
     [](readWriteSettingsToRegistry& s, registryRun& r) { return s.writeStringVector(nullptr, L"vec", r.vectorToWrite); }},
    {"writeUIntArray", true,
     [](readWriteSettingsToRegistry& s, registryRun& r) { return s.writeUIntArray(nullptr, r.numbersToWrite, L"nums"); }},
    {"writeDllMap", true,
     [](readWriteSettingsToRegistry& s, registryRun& r) { return s.writeDllMap(nullptr, r.dllsToWrite); }},
};

class registryOutOfMemory : public vxtest::RegistryBackEnd {
protected:
    void SetUp() override
    {
        RegistryBackEnd::SetUp();
        putRawDword(L"number", 0x1234);
        putRawText(L"short", L"a short text");
        putRawText(L"long", std::wstring(300, L'L')); // longer than the first query's buffer
        // 259 characters and NULs to 522 bytes: a whole 260-character buffer with its NUL.
        putRaw(L"padded", REG_SZ, vxtest::wideBytes(std::wstring(259, L'p'), 261));
        for (int i = 0; i < 5; ++i)
            putRawText(L"[list]SS" + std::to_wstring(i), L"item" + std::to_wstring(i));
        for (int i = 0; i < 4; ++i)
            putRawDword(L"[nums]I" + std::to_wstring(i), 10 + i);
        putRawDword(L"vec_NumItems", 3);
        for (int i = 0; i < 3; ++i)
            putRawText(L"vec_" + std::to_wstring(i), L"v" + std::to_wstring(i));
        putRawText(L"[dll]S0", L"a.dll");
        putRawDword(L"[dll]I0", 1);
        putRawText(L"[dll]S1", L"b.dll");
        putRawDword(L"[dll]I1", 2);
    }
};

} // namespace

TEST_F(registryOutOfMemory, EveryOperationFailsOrDoesItsWholeWork)
{
    for (snapshotUse use : {snapshotUse::none, snapshotUse::onFirstList, snapshotUse::preloaded}) {
        for (const registryOperation& item : kRegistryOperations) {
            SCOPED_TRACE(std::string(item.name) + (use == snapshotUse::none          ? ", no snapshot"
                                                   : use == snapshotUse::preloaded ? ", preloaded"
                                                                                   : ", snapshot"));
            vxtest::expectFalseOrWhole([&](FailingAllocation& failing) {
                registryRun run;
                RegDeleteKeyW(HKEY_CURRENT_USER, kWrittenKey);
                EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kWrittenKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                                         nullptr, &run.written, nullptr));
                vxtest::OperationOutcome outcome;
                {
                    readWriteSettingsToRegistry settings;
                    settings.setKey(item.writes ? run.written : key);
                    settings.useValueSnapshot(use != snapshotUse::none);
                    outcome.result = failing.run([&] {
                        if (use == snapshotUse::preloaded)
                            settings.preloadValues();
                        return item.operation(settings, run);
                    });
                }
                outcome.made = run.made();
                RegCloseKey(run.written);
                return outcome;
            });
        }
    }
}
