#include "report/reportStyleSheet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

// The rules of the style sheet by selector (the text before each "{", trimmed).
std::map<std::string, std::string> rulesOf(const std::string& sheet)
{
    std::map<std::string, std::string> rules;
    size_t at = 0;
    for (;;) {
        const size_t open = sheet.find('{', at);
        if (open == std::string::npos)
            break;
        const size_t close = sheet.find('}', open);
        if (close == std::string::npos)
            break;
        std::string selector = sheet.substr(at, open - at);
        const size_t first = selector.find_first_not_of(" \r\n");
        const size_t last = selector.find_last_not_of(" \r\n");
        selector = first == std::string::npos ? "" : selector.substr(first, last - first + 1);
        rules[selector] = sheet.substr(open + 1, close - open - 1);
        at = close + 1;
    }
    return rules;
}

} // namespace

TEST(reportStyleSheet, OneTextOfCrLfLines)
{
    const char* sheet = getReportStyleSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet, getReportStyleSheet());
    const std::string text(sheet);
    EXPECT_GT(text.size(), 2500u);
    EXPECT_LT(text.size(), 3000u);
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << i;
        }
        if (text[i] == '\r') {
            ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << i;
        }
    }
    // Every rule is closed.
    size_t open = 0;
    size_t close = 0;
    for (char c : text) {
        open += c == '{';
        close += c == '}';
    }
    EXPECT_EQ(open, close);
}

// The rules the reports need, the row ids and the bar elements of writeHtmlTableRow among them.
TEST(reportStyleSheet, TheRulesOfTheReports)
{
    const auto rules = rulesOf(getReportStyleSheet());
    struct row {
        const char* selector;
        const char* declaration; // one declaration the rule must hold, or null
    };
    const row rows[] = {
        {"body", "font-family: Arial"},
        {"body", "background-color: white"},
        {".headerBlock", nullptr},
        {".summaryBlock", nullptr},
        {".summaryBlock table", nullptr},
        {"#row1", "background-color: #f7f7f7"},
        {"#row1", "text-align: right"},
        {"#row2", "background-color: #dfdfdf"},
        {"#row2", "text-align: right"},
        {".statisticsBlock", nullptr},
        {".mergeBlock", nullptr},
        {".mergeBlock ul, .mergeBlock ol", nullptr},
        {".mergeBlock h2", nullptr},
        {"dl", nullptr},
        {"dd", "background-color: #ffd0f0"},
        {"dd", "width: 100%"},
        {"dd div", "background-color: #a0ffa0"},
        {"dd div strong", "background-color: #a0d0f0"},
        {"dd div strong", "width: 0px"},
        {".markedupSourceSummaryBlock", nullptr},
        {".markedupSourceBlock", nullptr},
        {"td.lineNum", nullptr},
        {"td.visitCount", nullptr},
        {"td.sourceCode", "font-family: Lucida-Console"},
        {".statisticsByFile, .statisticsByClass", nullptr},
        {".statisticsByFile table, .statisticsByClass table", nullptr},
        {".statisticsByFile h2, .statisticsByClass h2", nullptr},
    };
    for (const row& r : rows) {
        const auto found = rules.find(r.selector);
        ASSERT_NE(found, rules.end()) << r.selector;
        if (r.declaration != nullptr) {
            EXPECT_NE(found->second.find(r.declaration), std::string::npos) << r.selector << ": " << r.declaration;
        }
    }
}
