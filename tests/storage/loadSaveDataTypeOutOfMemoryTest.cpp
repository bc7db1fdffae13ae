// Item texts read and written while memory runs out: at whichever allocation that happens, no
// exception leaves the operation, and a true result means the whole text was read or written.
#include "storage/loadSaveDataType.h"

#include "containers/CVector.h"
#include "containers/hashMap.h"
#include "platform/support/stubString.h"
#include "storage/memoryBuffer.h"
#include "storage/dllMapEntries.h"
#include "support/AllocationFailure.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

using vxtest::FailingAllocation;

typedef hashMap<stubString, const wchar_t*, unsigned int, unsigned int> dllMapType;

// One variable of each kind that allocates when it is read, and two that do not.
struct itemVariables {
    DWORD count = 0;
    BYTE flag = 0;
    wchar_t path[260] = {};
    stubString text;
    CVector<stubString*> strings;
    CStubVector<unsigned int> numbers;
    dllMapType dlls{10};

    itemVariables() = default;
    itemVariables(const itemVariables&) = delete;
    itemVariables& operator=(const itemVariables&) = delete;
    ~itemVariables()
    {
        for (unsigned int i = 0; i < strings.GetCount(); ++i)
            delete strings.GetAt(i);
    }

    void describe(loadSaveDataTypeSet& set)
    {
        addItem(set, loadSaveDword, L"count", &count);
        addItem(set, loadSaveBool, L"flag", &flag);
        addItem(set, loadSaveWCharBuffer, L"path", path);
        addItem(set, loadSaveStubString, L"text", &text);
        addItem(set, loadSaveStringList, L"strings", &strings);
        addItem(set, loadSaveUIntList, L"numbers", &numbers);
        addItem(set, loadSaveDllMap, L"dlls", &dlls);
    }

    void fill()
    {
        count = 0x1234;
        flag = 1;
        wcscpy(path, L"c:\\logs\\hook log.txt");
        text = L"a text of some length, so that it is kept on the heap";
        for (const wchar_t* item : {L"first", L"second", L"third", L"fourth"})
            strings.Add(new stubString(item));
        for (unsigned int number : {7u, 8u, 9u})
            numbers.Add(number);
        dlls.SetAt(L"a.dll", 1);
        dlls.SetAt(L"b.dll", 2);
        dlls.SetAt(L"c.dll", 3);
    }

    // Every value as text.
    std::string describe() const
    {
        std::wstring out = L"count " + std::to_wstring(count) + L" flag " + std::to_wstring(flag) + L" path " + path +
                           L" text " + text.c_str() + L" strings";
        for (unsigned int i = 0; i < strings.GetCount(); ++i)
            out += L" " + std::wstring(strings.GetAt(i) ? strings.GetAt(i)->c_str() : L"(null)");
        out += L" numbers";
        for (unsigned int i = 0; i < numbers.GetCount(); ++i)
            out += L" " + std::to_wstring(numbers.GetAt(i));
        out += L" dlls";
        for (const auto& entry : vxtest::entries(dlls))
            out += L" " + entry.first + L"=" + std::to_wstring(entry.second);
        return std::string(out.begin(), out.end()); // ASCII only
    }
};

// The source values and their text, made once without failures.
struct itemSource {
    itemVariables values;
    loadSaveDataTypeSet set;
    std::string text;
    std::wstring wideText; // the same text, for the wide reader

    itemSource()
    {
        values.fill();
        values.describe(set);
        memoryBuffer buffer;
        writeItems(set, buffer);
        text.assign(reinterpret_cast<const char*>(buffer.getData()), buffer.getLength());
        wideText.assign(text.begin(), text.end()); // ASCII only
    }
};

// What one run works on, made before the failures are armed.
struct itemRun {
    itemVariables values;
    loadSaveDataTypeSet set;
    memoryBuffer buffer;
    stubString wide{L"before:"};

    itemRun() { values.describe(set); }
};

// Everything a run made: the variables read, the bytes and the text written.
std::string made(const itemRun& run)
{
    const std::wstring wide = run.wide.c_str();
    return run.values.describe() + "\nbuffer:" +
           std::string(reinterpret_cast<const char*>(run.buffer.getData()), run.buffer.getLength()) +
           "\ntext:" + std::string(wide.begin(), wide.end());
}

struct itemOperation {
    const char* name;
    // Arranges what the operation needs (nothing fails yet).
    void (*prepare)(const itemSource& source, itemRun& run);
    // The operation; its allocations may fail.
    bool (*operation)(const itemSource& source, itemRun& run);
};

void nothing(const itemSource&, itemRun&) {}
void sourceInBuffer(const itemSource& source, itemRun& run)
{
    run.buffer.append(source.text.data(), source.text.size());
}

const itemOperation kItemOperations[] = {
    {"readItems from a memory buffer", sourceInBuffer,
     [](const itemSource&, itemRun& run) { return readItems(run.set, run.buffer); }},
    {"readItems from bytes", nothing,
     [](const itemSource& source, itemRun& run) { return readItems(run.set, source.text.data(), source.text.size()); }},
    {"readItemsFromText", nothing,
     [](const itemSource& source, itemRun& run) { return readItemsFromText(run.set, source.wideText.c_str()); }},
    {"writeItems", nothing, [](const itemSource& source, itemRun& run) { return writeItems(source.set, run.buffer); }},
    {"writeItemsToText", nothing,
     [](const itemSource& source, itemRun& run) { return writeItemsToText(source.set, run.wide); }},
    {"writeItemLine of a string list", nothing,
     [](const itemSource& source, itemRun& run) {
         return writeItemLine(run.buffer, loadSaveStringList, L"strings", &source.values.strings);
     }},
    {"appendItemText", sourceInBuffer,
     [](const itemSource&, itemRun& run) { return appendItemText(run.wide, run.buffer); }},
};

} // namespace

TEST(loadSaveDataTypeOutOfMemory, EveryOperationFailsOrDoesItsWholeWork)
{
    const itemSource source;
    ASSERT_GT(source.text.size(), 300u);
    for (const itemOperation& item : kItemOperations) {
        SCOPED_TRACE(item.name);
        vxtest::expectFalseOrWhole([&](FailingAllocation& failing) {
            itemRun run;
            item.prepare(source, run);
            vxtest::OperationOutcome outcome;
            outcome.result = failing.run([&] { return item.operation(source, run); });
            outcome.made = made(run);
            return outcome;
        });
    }
}
