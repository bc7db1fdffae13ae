// The archive forms of the application records, of every version, built by hand.
#include "settings/applicationToMonitorInfo.h"

#include "settings/archiveCause.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vxtest::archiveBytes;
using vxtest::ArchiveScratchFile;

namespace {

std::wstring text(const stubString& value)
{
    return value.c_str();
}

std::vector<std::wstring> exes(const applicationToMonitorList& list)
{
    std::vector<std::wstring> out;
    for (unsigned int i = 0; i < list.getApplicationCount(); ++i)
        out.push_back(text(list.getApplication(i).getExe()));
    return out;
}

class applicationArchive : public ::testing::Test {
protected:
    ArchiveScratchFile scratch;

    // Loads the bytes followed by a sentinel; the cause (-1 for none), and whether the sentinel
    // came next.
    template <class Record> int load(Record& record, const std::string& bytes, bool* atSentinel = nullptr)
    {
        return vxtest::loadCause(scratch, bytes + archiveBytes().dword(0xC0FFEE).bytes(), [&](CArchive& ar) {
            record.loadFromArchive(ar);
            DWORD after = 0;
            ar >> after;
            if (atSentinel != nullptr)
                *atSentinel = after == 0xC0FFEE;
        });
    }
};

TEST_F(applicationArchive, RecordFormOfEveryVersion)
{
    struct Case {
        DWORD version;
        std::string bytes;
        DWORD type;
    } const cases[] = {
        {0, archiveBytes().dword(0).string(L"a.exe").string(L"a.dll").bytes(), 2},
        {1, archiveBytes().dword(1).string(L"a.exe").string(L"a.dll").bytes(), 2},
        {2, archiveBytes().dword(2).string(L"a.exe").string(L"a.dll").dword(5).bytes(), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        applicationToMonitor record(4, L"old.exe", L"old.dll");
        bool atSentinel = false;
        ASSERT_EQ(-1, load(record, c.bytes, &atSentinel));
        EXPECT_TRUE(atSentinel);
        EXPECT_EQ(L"a.exe", text(record.getExe()));
        EXPECT_EQ(L"a.dll", text(record.getDll()));
        EXPECT_EQ(c.type, record.getProgramType());
    }
    applicationToMonitor stored(3, L"x.exe", L"");
    EXPECT_EQ(archiveBytes().dword(2).string(L"x.exe").string(L"").dword(3).bytes(),
              vxtest::storeArchive(scratch, [&](CArchive& ar) { stored.storeToArchive(ar); }));
}

TEST_F(applicationArchive, ListFormEmptiesTheListAndAppendsEveryRecord)
{
    applicationToMonitorList list;
    list.addApplication(applicationToMonitor(2, L"old.exe", nullptr));
    const std::string twoEqual = archiveBytes()
                                     .dword(1)
                                     .dword(2)
                                     .dword(2).string(L"c:\\missing\\a.exe").string(L"").dword(0)
                                     .dword(2).string(L"c:\\missing\\a.exe").string(L"").dword(0)
                                     .bytes();
    bool atSentinel = false;
    ASSERT_EQ(-1, load(list, twoEqual, &atSentinel));
    EXPECT_TRUE(atSentinel);
    // No duplicate or existence test: both records, though equal and naming a missing file.
    EXPECT_EQ((std::vector<std::wstring>{L"c:\\missing\\a.exe", L"c:\\missing\\a.exe"}), exes(list));

    applicationToMonitorList version0;
    ASSERT_EQ(-1, load(version0, archiveBytes().dword(0).dword(0).bytes()));
    EXPECT_EQ(0u, version0.getApplicationCount());
    EXPECT_EQ(CArchiveException::badSchema, load(version0, archiveBytes().dword(2).dword(0).bytes()));
}

// A null record is neither written nor counted.
TEST_F(applicationArchive, ListFormCountsOnlyTheRecordsItWrites)
{
    applicationToMonitorList list;
    list.addApplication(applicationToMonitor(2, L"a.exe", nullptr));
    list.Add(nullptr);
    list.addApplication(applicationToMonitor(1, L"b.exe", L"b.dll"));
    const std::string expected = archiveBytes()
                                     .dword(1)
                                     .dword(2)
                                     .dword(2).string(L"a.exe").string(L"").dword(2)
                                     .dword(2).string(L"b.exe").string(L"b.dll").dword(1)
                                     .bytes();
    EXPECT_EQ(expected, vxtest::storeArchive(scratch, [&](CArchive& ar) { list.storeToArchive(ar); }));
}

// Versions 0 and 1 hold a string and a string list after the EXE that are dropped, and neither a
// default application nor applications; version 2 holds records added one by one (duplicates
// and missing files dropped); version 3 the list form; version 4 also the program type and DLL.
TEST_F(applicationArchive, InfoFormOfEveryVersion)
{
    vxtest::ScratchFolder folder(L"vxAppArchive");
    const std::wstring present = folder.file(L"present.exe");
    ASSERT_TRUE(vxtest::writeFileBytes(present, "MZ"));
    const std::string defaultForm = archiveBytes().dword(2).string(L"child.exe").string(L"child.dll").dword(1).bytes();
    const std::string childForm = archiveBytes().dword(2).string(present).string(L"").dword(0).bytes();
    const std::string missingForm = archiveBytes().dword(2).string(L"c:\\missing\\gone.exe").string(L"").dword(0).bytes();
    struct Case {
        DWORD version;
        std::string bytes;
        DWORD type;
        std::wstring dll;
        std::wstring defaultExe;
        std::vector<std::wstring> children;
    } const cases[] = {
        {0, archiveBytes().dword(0).string(L"app.exe").string(L"dropped").stringList({L"x", L"y"}).bytes(), 2, L"", L"",
         {}},
        {1, archiveBytes().dword(1).string(L"app.exe").string(L"dropped").stringList({}).bytes(), 2, L"", L"", {}},
        {2,
         archiveBytes().dword(2).string(L"app.exe").raw(defaultForm).dword(3).raw(childForm).raw(childForm)
             .raw(missingForm).bytes(),
         2, L"", L"child.exe", {present}},
        {3, archiveBytes().dword(3).string(L"app.exe").raw(defaultForm).dword(1).dword(1).raw(missingForm).bytes(), 2,
         L"", L"child.exe", {L"c:\\missing\\gone.exe"}},
        {4,
         archiveBytes().dword(4).string(L"app.exe").dword(5).string(L"app.dll").raw(defaultForm).dword(1).dword(0)
             .bytes(),
         5, L"app.dll", L"child.exe", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        applicationToMonitorInfo record;
        record.setProgramType(4);
        record.setDll(L"old.dll");
        record.setDefaultApplication(L"old.exe", nullptr);
        record.addApplicationByName(0, L"oldChild.exe", nullptr);
        bool atSentinel = false;
        ASSERT_EQ(-1, load(record, c.bytes, &atSentinel));
        EXPECT_TRUE(atSentinel);
        EXPECT_EQ(L"app.exe", text(record.getExe()));
        EXPECT_EQ(c.type, record.getProgramType());
        EXPECT_EQ(c.dll, text(record.getDll()));
        EXPECT_EQ(c.defaultExe, text(record.getDefaultApplication().getExe()));
        EXPECT_EQ(c.children, exes(record.getApplications()));
    }
    applicationToMonitorInfo record;
    EXPECT_EQ(CArchiveException::badSchema, load(record, archiveBytes().dword(5).string(L"app.exe").bytes()));
}

TEST_F(applicationArchive, InfoFormIsWrittenInItsOrder)
{
    applicationToMonitorInfo record;
    record.setProgramType(4);
    record.setExe(L"app.exe");
    record.setDll(L"app.dll");
    record.setDefaultApplication(L"child.exe", nullptr);
    record.addApplicationByName(0, L"child.exe", nullptr);
    const std::string expected = archiveBytes()
                                     .dword(4).string(L"app.exe").dword(4).string(L"app.dll")
                                     .dword(2).string(L"child.exe").string(L"").dword(2)
                                     .dword(1).dword(1).dword(2).string(L"child.exe").string(L"").dword(4)
                                     .bytes();
    EXPECT_EQ(expected, vxtest::storeArchive(scratch, [&](CArchive& ar) { record.storeToArchive(ar); }));
}

} // namespace
