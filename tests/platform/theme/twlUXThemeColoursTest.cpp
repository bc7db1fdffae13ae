#include "platform/theme/twlUXThemeColours.h"

#include <gtest/gtest.h>

#include <set>

namespace {

typedef COLORREF (*colourGetter)();

struct namedGetter {
    const char* name;
    colourGetter get;
};

const namedGetter kGetters[] = {
    {"getTextEditorSourceCodeColour", &twlUXThemeColours::getTextEditorSourceCodeColour},
    {"getTextEditorSourceAllocColour", &twlUXThemeColours::getTextEditorSourceAllocColour},
    {"getTextEditorSelectionColour", &twlUXThemeColours::getTextEditorSelectionColour},
    {"getTextEditorNoSelectionColour", &twlUXThemeColours::getTextEditorNoSelectionColour},
    {"getCoverageColourUnvisited", &twlUXThemeColours::getCoverageColourUnvisited},
    {"getCoverageColourVisited", &twlUXThemeColours::getCoverageColourVisited},
    {"getCoverageColourVisitedAll", &twlUXThemeColours::getCoverageColourVisitedAll},
    {"getCoverageColourUnhooked", &twlUXThemeColours::getCoverageColourUnhooked},
    {"getDashboardCoverageColourUnvisited", &twlUXThemeColours::getDashboardCoverageColourUnvisited},
    {"getDashboardCoverageColourVisited", &twlUXThemeColours::getDashboardCoverageColourVisited},
    {"getDashboardCoverageColourVisitedAll", &twlUXThemeColours::getDashboardCoverageColourVisitedAll},
};

} // namespace

// Stored defaults are compared with freshly computed ones, so a getter must not drift.
TEST(twlUXThemeColours, EveryGetterGivesTheSameColourEveryTime)
{
    for (const auto& getter : kGetters)
        EXPECT_EQ(getter.get(), getter.get()) << getter.name;
}

// A COLORREF colour has its top byte clear (a set one means a palette index or system colour).
TEST(twlUXThemeColours, EveryColourIsAPlainRgbValue)
{
    for (const auto& getter : kGetters)
        EXPECT_EQ(0u, getter.get() >> 24) << getter.name;
}

// The coverage states are told apart by colour alone.
TEST(twlUXThemeColours, CoverageStatesHaveColoursOfTheirOwn)
{
    const std::set<COLORREF> sourceView = {twlUXThemeColours::getCoverageColourUnvisited(),
                                           twlUXThemeColours::getCoverageColourVisited(),
                                           twlUXThemeColours::getCoverageColourVisitedAll(),
                                           twlUXThemeColours::getCoverageColourUnhooked()};
    EXPECT_EQ(4u, sourceView.size());
    const std::set<COLORREF> dashboard = {twlUXThemeColours::getDashboardCoverageColourUnvisited(),
                                          twlUXThemeColours::getDashboardCoverageColourVisited(),
                                          twlUXThemeColours::getDashboardCoverageColourVisitedAll()};
    EXPECT_EQ(3u, dashboard.size());
}
