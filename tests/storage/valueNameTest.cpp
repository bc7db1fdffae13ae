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

// Names read back one way: the prefix, then decimal digits only to the end, below the list bound.
TEST(valueName, IndexAfterAPrefixIsPlainDecimalDigitsBelowTheListBound)
{
    const valueName prefix = valueName::stringPrefix(L"x"); // "[x]S"
    struct Case {
        const wchar_t* name;
        bool taken;
        unsigned int index;
    } cases[] = {
        {L"[x]S12", true, 12},
        {L"[x]S12abc", false, 0}, // anything after the digits
        {L"[x]S12 ", false, 0},
        {L"[x]Sabc", false, 0}, // no digit
        {L"[x]S", false, 0},    // nothing after the prefix
        {L"[x]S-1", false, 0},  // a sign
        {L"[x]S+1", false, 0},
        {L"[x]S 1", false, 0}, // leading white space
        {L"[x]SS3", false, 0}, // a registry string list item of the same base
        {L"[x]S0", true, 0},
        {L"[x]S007", true, 7}, // leading zeros
        {L"[x]S999", true, 999},
        {L"[x]S1000", false, 0}, // the longest list the engine keeps
        {L"[x]S4294967296", false, 0},
        {L"[x]S99999999999999999999", false, 0},
        {L"[X]S1", false, 0}, // the prefix is compared case-sensitively
        {L"[y]S1", false, 0},
        {L"[x]I1", false, 0},
        {L"[x]", false, 0}, // shorter than the prefix
    };
    for (const Case& c : cases) {
        unsigned int index = 12345;
        EXPECT_EQ(c.taken, valueName::indexAfter(c.name, prefix, index)) << c.name;
        EXPECT_EQ(c.taken ? c.index : 12345u, index) << c.name; // untouched when not taken
    }
    unsigned int index = 0;
    EXPECT_FALSE(valueName::indexAfter(nullptr, prefix, index));
    EXPECT_TRUE(valueName::indexAfter(L"[x]SS3", valueName::stringListPrefix(L"x"), index));
    EXPECT_EQ(3u, index);
}
