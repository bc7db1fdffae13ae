// The file back-end while memory runs out: at whichever allocation that happens, no exception
// leaves a load, read, write or flush, and a true result means the whole work was done.
#include "storage/readWriteSettingsToFile.h"

#include "containers/CVector.h"
#include "containers/hashMap.h"
#include "platform/framework/CString.h"
#include "platform/support/stubString.h"
#include "storage/dllMapEntries.h"
#include "support/AllocationFailure.h"
#include "support/ScratchFolder.h"
#include "support/SettingsFileBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using vxtest::FailingAllocation;

namespace {

// Turns text into printable ASCII for the descriptions below: a character of 128 or more becomes
// '?', so two texts that differ in such characters alone would read the same. The values used here
// are plain ASCII.
std::string narrow(const std::wstring& text)
{
    std::string result;
    for (wchar_t c : text)
        result += c < 128 ? static_cast<char>(c) : '?';
    return result;
}

// Values of every kind, written through the back-end.
void writeValues(readWriteSettings& settings, const CVector<stubString*>& list, const readWriteSettings::dllMap& dlls,
                 const std::vector<CString>& vector, const CStubVector<unsigned int>& numbers)
{
    settings.writeDword(nullptr, L"number", 0x1234);
    // The 300 characters match the text that the write operation below stores under the same name,
    // so "long" stands for one value in both directions.
    settings.writeStubString(nullptr, L"long", stubString(std::wstring(300, L'L').c_str()));
    settings.writeStubStringA(nullptr, "narrowName", stubString(L"narrow text"));
    settings.writeStringA(nullptr, "narrowText", "a narrow text");
    settings.writeStringVector(nullptr, L"vec", vector);
    settings.writeStringArray(nullptr, list, L"list");
    settings.writeUIntArray(nullptr, numbers, L"nums");
    settings.writeDllMap(nullptr, dlls);
}

// Everything one attempt reads from, fills or writes. A new object is built for each attempt, so
// what an earlier attempt left half done cannot be mistaken for the work of the next.
struct fileRun {
    std::wstring sourceFile; // a settings file with every value
    std::wstring outputFile; // the file this run writes
    readWriteSettingsToFile loaded; // loaded from the source file before the run
    readWriteSettingsToFile fresh;  // empty
    CVector<stubString*> list;
    readWriteSettings::dllMap dlls{10};
    std::vector<CString> vector;
    CStubVector<unsigned int> numbers;
    stubString text;
    CString cstring;
    // Zeroed, because made() prints it as a C string even after a failed read that put nothing
    // into it.
    char narrowBuffer[64] = {};

    // The list holds bare pointers to strings made with new, by the test or by readStringArray,
    // and deleting them falls to the list's holder.
    ~fileRun()
    {
        for (unsigned int i = 0; i < list.GetCount(); ++i)
            delete list.GetAt(i);
    }

    // Gives one item per stored value, in the store's order: name, type in brackets, then a hash
    // of the data, as in " number(4)" followed by the hash. It is static so that a store can be
    // described without a fileRun.
    static std::string describe(const readWriteSettingsToFile& settings)
    {
        std::string out;
        for (const auto& value : settings.getValues())
            out += " " + narrow(std::wstring(value.first)) + "(" + std::to_string(value.second.type) + ")" +
                   std::to_string(std::hash<std::string>()(value.second.data));
        return out;
    }

    // Describes every target an operation may fill, both stores and the output file. Work left
    // partly done therefore changes the text, whichever operation the attempt ran.
    std::string made() const
    {
        std::string out = "text " + narrow(text.c_str()) + " cstring " + narrow(static_cast<const wchar_t*>(cstring)) +
                          " narrow " + narrowBuffer + " list";
        for (unsigned int i = 0; i < list.GetCount(); ++i)
            out += " " + narrow(list.GetAt(i)->c_str());
        out += " vector";
        for (const CString& item : vector)
            out += " " + narrow(static_cast<const wchar_t*>(item));
        out += " numbers";
        for (unsigned int i = 0; i < numbers.GetCount(); ++i)
            out += " " + std::to_string(numbers.GetAt(i));
        out += " dlls";
        for (const auto& entry : vxtest::entries(dlls))
            out += " " + narrow(entry.first) + "=" + std::to_string(entry.second);
        // The output file is taken in as a hash of its bytes, so a file that differs from the
        // complete one changes the description.
        out += "\nloaded:" + describe(loaded) + "\nfresh:" + describe(fresh) + "\nfile:" +
               std::to_string(std::hash<std::string>()(vxtest::readFileBytes(outputFile)));
        return out;
    }
};

// The name does more than label failures: the test fills the run's lists beforehand when it begins
// with "writes", so a renamed or added write operation has to keep that prefix.
struct fileOperation {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture; whatever they need has
    // to be a member of fileRun.
    bool (*operation)(fileRun& run);
};

const fileOperation kFileOperations[] = {
    {"loadFromFile", [](fileRun& r) { return r.fresh.loadFromFile(r.sourceFile.c_str()); }},
    {"readStubString of a long text", [](fileRun& r) { return r.loaded.readStubString(L"long", r.text); }},
    {"readCString", [](fileRun& r) { return r.loaded.readCString(L"long", r.cstring); }},
    {"readStubStringA", [](fileRun& r) { return r.loaded.readStubStringA("narrowName", r.text); }},
    {"readCharBuffer", [](fileRun& r) { return r.loaded.readCharBuffer("narrowText", r.narrowBuffer, 64); }},
    {"readStringVector", [](fileRun& r) { return r.loaded.readStringVector(L"vec", r.vector); }},
    {"readStringArray", [](fileRun& r) { return r.loaded.readStringArray(r.list, L"list"); }},
    {"readUIntArray", [](fileRun& r) { return r.loaded.readUIntArray(r.numbers, L"nums"); }},
    {"readDllMap", [](fileRun& r) { return r.loaded.readDllMap(r.dlls); }},
    {"setFileName and flush",
     [](fileRun& r) {
         // The loaded store already holds every value, so this flush has a full file to write
         // without any write call before it.
         r.loaded.setFileName(r.outputFile.c_str());
         return r.loaded.flush();
     }},
    {"writes of every kind and flush",
     [](fileRun& r) {
         r.fresh.setFileName(r.outputFile.c_str());
         // In the lines that follow the call stands before "&& ok". The other way round, the first
         // failed write would short-circuit the later ones and they would never meet the failing
         // allocation.
         bool ok = r.fresh.writeStubString(nullptr, L"long", r.text);
         ok = r.fresh.writeStubStringA(nullptr, "narrowName", r.text) && ok;
         ok = r.fresh.writeStringA(nullptr, "narrowText", "a narrow text") && ok;
         ok = r.fresh.writeStringVector(nullptr, L"vec", r.vector) && ok;
         ok = r.fresh.writeStringArray(nullptr, r.list, L"list") && ok;
         ok = r.fresh.writeUIntArray(nullptr, r.numbers, L"nums") && ok;
         ok = r.fresh.writeDllMap(nullptr, r.dlls) && ok;
         // The flush also comes first, so it runs after a failed write too, and one failure
         // anywhere makes the whole result false.
         return r.fresh.flush() && ok;
     }},
};

} // namespace

TEST(readWriteSettingsToFileOutOfMemory, EveryOperationFailsOrDoesItsWholeWork)
{
    vxtest::ScratchFolder folder;
    const std::wstring source = folder.file(L"source.vxx");
    {
        // This object's destructor frees the strings added to its list, so they have to come from
        // new.
        fileRun values;
        for (const wchar_t* item : {L"item0", L"item1", L"item2"}) {
            values.list.Add(new stubString(item));
            values.vector.push_back(CString(item));
        }
        values.numbers.Add(10);
        values.numbers.Add(11);
        values.dlls.SetAt(L"a.dll", 1);
        values.dlls.SetAt(L"b.dll", 2);
        readWriteSettingsToFile writer;
        writer.setFileName(source.c_str());
        writeValues(writer, values.list, values.dlls, values.vector, values.numbers);
        // Without a complete source file every attempt below would start from nothing, so the test
        // stops here if it was not written.
        ASSERT_TRUE(writer.flush());
    }
    for (const fileOperation& item : kFileOperations) {
        SCOPED_TRACE(item.name);
        // The callback builds its whole state anew because it stands for one attempt. Preparation
        // and description stay outside failing.run, which wraps the operation alone.
        vxtest::expectFalseOrWhole([&](FailingAllocation& failing) {
            fileRun run;
            run.sourceFile = source;
            run.outputFile = folder.file(L"output.vxx");
            // All attempts share one output path. A complete file left by an earlier attempt would
            // otherwise be hashed by made() as if this one had written it.
            DeleteFileW(run.outputFile.c_str());
            EXPECT_TRUE(run.loaded.loadFromFile(source.c_str()));
            // What the writes write: the values read back.
            run.text = std::wstring(300, L'L').c_str();
            // rfind with position 0 matches at the start only, so this is a prefix test. The read
            // operations skip the block and begin with empty targets; the write operation needs
            // filled ones.
            if (std::string(item.name).rfind("writes", 0) == 0) {
                run.loaded.readStringVector(L"vec", run.vector);
                run.loaded.readStringArray(run.list, L"list");
                run.loaded.readUIntArray(run.numbers, L"nums");
                run.loaded.readDllMap(run.dlls);
            }
            vxtest::OperationOutcome outcome;
            // The result is kept apart from the description taken afterwards: false allows partial
            // work, while true has to come with the complete state.
            outcome.result = failing.run([&] { return item.operation(run); });
            outcome.made = run.made();
            return outcome;
        });
    }
}

namespace {

// A load of the bytes from memory, at whichever allocation memory runs out: false, or every record.
void expectLoadFalseOrWhole(const std::string& bytes)
{
    vxtest::expectFalseOrWhole([&](FailingAllocation& failing) {
        // The store is new in each attempt while the bytes are shared, so the attempts differ only
        // in where memory runs out.
        readWriteSettingsToFile settings;
        vxtest::OperationOutcome outcome;
        outcome.result = failing.run(
            [&] { return settings.loadFromMemory(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()); });
        outcome.made = fileRun::describe(settings);
        return outcome;
    });
}

} // namespace

TEST(readWriteSettingsToFileOutOfMemory, LoadingFromMemoryFailsOrKeepsEveryRecord)
{
    // Declared outside the block because the scratch folder and everything in it belong to the
    // block; the loads work from this copy.
    std::string bytes;
    {
        vxtest::ScratchFolder folder;
        const std::wstring source = folder.file(L"source.vxx");
        CVector<stubString*> list;
        // These strings live on the stack and the list merely points at them, so nothing is
        // deleted here, unlike in fileRun.
        stubString first(L"item0"), second(L"item1");
        list.Add(&first);
        list.Add(&second);
        readWriteSettings::dllMap dlls(10);
        dlls.SetAt(L"a.dll", 1);
        std::vector<CString> vector = {CString(L"v0"), CString(L"v1")};
        CStubVector<unsigned int> numbers;
        numbers.Add(3);
        {
            // No flush is called: the writer's destructor writes the file, so its scope has to
            // close before the bytes are read.
            readWriteSettingsToFile writer;
            writer.setFileName(source.c_str());
            writeValues(writer, list, dlls, vector, numbers);
        }
        bytes = vxtest::readFileBytes(source);
    }
    // An empty store also writes 4 bytes, its count of 0. More than that shows that there are
    // records to lose.
    ASSERT_GT(bytes.size(), 4u);
    expectLoadFalseOrWhole(bytes);
}

// A file whose names are not in the store's order, or that names a value twice, is stored
// record by record the general way: memory running out there fails the load as well, rather
// than ending it early with a true result.
TEST(readWriteSettingsToFileOutOfMemory, LoadingUnorderedRecordsFailsOrKeepsEveryRecord)
{
    // The count is 4, but "alpha" comes twice and after "zeta". A whole load therefore ends with
    // three values: alpha holding "again", mid and zeta.
    const std::string bytes = vxtest::dwordBytes(4) +
                              vxtest::settingsRecord(L"zeta", REG_DWORD, vxtest::dwordBytes(1)) +
                              vxtest::settingsRecord(L"alpha", REG_SZ, vxtest::textBytes(L"first")) +
                              vxtest::settingsRecord(L"mid", REG_DWORD, vxtest::dwordBytes(2)) +
                              vxtest::settingsRecord(L"alpha", REG_SZ, vxtest::textBytes(L"again"));
    expectLoadFalseOrWhole(bytes);
}
