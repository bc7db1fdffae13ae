#include "platform/support/stubString.h"

#include <gtest/gtest.h>

TEST(stubString, ConversionIsAlwaysNulTerminated)
{
    stubString empty;
    const wchar_t* text = empty;
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(L'\0', text[0]);
    stubString fromNull(static_cast<const wchar_t*>(nullptr));
    EXPECT_TRUE(fromNull.IsEmpty());
    EXPECT_EQ(L'\0', static_cast<const wchar_t*>(fromNull)[0]);
}

TEST(stubString, NarrowTextComesFromTheAnsiCodePage)
{
    const char narrow[] = "caf\xe9 x";
    wchar_t expected[16] = {};
    MultiByteToWideChar(CP_ACP, 0, narrow, -1, expected, 16);
    EXPECT_STREQ(expected, stubString(narrow).c_str());
    stubString s;
    s = "abc";
    s += 'd';
    EXPECT_STREQ(L"abcd", s.c_str());
}

TEST(stubString, FindAndReverseFindGiveMinusOneWhenAbsent)
{
    const stubString s(L"a\\b\\c.txt");
    EXPECT_EQ(1, s.Find(L'\\'));
    EXPECT_EQ(3, s.Find(L'\\', 2));
    EXPECT_EQ(-1, s.Find(L'\\', 4));
    EXPECT_EQ(-1, s.Find(L'z'));
    EXPECT_EQ(4, s.Find(L"c."));
    EXPECT_EQ(-1, s.Find(L"C."));
    EXPECT_EQ(4, s.FindNoCase(L"C.TXT"));
    EXPECT_EQ(3, s.ReverseFind(L'\\'));
    EXPECT_EQ(-1, s.ReverseFind(L'/'));
    EXPECT_EQ(-1, stubString().Find(L'a'));
    EXPECT_EQ(-1, stubString().ReverseFind(L'a'));
}

TEST(stubString, CompareAndCompareNoCase)
{
    const stubString s(L"Velotrace");
    EXPECT_EQ(0, s.CompareNoCase(L"VELOTRACE"));
    EXPECT_NE(0, s.Compare(L"VELOTRACE"));
    EXPECT_NE(0, s.CompareNoCase(L"Velotrac"));
    EXPECT_GT(0, stubString(L"a").Compare(L"b"));
    EXPECT_TRUE(stubString(L"a") < stubString(L"b"));
    EXPECT_TRUE(stubString(L"b") >= stubString(L"b"));
    EXPECT_TRUE(s == L"Velotrace");
    EXPECT_TRUE(L"Velotrace" == s);
    EXPECT_FALSE(s == L"velotrace");
}

TEST(stubString, FormatIsPrintfStyleWithWideText)
{
    stubString s;
    s.Format(L"%s_NumItems", L"list");
    EXPECT_STREQ(L"list_NumItems", s.c_str());
    s.Format(L"[%s]I%u", L"dll", 7u);
    EXPECT_STREQ(L"[dll]I7", s.c_str());
    s.Format(L"%08X %d", 0xABCu, -3);
    EXPECT_STREQ(L"00000ABC -3", s.c_str());
    s.Format(L"%s", std::wstring(1000, L'x').c_str());
    EXPECT_EQ(1000, s.GetLength());
    s.Format(L"");
    EXPECT_TRUE(s.IsEmpty());
}

TEST(stubString, TrimAndRemoveWhiteSpace)
{
    const struct {
        const wchar_t* input;
        const wchar_t* trimmed;
        const wchar_t* trimmedRight;
        const wchar_t* withoutWhiteSpace;
    } cases[] = {
        {L"", L"", L"", L""},
        {L"  a b \r\n", L"a b", L"  a b", L"ab"},
        {L"\t\r\n", L"", L"", L""},
        {L"x", L"x", L"x", L"x"},
        {L" c:\\my dir\\ ;\r\nd:\\", L"c:\\my dir\\ ;\r\nd:\\", L" c:\\my dir\\ ;\r\nd:\\", L"c:\\mydir\\;d:\\"},
    };
    for (const auto& c : cases) {
        stubString a(c.input), b(c.input), w(c.input);
        EXPECT_STREQ(c.trimmed, a.Trim().c_str()) << c.input;
        EXPECT_STREQ(c.trimmedRight, b.TrimRight().c_str()) << c.input;
        w.removeWhiteSpaceAndNewLines();
        EXPECT_STREQ(c.withoutWhiteSpace, w.c_str()) << c.input;
    }
}

TEST(stubString, Quotes)
{
    const struct {
        const wchar_t* input;
        bool quoted;
        const wchar_t* unquoted;
    } cases[] = {
        {L"\"c:\\a b\\x.exe\"", true, L"c:\\a b\\x.exe"},
        {L"\"\"", true, L""},
        {L"\"", false, L"\""},
        {L"\"open", false, L"\"open"},
        {L"plain", false, L"plain"},
        {L"", false, L""},
    };
    for (const auto& c : cases) {
        stubString s(c.input);
        EXPECT_EQ(c.quoted, s.hasQuotes()) << c.input;
        s.removeQuotes();
        EXPECT_STREQ(c.unquoted, s.c_str()) << c.input;
    }
}

TEST(stubString, AssignAndConcatenate)
{
    stubString s(L"old");
    s.assignAndConcatenate(L"HKEY_USERS\\", L".DEFAULT", L"\\Software");
    EXPECT_STREQ(L"HKEY_USERS\\.DEFAULT\\Software", s.c_str());
    s.assignAndConcatenate(nullptr, L"b", nullptr);
    EXPECT_STREQ(L"b", s.c_str());
}

TEST(stubString, EditingOperations)
{
    stubString s(L"abcabc");
    EXPECT_EQ(2, s.Replace(L"b", L"XX"));
    EXPECT_STREQ(L"aXXcaXXc", s.c_str());
    EXPECT_EQ(4, s.Remove(L'X'));
    EXPECT_STREQ(L"acac", s.c_str());
    EXPECT_EQ(6, s.Insert(1, L"--"));
    EXPECT_STREQ(L"a--cac", s.c_str());
    EXPECT_EQ(4, s.Delete(1, 2));
    EXPECT_STREQ(L"acac", s.c_str());
    EXPECT_EQ(4, s.Delete(10, 2));
    EXPECT_STREQ(L"ac", s.Left(2).c_str());
    EXPECT_STREQ(L"cac", s.Mid(1).c_str());
    EXPECT_STREQ(L"ca", s.Mid(1, 2).c_str());
    EXPECT_STREQ(L"", s.Mid(9).c_str());
    EXPECT_STREQ(L"", s.Left(-1).c_str());
    s.SetAt(0, L'Z');
    s.SetAt(99, L'Q');
    EXPECT_STREQ(L"Zcac", s.c_str());
    EXPECT_EQ(L'c', s.GetAt(1));
    EXPECT_EQ(L'\0', s.GetAt(4));
    EXPECT_STREQ(L"zcac", s.MakeLower().c_str());
    stubString t = s + L"!" + stubString(L"?");
    t += L'.';
    EXPECT_STREQ(L"zcac!?.", t.c_str());
    t.Empty();
    EXPECT_TRUE(t.IsEmpty());
}

TEST(stubString, WritableBuffer)
{
    stubString s;
    wchar_t* buffer = s.GetBuffer(260);
    wcscpy(buffer, L"C:\\Users");
    s.ReleaseBuffer();
    EXPECT_EQ(8, s.GetLength());
    EXPECT_STREQ(L"C:\\Users", s.c_str());
}
