#include "platform/serviceHelper/profileCopyRoute.h"

#include <gtest/gtest.h>

TEST(ProfileCopyRoute, TheShellQuestionAndItsTwoFallbacks)
{
    // A library that cannot be loaded: no. A library without the function: yes.
    EXPECT_FALSE(profileCopyRoute::askShell(L"vxNoSuchLibrary-1f3a.dll", "IsUserAnAdmin"));
    EXPECT_TRUE(profileCopyRoute::askShell(L"kernel32.dll", "IsUserAnAdmin"));
    // The process's answer is asked once and kept; a test may set it and give it back.
    const BOOL system = profileCopyRoute::isUserAnAdministrator();
    EXPECT_EQ(profileCopyRoute::askShell(L"shell32.dll", "IsUserAnAdmin"), system);
    profileCopyRoute::setAdministratorAnswerForProcess(!system);
    EXPECT_EQ(!system, profileCopyRoute::isUserAnAdministrator());
    profileCopyRoute::setAdministratorAnswerForProcess(-1);
    EXPECT_EQ(system, profileCopyRoute::isUserAnAdministrator());

    EXPECT_STREQ(L"\\\\.\\pipe\\TwlUpdateRegistryServiceX64", profileCopyRoute::getServicePipeName());
    const wchar_t mine[] = L"\\\\.\\pipe\\mine";
    profileCopyRoute::setServicePipeNameForProcess(mine);
    EXPECT_STREQ(mine, profileCopyRoute::getServicePipeName());
    profileCopyRoute::setServicePipeNameForProcess(nullptr);
    EXPECT_STREQ(L"\\\\.\\pipe\\TwlUpdateRegistryServiceX64", profileCopyRoute::getServicePipeName());
}
