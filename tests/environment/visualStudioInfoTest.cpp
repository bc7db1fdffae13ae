#include "environment/visualStudioInfo.h"

#include <gtest/gtest.h>

TEST(visualStudioInstallations, EmptyingAnEmptyListIsANoOp)
{
    emptyVisualStudioInstallations();
    EXPECT_EQ(0u, visualStudioInstallations().GetCount());
    EXPECT_EQ(0u, visualStudioInstallations().GetCapacity());
}

TEST(visualStudioInstallations, EmptyingFreesEveryEntryAndThePointerArray)
{
    for (const wchar_t* version : {L"14.0", L"16.0", L"17.0"}) {
        visualStudioInfo* info = new visualStudioInfo;
        info->version = version;
        ASSERT_EQ(4, visualStudioInstallations().Add(info));
    }
    EXPECT_EQ(3u, visualStudioInstallations().GetCount());
    emptyVisualStudioInstallations();
    EXPECT_EQ(0u, visualStudioInstallations().GetCount());
    EXPECT_EQ(0u, visualStudioInstallations().GetCapacity());
}
