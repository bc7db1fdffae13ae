#pragma once
// The style sheet of the profiler's HTML reports: one narrow text of CSS rules, lines ended by
// CR LF, the same text on every call (static storage, never freed).
//
// Its rules: body (Arial on white); .headerBlock; .summaryBlock and its tables; the table rows
// #row1 (#f7f7f7) and #row2 (#dfdfdf), both right-aligned; .statisticsBlock; .mergeBlock with
// its lists and h2; the bar graph of writeHtmlTableRow: dl, dd (#ffd0f0, full width), dd div
// (#a0ffa0), dd div strong (#a0d0f0, width 0); .markedupSourceSummaryBlock,
// .markedupSourceBlock; the source listing cells td.lineNum, td.visitCount, td.sourceCode
// (Lucida-Console); .statisticsByFile and .statisticsByClass with their tables and h2.
const char* getReportStyleSheet();
