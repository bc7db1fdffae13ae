// Growing a vector to an index, as the settings reader does for arrays stored by index.
#include "containers/CVector.h"

#include <gtest/gtest.h>

TEST(CVectorSetAtGrow, GrowsToTheIndexAndZeroesTheGap)
{
    CStubVector<unsigned int> values;
    EXPECT_EQ(vectorSuccess, values.SetAtGrow(3, 8));
    ASSERT_EQ(4u, values.GetCount());
    EXPECT_EQ(4u, values.GetCapacity());
    EXPECT_EQ(0u, values.GetAt(0));
    EXPECT_EQ(0u, values.GetAt(2));
    EXPECT_EQ(8u, values.GetAt(3));

    // An index below the count replaces the element and keeps the count.
    EXPECT_EQ(vectorSuccess, values.SetAtGrow(1, 5));
    EXPECT_EQ(4u, values.GetCount());
    EXPECT_EQ(5u, values.GetAt(1));
}

TEST(CVectorSetAtGrow, TakesTheGrowStepWhenItReachesFurther)
{
    CVector<unsigned int> values;
    values.SetGrowStep(10);
    values.Add(1);
    EXPECT_EQ(1u, values.GetCapacity());
    EXPECT_EQ(vectorSuccess, values.SetAtGrow(2, 3));
    EXPECT_EQ(11u, values.GetCapacity());
    EXPECT_EQ(3u, values.GetCount());
    EXPECT_EQ(1u, values.GetAt(0));
    EXPECT_EQ(vectorSuccess, values.SetAtGrow(30, 4));
    EXPECT_EQ(31u, values.GetCapacity());
    EXPECT_EQ(31u, values.GetCount());
}

TEST(CVectorSetAtGrow, ImpossibleIndexLeavesTheVectorUnchanged)
{
    CVector<unsigned int> values;
    values.Add(1);
    EXPECT_EQ(vectorOutOfMemory, values.SetAtGrow(0xFFFFFFFFu, 2));
    EXPECT_EQ(1u, values.GetCount());
    EXPECT_EQ(1u, values.GetAt(0));
}

TEST(CVectorReserve, MakesRoomWithoutChangingTheElements)
{
    CVector<unsigned int> values;
    EXPECT_TRUE(values.Reserve(5));
    EXPECT_EQ(5u, values.GetCapacity());
    EXPECT_EQ(0u, values.GetCount());
    values.Add(7);
    EXPECT_TRUE(values.Reserve(2)); // already there
    EXPECT_EQ(5u, values.GetCapacity());
    EXPECT_EQ(7u, values.GetAt(0));
}
