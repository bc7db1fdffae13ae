#include "containers/CVector.h"

#include <gtest/gtest.h>

template <typename V> class VectorTest : public ::testing::Test {
};
using VectorTypes = ::testing::Types<CVector<unsigned int>, CStubVector<unsigned int>>;
TYPED_TEST_SUITE(VectorTest, VectorTypes);

TYPED_TEST(VectorTest, StatusCodesOfEveryOperation)
{
    TypeParam v;
    EXPECT_EQ(33, v.RemoveAt(0)) << "empty";
    EXPECT_EQ(0u, v.GetAt(0)) << "past the count";
    EXPECT_EQ(4, v.Add(10));
    EXPECT_EQ(4, v.Add(20));
    EXPECT_EQ(9, v.RemoveAt(2)) << "index not below the count";
    EXPECT_EQ(4, v.InsertAt(7, 30)) << "an index above the count appends";
    EXPECT_EQ(4, v.InsertAt(0, 5));
    ASSERT_EQ(4u, v.GetCount());
    EXPECT_EQ(5u, v.GetAt(0));
    EXPECT_EQ(10u, v.GetAt(1));
    EXPECT_EQ(20u, v.GetAt(2));
    EXPECT_EQ(30u, v.GetAt(3));
    EXPECT_EQ(4, v.RemoveAt(1));
    EXPECT_EQ(20u, v.GetAt(1));
    EXPECT_EQ(3u, v.GetCount());
    EXPECT_EQ(0u, v.GetAt(3));
}

TYPED_TEST(VectorTest, DefaultsGrowOneElementAtATime)
{
    TypeParam v;
    EXPECT_EQ(0u, v.GetCapacity());
    for (unsigned int i = 1; i <= 5; ++i) {
        v.Add(i);
        EXPECT_EQ(i, v.GetCapacity());
    }
}

TYPED_TEST(VectorTest, InitialSizeThenGrowStep)
{
    TypeParam v;
    v.SetInitialSize(4);
    v.SetGrowStep(3);
    v.Add(1);
    EXPECT_EQ(4u, v.GetCapacity());
    for (unsigned int i = 0; i < 3; ++i)
        v.Add(i);
    EXPECT_EQ(4u, v.GetCapacity());
    v.Add(9);
    EXPECT_EQ(7u, v.GetCapacity());
    v.RemoveAll();
    EXPECT_EQ(0u, v.GetCount());
    EXPECT_EQ(0u, v.GetCapacity());
    v.Add(1);
    EXPECT_EQ(4u, v.GetCapacity()) << "after RemoveAll the initial size applies again";
}

TYPED_TEST(VectorTest, ZeroSizesAreIgnoredAndTheVectorStillGrowsOneAtATime)
{
    TypeParam v;
    v.SetInitialSize(0);
    v.SetGrowStep(0);
    EXPECT_EQ(1u, v.GetInitialSize());
    EXPECT_EQ(1u, v.GetGrowStep());
    v.Add(1);
    v.Add(2);
    EXPECT_EQ(2u, v.GetCapacity());
}

TYPED_TEST(VectorTest, AppendingAnElementOfItselfWhileGrowing)
{
    TypeParam v;
    v.Add(42);
    for (int i = 0; i < 20; ++i)
        v.Add(v.ElementAt(0)); // the reference points into the array that grows
    for (unsigned int i = 0; i < v.GetCount(); ++i)
        EXPECT_EQ(42u, v.GetAt(i));
}

TEST(CVectorOfPointers, GetAtPastTheCountIsNull)
{
    CVector<wchar_t*> v;
    wchar_t text[] = L"x";
    v.Add(text);
    EXPECT_EQ(text, v.GetAt(0));
    EXPECT_EQ(nullptr, v.GetAt(1));
}
