#include "storage/valueName.h"

#include <gtest/gtest.h>

#include <string>

TEST(valueName, EveryPatternFormatsBaseAndIndex)
{
    struct Case {
        const wchar_t* expected;
        std::wstring made;
    } cases[] = {
        {L"hooks_NumItems", valueName::vectorCount(L"hooks").c_str()},
        {L"hooks_12", valueName::vectorItem(L"hooks", 12).c_str()},
        {L"[guiTabDisplay]I0", valueName::numberItem(L"guiTabDisplay", 0).c_str()},
        {L"[guiTabDisplay]I4294967295", valueName::numberItem(L"guiTabDisplay", 0xFFFFFFFFu).c_str()},
        {L"[x]I-5", valueName::numberItem(L"x", -5).c_str()}, // "%d" of a parsed index
        {L"[uiGlobalHookDLLs]SS11", valueName::stringListItem(L"uiGlobalHookDLLs", 11u).c_str()},
        {L"[map]S3", valueName::stringItem(L"map", 3).c_str()},
        {L"[dll]S99", valueName::dllName(99).c_str()},
        {L"[dll]I0", valueName::dllNumber(0).c_str()},
        {L"[a]I", valueName::numberPrefix(L"a").c_str()},
        {L"[a]SS", valueName::stringListPrefix(L"a").c_str()},
        {L"[a]S", valueName::stringPrefix(L"a").c_str()},
        {L"[]I7", valueName::numberItem(nullptr, 7).c_str()}, // a null base counts as empty
        {L"applicationLaunchCount_3", valueName::indexed(L"applicationLaunchCount_", 3).c_str()},
        {L"applicationToMonitor_10:exe", valueName::indexed(L"applicationToMonitor_", 10, L":exe").c_str()},
        {L"applicationToMonitor_0:EXE", valueName::joined(L"applicationToMonitor_0:", L"EXE").c_str()},
        {L"EXE", valueName::joined(nullptr, L"EXE").c_str()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(c.expected), c.made);
}

TEST(valueName, ANameThatDoesNotFitIsNotMade)
{
    std::wstring fits(valueName::capacity - 1 - 4, L'b'); // "[" + base + "]I" + one digit
    valueName longest = valueName::numberItem(fits.c_str(), 7);
    EXPECT_TRUE(longest.ok());
    EXPECT_EQ(valueName::capacity - 1, longest.length());

    valueName tooLong = valueName::numberItem(fits.c_str(), 12);
    EXPECT_FALSE(tooLong.ok());
    EXPECT_EQ(0u, tooLong.length());
    EXPECT_STREQ(L"", tooLong.c_str());
}
