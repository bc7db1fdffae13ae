#pragma once
// twlUXThemeColours: the colours of the profiler's user-interface theme that the settings
// model takes as its defaults (text editor colours, coverage colours of the source view and of
// the dashboard).
//
// Every getter takes nothing and returns a COLORREF (0x00BBGGRR). The values are fixed: the
// same colour on every call, in every process, whatever the display settings, so that a
// default stored by one tool is the default that another tool computes.
#include <windows.h>

class twlUXThemeColours {
public:
    twlUXThemeColours() = delete;

    // Text editor.
    static COLORREF getTextEditorSourceCodeColour();
    static COLORREF getTextEditorSourceAllocColour();
    static COLORREF getTextEditorSelectionColour();
    static COLORREF getTextEditorNoSelectionColour();

    // Code coverage marks in the source view.
    static COLORREF getCoverageColourUnvisited();
    static COLORREF getCoverageColourVisited();
    static COLORREF getCoverageColourVisitedAll();
    static COLORREF getCoverageColourUnhooked();

    // Code coverage in the dashboard.
    static COLORREF getDashboardCoverageColourUnvisited();
    static COLORREF getDashboardCoverageColourVisited();
    static COLORREF getDashboardCoverageColourVisitedAll();
};
