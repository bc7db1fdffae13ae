#include "platform/theme/twlUXThemeColours.h"

COLORREF twlUXThemeColours::getTextEditorSourceCodeColour()
{
    return RGB(0xFF, 0xFF, 0xFF); // white page
}

COLORREF twlUXThemeColours::getTextEditorSourceAllocColour()
{
    return RGB(0xFF, 0xF4, 0xD6); // pale amber: lines that allocate
}

COLORREF twlUXThemeColours::getTextEditorSelectionColour()
{
    return RGB(0xC6, 0xDD, 0xF7); // light blue
}

COLORREF twlUXThemeColours::getTextEditorNoSelectionColour()
{
    return RGB(0xF0, 0xF0, 0xF0); // light grey
}

COLORREF twlUXThemeColours::getCoverageColourUnvisited()
{
    return RGB(0xF8, 0xC8, 0xC8); // pale red
}

COLORREF twlUXThemeColours::getCoverageColourVisited()
{
    return RGB(0xC8, 0xF0, 0xC8); // pale green
}

COLORREF twlUXThemeColours::getCoverageColourVisitedAll()
{
    return RGB(0x9C, 0xE0, 0x9C); // green
}

COLORREF twlUXThemeColours::getCoverageColourUnhooked()
{
    return RGB(0xDC, 0xDC, 0xDC); // grey
}

COLORREF twlUXThemeColours::getDashboardCoverageColourUnvisited()
{
    return RGB(0xD9, 0x53, 0x4F); // red
}

COLORREF twlUXThemeColours::getDashboardCoverageColourVisited()
{
    return RGB(0xF0, 0xAD, 0x4E); // amber
}

COLORREF twlUXThemeColours::getDashboardCoverageColourVisitedAll()
{
    return RGB(0x5C, 0xB8, 0x5C); // green
}
