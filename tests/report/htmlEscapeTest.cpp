#include "report/htmlEscape.h"

#include "support/AllocationFailure.h"

#include <gtest/gtest.h>

namespace {

struct escapeRow {
    const wchar_t* text;
    const wchar_t* escaped;
};

typedef void (*escapeFunction)(CString&);

CString escaped(escapeFunction escape, const wchar_t* text)
{
    CString result(text);
    escape(result);
    return result;
}

// Every character each escape knows, one row each.
const escapeRow kBasicCharacters[] = {
    {L"&", L"&amp;"}, {L">", L"&gt;"}, {L"<", L"&lt;"}, {L"\"", L"&quot;"},
};

const escapeRow kMoreHtmlCharacters[] = {
    {L"'", L"&apos;"},   {L"!", L"&excl;"},    {L"#", L"&num;"},     {L"%", L"&percnt;"}, {L"$", L"&dollar;"},
    {L"\u00A3", L"&pound;"}, {L"^", L"&Hat;"}, {L"*", L"&ast;"},     {L"(", L"&lpar;"},   {L")", L"&rpar;"},
    {L"[", L"&lbrack;"}, {L"]", L"&rbrack;"},  {L"{", L"&lbrace;"},  {L"}", L"&rbrace;"}, {L"~", L"&tilde;"},
    {L"@", L"&commat;"}, {L"?", L"&quest;"},   {L"|", L"&vert;"},    {L"=", L"&equals;"}, {L":", L"&colon;"},
};

const escapeRow kUrlCharacters[] = {
    {L"%", L"%25"}, {L"&", L"%26"}, {L">", L"%3E"}, {L"<", L"%3C"}, {L"\"", L"%22"}, {L"'", L"%27"},
    {L"!", L"%21"}, {L"#", L"%23"}, {L"$", L"%24"}, {L"\u00A3", L"%A3"}, {L"^", L"%5E"}, {L"*", L"%2A"},
    {L"(", L"%28"}, {L")", L"%29"}, {L"[", L"%5B"}, {L"]", L"%5d"}, {L"{", L"%7B"}, {L"}", L"%7D"},
    {L"~", L"%7E"}, {L"@", L"%40"}, {L"?", L"%3F"}, {L"|", L"%7C"}, {L"=", L"%3D"},
};

} // namespace

TEST(htmlEscape, EachEscapeReplacesEveryCharacterItKnows)
{
    for (const escapeRow& row : kBasicCharacters) {
        EXPECT_EQ(escaped(escapeHtmlBasic, row.text), CString(row.escaped)) << row.escaped;
        EXPECT_EQ(escaped(escapeHtml, row.text), CString(row.escaped)) << row.escaped;
    }
    for (const escapeRow& row : kMoreHtmlCharacters) {
        EXPECT_EQ(escaped(escapeHtml, row.text), CString(row.escaped)) << row.escaped;
        // The basic escape leaves them alone.
        EXPECT_EQ(escaped(escapeHtmlBasic, row.text), CString(row.text)) << row.escaped;
    }
    for (const escapeRow& row : kUrlCharacters)
        EXPECT_EQ(escaped(escapeUrl, row.text), CString(row.escaped)) << row.escaped;
    // Characters that the URL escape does not know.
    EXPECT_EQ(escaped(escapeUrl, L":/ a\u00E9"), CString(L":/ a\u00E9"));
}

TEST(htmlEscape, TextsWithSeveralCharactersAndTextsAlreadyEscaped)
{
    struct row {
        escapeFunction escape;
        const wchar_t* text;
        const wchar_t* escaped;
    };
    const row rows[] = {
        // An entity in the text is escaped once more.
        {escapeHtml, L"a &amp; b", L"a &amp;amp; b"},
        {escapeHtmlBasic, L"&lt;", L"&amp;lt;"},
        // Entities brought in by a step are not escaped by the later steps.
        {escapeHtml, L"#1: x=y", L"&num;1&colon; x&equals;y"},
        {escapeHtml, L"<a href=\"x\">", L"&lt;a href&equals;&quot;x&quot;&gt;"},
        {escapeHtml, L"100% & more", L"100&percnt; &amp; more"},
        {escapeHtmlBasic, L"if (a < b && c > d)", L"if (a &lt; b &amp;&amp; c &gt; d)"},
        // Percent codes brought in are not escaped again; the closing bracket takes a small d.
        {escapeUrl, L"50%", L"50%25"},
        {escapeUrl, L"%25", L"%2525"},
        {escapeUrl, L"a[1]&b=2", L"a%5B1%5d%26b%3D2"},
        {escapeUrl, L"c:\\x y", L"c:\\x y"},
        // Nothing to escape.
        {escapeHtml, L"", L""},
        {escapeUrl, L"plain text", L"plain text"},
    };
    for (const row& r : rows)
        EXPECT_EQ(escaped(r.escape, r.text), CString(r.escaped)) << r.text;
}

// Out of memory at any allocation leaves the text as it was; never half escaped, never thrown.
TEST(htmlEscape, OutOfMemoryLeavesTheTextAsItWas)
{
    const wchar_t* const text = L"<a href=\"x?y=1&z=[2]\">100% \u00A3</a>";
    for (escapeFunction escape : {escapeHtmlBasic, escapeHtml, escapeUrl}) {
        const CString whole = escaped(escape, text);
        vxtest::untilNoAllocationFails([&](unsigned int n) {
            vxtest::FailingAllocation failing(n);
            CString result(text);
            failing.run([&] {
                escape(result);
                return true;
            });
            EXPECT_FALSE(failing.escaped()) << n;
            EXPECT_TRUE(result == CString(text) || result == whole) << n;
            if (!failing.fired()) {
                EXPECT_EQ(result, whole);
            }
            return failing.fired();
        });
    }
}
