#include "report/htmlEscape.h"

#include "platform/support/outOfMemoryFails.h"

#include <new>
#include <utility>

namespace {

struct replacement {
    const wchar_t* from;
    const wchar_t* to;
};

const replacement kHtmlBasic[] = {
    {L"&", L"&amp;"},
    {L">", L"&gt;"},
    {L"<", L"&lt;"},
    {L"\"", L"&quot;"},
};

// After the four of kHtmlBasic.
const replacement kHtmlMore[] = {
    {L"'", L"&apos;"},
    {L"!", L"&excl;"},
    {L"#", L"&num;"},
    {L"%", L"&percnt;"},
    {L"$", L"&dollar;"},
    {L"\u00A3", L"&pound;"},
    {L"^", L"&Hat;"},
    {L"*", L"&ast;"},
    {L"(", L"&lpar;"},
    {L")", L"&rpar;"},
    {L"[", L"&lbrack;"},
    {L"]", L"&rbrack;"},
    {L"{", L"&lbrace;"},
    {L"}", L"&rbrace;"},
    {L"~", L"&tilde;"},
    {L"@", L"&commat;"},
    {L"?", L"&quest;"},
    {L"|", L"&vert;"},
    {L"=", L"&equals;"},
    {L":", L"&colon;"},
};

const replacement kUrl[] = {
    {L"%", L"%25"},
    {L"&", L"%26"},
    {L">", L"%3E"},
    {L"<", L"%3C"},
    {L"\"", L"%22"},
    {L"'", L"%27"},
    {L"!", L"%21"},
    {L"#", L"%23"},
    {L"$", L"%24"},
    {L"\u00A3", L"%A3"},
    {L"^", L"%5E"},
    {L"*", L"%2A"},
    {L"(", L"%28"},
    {L")", L"%29"},
    {L"[", L"%5B"},
    {L"]", L"%5d"},
    {L"{", L"%7B"},
    {L"}", L"%7D"},
    {L"~", L"%7E"},
    {L"@", L"%40"},
    {L"?", L"%3F"},
    {L"|", L"%7C"},
    {L"=", L"%3D"},
};

template <size_t N> void replaceAll(CString& text, const replacement (&table)[N])
{
    for (const replacement& row : table)
        text.Replace(row.from, row.to);
}

// Works on a copy, so that running out of memory half way leaves the caller's text whole.
template <typename Steps> void escapeInPlace(CString& text, Steps steps)
{
    outOfMemoryFails(false, [&] {
        CString escaped(text);
        steps(escaped);
        text = std::move(escaped);
        return true;
    });
}

} // namespace

void escapeHtmlBasic(CString& text)
{
    escapeInPlace(text, [](CString& t) { replaceAll(t, kHtmlBasic); });
}

void escapeHtml(CString& text)
{
    escapeInPlace(text, [](CString& t) {
        replaceAll(t, kHtmlBasic);
        replaceAll(t, kHtmlMore);
    });
}

void escapeUrl(CString& text)
{
    escapeInPlace(text, [](CString& t) { replaceAll(t, kUrl); });
}
