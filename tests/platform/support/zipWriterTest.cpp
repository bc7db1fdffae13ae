// The zip writer against the peers that read zips: Python's zipfile and Info-ZIP's unzip -t
// (tests/support/linuxPeers.py), which must find every entry with the bytes it was given.
#include "platform/support/zipWriter.h"

#include "support/LinuxPeers.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

struct entryRow {
    std::wstring name;
    std::string bytes;
};

std::vector<entryRow> entries()
{
    std::mt19937 random(20);
    std::string noise(100000, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    std::string text;
    while (text.size() < 1000000)
        text += "0123 hook log line that repeats, as logs do\r\n";
    return {
        {L"empty.txt", ""},                                                  // no data at all: stored, CRC 0
        {L"noise.bin", noise},                                               // deflate would grow it: stored
        {L"text.txt", text},                                                 // deflated
        {L"\u00fcn\u00efc\u00f6d\u00e9-\u540d\u524d.txt", "non-ASCII name"}, // UTF-8 name, flag bit 11
        {L"one.txt", "x"},                                                   // shorter than any deflate stream
    };
}

bool writeFile(const std::wstring& path, const std::string& bytes)
{
    uniqueKernelHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    return file &&
           (bytes.empty() ||
            WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) &&
           written == bytes.size();
}

TEST(zipWriter, pythonsZipfileAndUnzipReadEveryEntryBackExactly)
{
    vxtest::PeerScratchFolder scratch("zipWriter");
    const std::wstring folder = scratch.windowsFile(L"files");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    SYSTEMTIME time{};
    GetLocalTime(&time);
    zipWriter zip;
    std::wstring error;
    for (const entryRow& row : entries()) {
        ASSERT_TRUE(writeFile(folder + L"\\" + row.name, row.bytes));
        ASSERT_TRUE(zip.add(row.name, row.bytes.data(), row.bytes.size(), time, error))
            << std::string(error.begin(), error.end());
    }
    std::string bytes;
    ASSERT_TRUE(zip.finish(bytes, error));
    EXPECT_LT(bytes.size(), 200000u); // the text was deflated
    ASSERT_TRUE(writeFile(scratch.windowsFile(L"files.zip"), bytes));

    const vxtest::PeerVerdict verdict = vxtest::runLinuxPeers(
        {"zip", scratch.unixFile("files"), scratch.unixFile("files.zip")}, scratch.unixFile("verdict"));
    EXPECT_TRUE(verdict.ok) << verdict.findings;
}

TEST(zipWriter, refusesWhatItCannotWriteAndKeepsTheZipAsItWas)
{
    SYSTEMTIME time{};
    GetLocalTime(&time);
    std::wstring error;
    zipWriter zip;
    ASSERT_TRUE(zip.add(L"a.txt", "abc", 3, time, error));
    const wchar_t loneSurrogate[] = {L'x', 0xD800, 0};
    EXPECT_FALSE(zip.add(loneSurrogate, "abc", 3, time, error)); // no UTF-8 form
    EXPECT_FALSE(zip.add(L"", "abc", 3, time, error));           // no name
    EXPECT_EQ(1u, zip.entryCount());
    std::string first, second;
    ASSERT_TRUE(zip.finish(first, error));
    EXPECT_FALSE(zip.add(L"b.txt", "abc", 3, time, error)); // finished
    EXPECT_FALSE(zip.finish(second, error));

    zipWriter same;
    ASSERT_TRUE(same.add(L"a.txt", "abc", 3, time, error));
    ASSERT_TRUE(same.finish(second, error));
    EXPECT_EQ(first, second);
}

// Without zip64 records a zip holds at most 65,535 entries: the next is refused, and the zip's
// end record counts exactly 65,535.
TEST(zipWriter, holdsAtMost65535Entries)
{
    SYSTEMTIME time{};
    GetLocalTime(&time);
    zipWriter zip;
    std::wstring error;
    for (int i = 0; i < 65535; ++i)
        ASSERT_TRUE(zip.add(L"e" + std::to_wstring(i), "", 0, time, error)) << i;
    EXPECT_FALSE(zip.add(L"one too many", "", 0, time, error));
    EXPECT_NE(std::wstring::npos, error.find(L"65,535"));
    std::string bytes;
    ASSERT_TRUE(zip.finish(bytes, error));
    EXPECT_EQ('\xFF', bytes[bytes.size() - 12]); // the entries in all: 0xFFFF
    EXPECT_EQ('\xFF', bytes[bytes.size() - 11]);
}

// The bytes the format fixes for one stored entry: local header, data, central directory
// record, end record.
TEST(zipWriter, writesTheRecordsTheFormatFixes)
{
    SYSTEMTIME time{};
    time.wYear = 2027;
    time.wMonth = 1;
    time.wDay = 3;
    time.wHour = 15;
    time.wMinute = 6;
    time.wSecond = 26;
    zipWriter zip;
    std::wstring error;
    ASSERT_TRUE(zip.add(L"dir\\a", "x", 1, time, error));
    std::string bytes;
    ASSERT_TRUE(zip.finish(bytes, error));
    const std::string local("PK\x03\x04\x14\x00\x00\x08\x00\x00", 10);
    ASSERT_GE(bytes.size(), 30u + 5 + 1 + 46 + 5 + 22);
    EXPECT_EQ(local, bytes.substr(0, 10)); // version 2.0, UTF-8 names, stored
    const unsigned dosTime = (15 << 11) | (6 << 5) | 13, dosDate = ((2027 - 1980) << 9) | (1 << 5) | 3;
    EXPECT_EQ(static_cast<char>(dosTime & 0xFF), bytes[10]);
    EXPECT_EQ(static_cast<char>(dosDate >> 8), bytes[13]);
    const unsigned long crc = zipCrc32("x", 1);
    EXPECT_EQ(0x8CDC1683UL, crc);
    EXPECT_EQ("dir/a", bytes.substr(30, 5)); // '\' became '/'
    EXPECT_EQ('x', bytes[35]);
    EXPECT_EQ(std::string("PK\x01\x02", 4), bytes.substr(36, 4));
    EXPECT_EQ(std::string("PK\x05\x06\0\0\0\0\x01\0\x01\0", 12), bytes.substr(bytes.size() - 22, 12));
}

} // namespace
