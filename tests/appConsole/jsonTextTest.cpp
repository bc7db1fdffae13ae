// JSON strings of the console's machine-readable output.
#include "appConsole/jsonText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each case appends one string to a text that already has content and compares the whole result,
// so quotes, escapes and the kept prefix are checked at once.
TEST(JsonText, everyCharacterThatJsonForbidsIsEscapedAndTheRestIsKept)
{
    struct Case {
        std::wstring text;
        std::wstring json;
        const char* what;
    };
    const Case cases[] = {
        {L"", L"\"\"", "empty"},
        {L"C:\\logs\\hook.txt", L"\"C:\\\\logs\\\\hook.txt\"", "backslashes"},
        {L"say \"hi\"", L"\"say \\\"hi\\\"\"", "quotes"},
        {L"a\bb\fc\nd\re\tf", L"\"a\\bb\\fc\\nd\\re\\tf\"", "short escapes"},
        {std::wstring(L"\x01\x1f", 2), L"\"\\u0001\\u001f\"", "other control characters"},
        {std::wstring(1, L'\0'), L"\"\\u0000\"", "a NUL"},
        {L"/\x7f", L"\"/\x7f\"", "slash and DEL need no escape"},
        {L"Stra\x00df"
         L"e \x20ac",
         L"\"Stra\x00df"
         L"e \x20ac\"",
         "non-ASCII kept"},
        {L"\xd83d\xde00", L"\"\xd83d\xde00\"", "a surrogate pair kept"},
        {L"a\xd800z", L"\"a\\ud800z\"", "a lone high surrogate"},
        {L"a\xdc00", L"\"a\\udc00\"", "a lone low surrogate"},
        {L"\xd800", L"\"\\ud800\"", "a high surrogate at the end"},
        {L"\xdc00\xd800", L"\"\\udc00\\ud800\"", "the halves in the wrong order"},
        {L"\x2028", L"\"\x2028\"", "line separator is valid JSON as it is"},
    };
    for (const Case& c : cases) {
        // The bracket must survive, which shows that the function appends.
        std::wstring out = L"[";
        appendJsonString(out, c.text);
        EXPECT_EQ(L"[" + c.json, out) << c.what;
    }
}

} // namespace
