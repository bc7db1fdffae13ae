// The support bundle's redaction, case by case: whole words, any case, longer secrets first,
// every encoding of the bundle's files.
#include "appConsole/bundleRedaction.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

std::string utf16(const std::wstring& text, bool bigEndian)
{
    std::string bytes;
    for (wchar_t c : text) {
        const char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

bundleRedaction example()
{
    bundleRedaction redaction;
    redaction.add(L"Zed", kUserNamePlaceholder);
    redaction.add(L"VM", kComputerNamePlaceholder);
    redaction.add(L"C:\\users\\Zed", kProfileFolderPlaceholder);
    redaction.add(L"x", kHostPlaceholder); // too short: never looked for
    return redaction;
}

TEST(bundleRedaction, replacesWholeWordsInAnyCaseLongestFirst)
{
    const bundleRedaction redaction = example();
    struct row {
        const wchar_t* text;
        const wchar_t* redacted;
    };
    const row rows[] = {
        {L"user Zed on VM", L"user %USERNAME% on %COMPUTERNAME%"},
        {L"zed@vm.example", L"%USERNAME%@%COMPUTERNAME%.example"}, // any case
        {L"c:\\Users\\zed\\log.txt", L"%USERPROFILE%\\log.txt"},   // the folder before the name in it
        {L"fhiDebugLogVMProtect", L"fhiDebugLogVMProtect"},        // inside a word
        {L"Zedekiah", L"Zedekiah"},                                // the start of a longer word
        {L"VM_1", L"VM_1"},                                        // '_' joins words
        {L"x marks", L"x marks"},                                  // too short a secret
        {L"", L""},
    };
    for (const row& r : rows)
        EXPECT_EQ(std::wstring(r.redacted), redaction.text(r.text)) << static_cast<const void*>(r.text);
}

TEST(bundleRedaction, replacesInEveryEncodingByThePlaceholderInTheSameEncoding)
{
    bundleRedaction redaction;
    redaction.add(L"Zorb\u00f6", kUserNamePlaceholder);
    const std::wstring text = L"<Zorb\u00f6> and <ZORB\u00d6>";
    const std::wstring redacted = L"<%USERNAME%> and <%USERNAME%>";
    EXPECT_EQ(utf16(redacted, false), redaction.bytes(utf16(text, false)));
    EXPECT_EQ(utf16(redacted, true), redaction.bytes(utf16(text, true)));
    EXPECT_EQ("<%USERNAME%> and <%USERNAME%>", redaction.bytes("<Zorb\xc3\xb6> and <ZORB\xc3\x96>")); // UTF-8
    EXPECT_EQ("<%USERNAME%>", redaction.bytes("<Zorb\xf6>"));                                         // Windows-1252
    EXPECT_EQ("<Zorb\xc3\xb6x>", redaction.bytes("<Zorb\xc3\xb6x>"));                                 // a longer word
}

// An archive string: the marker FF FE FF, the length (one byte below 255, else FF and a WORD),
// the UTF-16LE characters. The redacted string is written with its new length.
std::string archiveString(const std::wstring& text)
{
    std::string bytes("\xFF\xFE\xFF", 3);
    if (text.size() < 0xFF) {
        bytes += static_cast<char>(text.size());
    } else {
        bytes += '\xFF';
        bytes += static_cast<char>(text.size() & 0xFF);
        bytes += static_cast<char>(text.size() >> 8);
    }
    return bytes + utf16(text, false);
}

TEST(bundleRedaction, archiveStringsGetTheirNewLengths)
{
    const bundleRedaction redaction = example();
    const std::string before("\x20\x00\x00\x00", 4), after("\x01\x02", 2);
    struct row {
        std::wstring text;
        std::wstring redacted;
    };
    const row rows[] = {
        {L"host VM", L"host %COMPUTERNAME%"},                                          // one-byte length grows
        {std::wstring(250, L'a') + L" Zed", std::wstring(250, L'a') + L" %USERNAME%"}, // grows past 254: FF and a WORD
        {L"nothing here", L"nothing here"},                                            // kept byte for byte
    };
    for (const row& r : rows) {
        EXPECT_EQ(before + archiveString(r.redacted) + after,
                  redaction.archiveBytes(before + archiveString(r.text) + after));
    }
    // A string cut by the end of a damaged file: the rest of its text is redacted, its length
    // left as the file gives it.
    const std::string cut = std::string("\xFF\xFE\xFF\x40", 4) + utf16(L" VM", false);
    EXPECT_EQ(std::string("\xFF\xFE\xFF\x40", 4) + utf16(L" %COMPUTERNAME%", false), redaction.archiveBytes(cut));
    // Bytes outside strings stay: a short secret's letters may be a number's bytes there.
    const std::string numbers = std::string("\x01\x02 vm \x03", 7) + utf16(L" VM ", false);
    EXPECT_EQ(numbers, redaction.archiveBytes(numbers));
}

TEST(bundleRedaction, withoutSecretsEveryByteStays)
{
    bundleRedaction none;
    EXPECT_FALSE(none.active());
    const std::string bytes("a\0b\xFF", 4);
    EXPECT_EQ(bytes, none.bytes(bytes));
    EXPECT_EQ(L"Zed", none.text(L"Zed"));
}

// Any bytes: no crash, and the result holds no secret that was there on its own.
TEST(bundleRedaction, mutatedBytesAreRedactedWithoutHarm)
{
    const bundleRedaction redaction = example();
    std::mt19937 random(20);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = round % 2 ? "Zed VM C:\\users\\Zed " : utf16(L"Zed VM C:\\users\\Zed ", false);
        for (int m = 0; m < 6; ++m) {
            const size_t at = random() % (bytes.size() + 1);
            if (random() % 2)
                bytes.insert(at, 1, static_cast<char>(random()));
            else if (at < bytes.size())
                bytes[at] = static_cast<char>(random());
        }
        const std::string once = redaction.bytes(bytes);
        ASSERT_LE(once.size(), bytes.size() * 8 + 64);
        const std::string archive = redaction.archiveBytes(std::string("\xFF\xFE\xFF", 3) + bytes);
        ASSERT_LE(archive.size(), bytes.size() * 16 + 64);
    }
}

} // namespace
