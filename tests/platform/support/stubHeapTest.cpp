#include "platform/support/stubHeap.h"
#include "platform/support/CNexorStubObject.h"
#include "platform/support/stubMapStringToPtr.h"
#include "platform/support/twlSupport.h"

#include <gtest/gtest.h>

namespace {

struct Counted : CNexorStubObject {
    int value = 7;
};

} // namespace

TEST(stubHeap, HeapManagedObjectsLiveOnTheSupportHeap)
{
    ASSERT_EQ(nullptr, getStubHeap());
    HANDLE heap = createStubHeap();
    ASSERT_NE(nullptr, heap);
    EXPECT_EQ(heap, createStubHeap()) << "a second call keeps the heap";
    EXPECT_TRUE(twlHeaps::isRegistered(heap));
    CNexorStubObject::setHeap(getStubHeap());

    Counted* object = new Counted;
    EXPECT_TRUE(HeapValidate(heap, 0, object));
    EXPECT_EQ(7, object->value);
    delete object;

    void* block = twlHeapAlloc(0, 16);
    ASSERT_NE(nullptr, block);
    EXPECT_TRUE(HeapValidate(heap, 0, block));
    void* moved = twlHeapReAlloc(0, block, 4096);
    ASSERT_NE(nullptr, moved);
    twlHeapFree(0, moved);

    CNexorStubObject::setHeap(nullptr);
    destroyStubHeap();
    EXPECT_EQ(nullptr, getStubHeap());
    EXPECT_FALSE(twlHeaps::isRegistered(heap));
}

TEST(stubHeap, ReAllocFailureKeepsTheOldBlock)
{
    void* block = twlHeapAlloc(0, 8);
    ASSERT_NE(nullptr, block);
    static_cast<char*>(block)[0] = 'k';
    void* moved = twlHeapReAlloc(0, block, static_cast<SIZE_T>(-1) / 2);
    EXPECT_EQ(nullptr, moved);
    EXPECT_EQ('k', static_cast<char*>(block)[0]);
    twlHeapFree(0, block);
}

TEST(stubMapStringToPtr, SetAtLookupAndCount)
{
    stubMapStringToPtr map(10);
    int a = 1, b = 2;
    map.SetAt(L"a", &a);
    map.SetAt(L"b", &b);
    map.SetAt(L"a", &b);
    EXPECT_EQ(2, map.GetCount());
    void* found = nullptr;
    EXPECT_TRUE(map.Lookup(L"a", found));
    EXPECT_EQ(&b, found);
    found = &a;
    EXPECT_FALSE(map.Lookup(L"c", found));
    EXPECT_EQ(&a, found);
}

TEST(stubMapStringToPtr, KeysAreCaseSensitiveAndNullIsTheEmptyKey)
{
    stubMapStringToPtr map(10);
    int a = 1, b = 2, c = 3;
    map.SetAt(L"name", &a);
    map.SetAt(L"Name", &b);
    map.SetAt(nullptr, &c);
    EXPECT_EQ(3, map.GetCount());
    void* found = nullptr;
    EXPECT_TRUE(map.Lookup(L"Name", found));
    EXPECT_EQ(&b, found);
    EXPECT_TRUE(map.Lookup(L"", found));
    EXPECT_EQ(&c, found);
    EXPECT_TRUE(map.RemoveKey(L"name"));
    EXPECT_FALSE(map.RemoveKey(L"name"));
    EXPECT_FALSE(map.Lookup(L"name", found));
    EXPECT_EQ(2, map.GetCount());
    map.RemoveAll();
    EXPECT_EQ(0, map.GetCount());
}

TEST(twlSupport, ModuleFileNameAndMemoryRoutines)
{
    wchar_t mine[MAX_PATH] = {}, theirs[MAX_PATH] = {};
    EXPECT_EQ(GetModuleFileNameW(nullptr, theirs, MAX_PATH), twlGetModuleFileNameW(nullptr, mine, MAX_PATH));
    EXPECT_STREQ(theirs, mine);
    char buffer[4] = {};
    twlFillMemory(buffer, 'x', 3);
    EXPECT_STREQ("xxx", buffer);
    twlCopyMemory(buffer, "ab", 2);
    EXPECT_STREQ("abx", buffer);
}
