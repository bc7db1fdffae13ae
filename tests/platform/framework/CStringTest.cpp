#include "platform/framework/CString.h"

#include <gtest/gtest.h>

TEST(CString, SharesTheTextOperationsOfTheSupportString)
{
    CString s;
    EXPECT_STREQ(L"", s.GetString());
    s.Format(L"%s_%d", L"uiList", 3);
    EXPECT_STREQ(L"uiList_3", s);
    EXPECT_EQ(6, s.Find(L'_'));
    EXPECT_EQ(-1, s.Find(L'x'));
    EXPECT_EQ(-1, s.ReverseFind(L'\\'));
    EXPECT_EQ(0, s.CompareNoCase(L"UILIST_3"));
    EXPECT_STREQ(L"List", s.Mid(2, 4));
    EXPECT_STREQ(L"_3", s.Right(2));
    EXPECT_EQ(1, s.Replace(L"_", L"::"));
    EXPECT_STREQ(L"uiList::3", s);
    CString narrow("abc");
    EXPECT_STREQ(L"abc", narrow);
    CString padded(L"  x \r\n");
    EXPECT_STREQ(L"x", padded.Trim());
}

TEST(CString, WritableBuffer)
{
    CString s;
    wchar_t* buffer = s.GetBuffer(260);
    wcscpy(buffer, L"C:\\logs");
    s.ReleaseBuffer();
    EXPECT_EQ(7, s.GetLength());
    buffer = s.GetBufferSetLength(2);
    s.ReleaseBuffer(2);
    EXPECT_STREQ(L"C:", s);
}
