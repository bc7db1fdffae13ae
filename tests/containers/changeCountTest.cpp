// The change counts of vectors and hash maps, which readers that keep something built from the
// elements (the compiled name filters) compare to know it still holds: every operation that can
// change an element counts, writable access included, and reading does not.
#include "containers/CVector.h"
#include "containers/hashMap.h"

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>

namespace {

// A const vector of pointers hands out pointers to const, so that nothing can be changed
// through it without a count; a non-const one hands out the element.
static_assert(std::is_same<decltype(std::declval<const CVector<int*>&>().GetAt(0)), const int*>::value, "");
static_assert(std::is_same<decltype(std::declval<const CVector<int*>&>()[0]), const int*>::value, "");
static_assert(std::is_same<decltype(std::declval<CVector<int*>&>().GetAt(0)), int*>::value, "");
static_assert(std::is_same<decltype(std::declval<const CVector<int>&>().GetAt(0)), int>::value, "");

struct vectorOperation {
    const char* name;
    std::function<void(CVector<int*>&)> run;
    bool counts;
};

int element = 0;

const vectorOperation kVectorOperations[] = {
    {"Add", [](CVector<int*>& v) { v.Add(&element); }, true},
    {"InsertAt", [](CVector<int*>& v) { v.InsertAt(0, &element); }, true},
    {"RemoveAt", [](CVector<int*>& v) { v.RemoveAt(0); }, true},
    {"RemoveAt of an index past the count", [](CVector<int*>& v) { v.RemoveAt(99); }, true},
    {"SetAtGrow", [](CVector<int*>& v) { v.SetAtGrow(5, &element); }, true},
    {"RemoveAll", [](CVector<int*>& v) { v.RemoveAll(); }, true},
    {"ElementAt (a writable reference)", [](CVector<int*>& v) { v.ElementAt(0); }, true},
    {"GetAt of a non-const vector (a writable pointee)", [](CVector<int*>& v) { v.GetAt(0); }, true},
    {"operator[] of a non-const vector", [](CVector<int*>& v) { v[0]; }, true},
    {"GetAt of a const vector", [](CVector<int*>& v) { static_cast<const CVector<int*>&>(v).GetAt(0); }, false},
    {"GetCount", [](CVector<int*>& v) { v.GetCount(); }, false},
    {"Reserve (the elements stay)", [](CVector<int*>& v) { v.Reserve(40); }, false},
};

TEST(ChangeCountTest, everyVectorOperationThatCanChangeAnElementCountsAndReadingDoesNot)
{
    for (const vectorOperation& operation : kVectorOperations) {
        CVector<int*> v;
        v.Add(&element);
        v.Add(&element);
        const unsigned long long before = v.GetChangeCount();
        operation.run(v);
        EXPECT_EQ(operation.counts, v.GetChangeCount() != before) << operation.name;
    }
}

TEST(ChangeCountTest, aVectorOfValuesCountsWritesButNotReads)
{
    CVector<unsigned int> v;
    v.Add(1);
    const unsigned long long before = v.GetChangeCount();
    v.GetAt(0); // a copy: nothing can be changed through it
    EXPECT_EQ(before, v.GetChangeCount());
    v.ElementAt(0) = 2;
    EXPECT_NE(before, v.GetChangeCount());
}

typedef hashMap<stubString, const wchar_t*, unsigned int, unsigned int> textMap;

struct mapOperation {
    const char* name;
    std::function<void(textMap&)> run;
    bool counts;
};

const mapOperation kMapOperations[] = {
    {"SetAt", [](textMap& m) { m.SetAt(L"b", 2); }, true},
    {"operator[] (a writable value)", [](textMap& m) { m[L"a"]; }, true},
    {"PLookup (a writable pointer)", [](textMap& m) { m.PLookup(L"a"); }, true},
    {"RemoveKey", [](textMap& m) { m.RemoveKey(L"a"); }, true},
    {"RemoveKey of a missing key", [](textMap& m) { m.RemoveKey(L"zz"); }, true},
    {"RemoveAll", [](textMap& m) { m.RemoveAll(); }, true},
    {"Lookup",
     [](textMap& m) {
         unsigned int value = 0;
         m.Lookup(L"a", value);
     },
     false},
    {"a walk",
     [](textMap& m) {
         HASHMAP_POSITION at = m.GetStartPosition();
         const stubString* key = nullptr;
         const unsigned int* value = nullptr;
         while (at != nullptr)
             m.GetNextAssoc(at, key, value);
     },
     false},
};

TEST(ChangeCountTest, everyMapOperationThatCanChangeAnEntryCountsAndReadingDoesNot)
{
    for (const mapOperation& operation : kMapOperations) {
        textMap m;
        m.SetAt(L"a", 1);
        const unsigned long long before = m.GetChangeCount();
        operation.run(m);
        EXPECT_EQ(operation.counts, m.GetChangeCount() != before) << operation.name;
    }
}

} // namespace
