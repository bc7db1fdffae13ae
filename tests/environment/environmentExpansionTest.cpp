#include "environment/environmentExpansion.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring text(const stubString& value)
{
    return value.c_str();
}

} // namespace

TEST(EnvironmentExpansion, OnlyTheFirstReferenceIsExpanded)
{
    SetEnvironmentVariableW(L"VX_TEST_ROOT", L"D:\\web");
    struct row {
        const wchar_t* in;
        const wchar_t* out;
        BOOL found;
        BOOL expanded;
    } const rows[] = {
        {L"%VX_TEST_ROOT%\\site", L"D:\\web\\site", TRUE, TRUE},
        {L"a%VX_TEST_ROOT%b%VX_TEST_ROOT%c", L"aD:\\webb%VX_TEST_ROOT%c", TRUE, TRUE},
        {L"$VX_TEST_ROOT$\\x", L"D:\\web\\x", TRUE, TRUE},
        {L"%VX_TEST_UNSET%\\x", L"%VX_TEST_UNSET%\\x", TRUE, FALSE},
        {L"100% sure", L"100% sure", FALSE, FALSE},
        {L"%single$VX_TEST_ROOT$", L"%singleD:\\web", TRUE, TRUE}, // one % only: the $ pair
        {L"", L"", FALSE, FALSE},
    };
    for (const auto& r : rows) {
        stubString out;
        BOOL expanded = 7;
        EXPECT_EQ(r.found, expandFirstEnvironmentVariable(r.in, out, expanded)) << std::wstring(r.in).c_str();
        EXPECT_EQ(r.expanded, expanded) << std::wstring(r.in).c_str();
        EXPECT_EQ(std::wstring(r.out), text(out)) << std::wstring(r.in).c_str();
    }
    SetEnvironmentVariableW(L"VX_TEST_ROOT", nullptr);
}
