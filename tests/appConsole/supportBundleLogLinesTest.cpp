// The hook log's last lines, as the support bundle's report shows them: decoded from the
// encodings the hook engine writes, and from any bytes at all without harm.
#include "appConsole/supportBundleCollectors.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::string utf16le(const std::wstring& text)
{
    std::string bytes;
    for (wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

TEST(supportBundleLogLines, decodesTheEncodingsOfTheHookLog)
{
    const std::vector<std::wstring> last = {L"second \u00fc\u2713", L"third"};
    struct row {
        const char* what;
        std::string bytes;
        std::vector<std::wstring> lines;
    };
    const row rows[] = {
        {"UTF-8, CR LF", "first\r\nsecond \xc3\xbc\xe2\x9c\x93\r\nthird\r\n", last},
        {"UTF-8, LF, no final line end", "first\nsecond \xc3\xbc\xe2\x9c\x93\nthird", last},
        {"UTF-16LE with its mark", "\xFF\xFE" + utf16le(L"first\r\nsecond \u00fc\u2713\r\nthird\r\n"), last},
        // a cap that cut the file at an odd byte: the first unit's high byte comes first
        {"UTF-16LE cut at an odd byte", utf16le(L"first\r\nsecond \u00fc\u2713\r\nthird\r\n").substr(1), last},
        {"ANSI (not UTF-8)", "first\r\nsecond \xfc\r\nthird\r\n", {L"second \u00fc", L"third"}},
        {"empty", "", {}},
        {"line ends only", "\r\n\r\n", {}},
    };
    for (const row& r : rows)
        EXPECT_EQ(r.lines, lastTextLines(r.bytes, 2)) << r.what;
}

// Any bytes: no crash, no hang, at most the lines asked for, each no longer than the input.
TEST(supportBundleLogLines, mutatedLogsAreDecodedWithoutHarm)
{
    std::mt19937 random(20);
    const std::string seeds[] = {
        "line one\r\nline two \xc3\xbc\r\n",
        "\xFF\xFE" + utf16le(L"line one\r\nline two \u2713\r\n"),
        std::string(300, '\n'),
        std::string("\0\0\0\0\xFF\xFE\xFE\xFF", 8),
    };
    for (int round = 0; round < 4000; ++round) {
        std::string bytes = seeds[round % 4];
        const int mutations = 1 + static_cast<int>(random() % 8);
        for (int m = 0; m < mutations; ++m) {
            switch (random() % 4) {
            case 0:
                if (!bytes.empty())
                    bytes[random() % bytes.size()] = static_cast<char>(random());
                break;
            case 1:
                bytes.insert(bytes.begin() + (bytes.empty() ? 0 : random() % bytes.size()),
                             static_cast<char>(random()));
                break;
            case 2:
                if (!bytes.empty())
                    bytes.erase(random() % bytes.size(), 1 + random() % 4);
                break;
            default:
                bytes += bytes.substr(0, random() % (bytes.size() + 1));
                break;
            }
        }
        const std::vector<std::wstring> lines = lastTextLines(bytes, 5);
        ASSERT_LE(lines.size(), 5u);
        for (const std::wstring& line : lines)
            ASSERT_LE(line.size(), bytes.size());
    }
}

} // namespace
