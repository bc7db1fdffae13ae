#include "settings/nameFilters.h"

#include <gtest/gtest.h>

#include <string>
#include <wctype.h>

namespace {

struct wildcardCase {
    const wchar_t* pattern;
    const wchar_t* text;
    BOOL caseSensitive;
    BOOL expected;
    const char* why;
};

const wildcardCase kWildcardCases[] = {
    {L"*.dll", L"kernel32.DLL", FALSE, TRUE, "letters folded without case"},
    {L"*.dll", L"kernel32.DLL", TRUE, FALSE, "letters differ in case"},
    {L"b?t", L"bat", TRUE, TRUE, "? takes one character"},
    {L"b?t", L"b.t", TRUE, FALSE, "? never takes a dot"},
    {L"b?t", L"bt", TRUE, FALSE, "? takes exactly one character"},
    {L"a*", L"a", TRUE, TRUE, "a trailing star takes nothing"},
    {L"*.dll", L"x.dll.bak", FALSE, FALSE, "the last segment ends where the text ends"},
    {L"", L"", TRUE, TRUE, "empty matches empty"},
    {L"", L"x", TRUE, FALSE, "empty matches nothing else"},
    {L"*", L"", TRUE, TRUE, "star matches the empty text"},
    {L"*", L"anything.at.all", TRUE, TRUE, "star matches every text"},
    {L"***", L"abc", TRUE, TRUE, "a run of stars is one star"},
    {L"a**b", L"axyb", TRUE, TRUE, "a run of stars inside"},
    {L"*a*b", L"xxaxxbxxb", TRUE, TRUE, "the last segment is retried at every place"},
    {L"*ab*cd", L"xabyyycd", TRUE, TRUE, "middle segment at its first place"},
    {L"*ab*cd", L"xaXcd", TRUE, FALSE, "middle segment missing"},
    {L"?", L"", TRUE, FALSE, "? needs a character"},
    {L"??", L"a.", TRUE, FALSE, "? against a dot at the end"},
    {L"?.?", L"a.b", TRUE, TRUE, "a dot matches itself"},
    {L"a?c", L"a?c", TRUE, TRUE, "? matches a question mark"},
    {L"*?", L".", TRUE, FALSE, "a dot is never taken by ?"},
    {L"*?", L"x.", TRUE, FALSE, "after a star ? still skips no dot at the end"},
    {L"*x", L"x.x", TRUE, TRUE, "retry finds the last x"},
    {L"ABC", L"abc", FALSE, TRUE, "pattern letters folded"},
    {L"abc", L"ABC", FALSE, TRUE, "text letters folded"},
    {L"[", L"{", FALSE, FALSE, "only letters are raised"},
    {L"ab", L"abc", TRUE, FALSE, "no star: the text must end"},
    {L"abc", L"ab", TRUE, FALSE, "text too short"},
};

TEST(nameFilters, WildcardTable)
{
    for (const auto& c : kWildcardCases)
        EXPECT_EQ(c.expected, matchesWildcard(c.pattern, c.text, c.caseSensitive))
            << c.why << ": \"" << std::wstring(c.pattern).size() << "\"";
}

// Beyond ASCII a character is raised by 32 exactly when the runtime calls it an upper-case
// letter, whatever character that gives.
TEST(nameFilters, WildcardRaisesOtherCapitalsBy32)
{
    for (wchar_t capital : {L'\u00C4', L'\u0410', L'\u0391'}) { // raised: their small letters
        const wchar_t pattern[] = {capital, L'*', L'\0'};
        const wchar_t raised[] = {static_cast<wchar_t>(capital + 32), L'x', L'\0'};
        const bool isCapital = iswalpha(capital) && iswupper(capital);
        EXPECT_EQ(isCapital, matchesWildcard(pattern, raised, FALSE) != FALSE) << static_cast<int>(capital);
        EXPECT_FALSE(matchesWildcard(pattern, raised, TRUE));
    }
    // U+0100 raised by 32 is U+0120 (itself a capital), not its small letter U+0101.
    if (iswalpha(L'\u0100') && iswupper(L'\u0100')) {
        EXPECT_FALSE(matchesWildcard(L"\u0100", L"\u0101", FALSE));
    }
}

TEST(nameFilters, WildcardTakesNullAsEmpty)
{
    EXPECT_TRUE(matchesWildcard(nullptr, nullptr, TRUE));
    EXPECT_TRUE(matchesWildcard(L"*", nullptr, FALSE));
    EXPECT_FALSE(matchesWildcard(nullptr, L"x", FALSE));
}

struct findCase {
    const wchar_t* text;
    const wchar_t* part;
    int first; // -1: none
    int last;  // -1: none
    const char* why;
};

const findCase kFindCases[] = {
    {L"abcabc", L"bc", 1, 4, "first and last"},
    {L"ABCabc", L"bc", 1, 4, "letters of either case"},
    {L"abc", L"", 0, 3, "empty part: start for the first, end for the last"},
    {L"", L"", 0, 0, "both empty"},
    {L"", L"a", -1, -1, "empty text holds nothing else"},
    {L"ab", L"abc", -1, -1, "part longer than the text"},
    {L"xyz", L"a", -1, -1, "absent"},
    {L"aaa", L"aa", 0, 1, "overlapping"},
    {L"x.DLL", L"dll", 2, 2, "at the end"},
};

TEST(nameFilters, FindTable)
{
    for (const auto& c : kFindCases) {
        const wchar_t* first = findNoCase(c.text, c.part);
        const wchar_t* last = findLastNoCase(c.text, c.part);
        EXPECT_EQ(c.first, first ? static_cast<int>(first - c.text) : -1) << c.why;
        EXPECT_EQ(c.last, last ? static_cast<int>(last - c.text) : -1) << c.why;
    }
}

TEST(nameFilters, FindLastComparesOnlyAsciiLettersWithoutCase)
{
    // '[' and '{' are 32 apart but no letters; the first search lowers with towlower.
    EXPECT_EQ(nullptr, findLastNoCase(L"a[", L"A{"));
    EXPECT_EQ(nullptr, findNoCase(L"a[", L"A{"));
    EXPECT_NE(nullptr, findLastNoCase(L"A[", L"a["));
}

TEST(nameFilters, FindTakesANullTextAsHoldingNothing)
{
    EXPECT_EQ(nullptr, findNoCase(nullptr, L"a"));
    EXPECT_EQ(nullptr, findLastNoCase(nullptr, L"a"));
    const wchar_t text[] = L"abc";
    EXPECT_EQ(text, findNoCase(text, nullptr));
    EXPECT_EQ(text + 3, findLastNoCase(text, nullptr));
}

TEST(nameFilters, LoweredRuleTextsAnswerAsTheLowerCaseCopyWould)
{
    using namespace nameFilterText;
    // U+0100's lower-case copy is U+0101, which the wildcard does not raise; the text's U+0100
    // is raised by 32 to U+0120.
    EXPECT_TRUE(matchesLoweredWildcard(L"*\u0100", L"x\u0101"));
    EXPECT_FALSE(matchesWildcard(L"*\u0100", L"x\u0101", FALSE));
    EXPECT_TRUE(matchesLoweredWildcard(L"C:\\SRC\\*.CPP", L"c:\\src\\A.cpp"));
    EXPECT_TRUE(startsWithLowered(L"c:\\src\\a.cpp", L"C:\\SRC"));
    EXPECT_FALSE(startsWithLowered(L"c:\\sr", L"C:\\SRC"));
    EXPECT_TRUE(startsWithLowered(L"anything", L""));
    EXPECT_TRUE(loweredStartsWith(L"X.CPP.BAK", L"x.cpp"));
    EXPECT_FALSE(loweredStartsWith(L"X.C", L"x.cpp"));
    EXPECT_TRUE(loweredContains(L"C:\\APP\\X.DLL", L"x.dll"));
    EXPECT_TRUE(loweredContains(L"", L""));
    EXPECT_FALSE(loweredContains(L"", L"x"));
    EXPECT_TRUE(loweredEqualsNoCase(L"C:\\App\\X.dll", L"c:\\APP\\x.DLL"));
    EXPECT_TRUE(loweredEqualsNoCase(L"\u00C4", L"\u00E4"));
    EXPECT_FALSE(loweredEqualsNoCase(L"x.dl", L"x.dll"));
    EXPECT_EQ(L'\u0101', lowerAsStored(L'\u0100'));
    EXPECT_EQ(L'a', lowerAsStored(L'A'));
    EXPECT_EQ(L'a', lowerForSearch(L'A'));
}

} // namespace
