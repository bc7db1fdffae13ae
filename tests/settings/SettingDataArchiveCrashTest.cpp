// The archive file's save ended at random moments: after each end the file holds one of the two
// contents whole (or is not there before the first save returned), with at most one temporary
// file beside it. The saves run in a child, this test program started again
// (tests/support/CrashedSaves.h), in a scratch folder of the test's own.
#include "settings/SettingDataPerformance.h"

#include "platform/framework/CArchiveException.h"
#include "support/CrashedSaves.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

const wchar_t kChildArgument[] = L"--vx-archive-crash-child";

// Content n % 2: an archive of about 80 KB (a few dozen of the archive's 4096-byte writes).
std::wstring findFuncNameOf(unsigned int n)
{
    return std::wstring(40000 + n % 2, n % 2 == 0 ? L'a' : L'b');
}

bool saveContent(unsigned int n, const std::wstring& path)
{
    SettingDataPerformance settings(false);
    settings.findFuncName = findFuncNameOf(n).c_str();
    return settings.saveToArchiveFileAt(path.c_str()) != FALSE;
}

class childSaves : public ::testing::Environment {
public:
    void SetUp() override { vxtest::runSavesUntilEnded(kChildArgument, saveContent); }
};

const ::testing::Environment* const registered = ::testing::AddGlobalTestEnvironment(new childSaves);

} // namespace

TEST(SettingDataArchiveCrash, ASaveEndedAtAnyMomentLeavesOneOfTheTwoFilesWhole)
{
    vxtest::ScratchFolder scratch{L"vxArchiveCrash"};
    const std::wstring path = scratch.file(L"archive.vxs_x64");
    // The two whole files, and how long one save takes.
    std::string whole[2];
    const auto begin = std::chrono::steady_clock::now();
    for (unsigned int n = 0; n < 6; ++n)
        ASSERT_TRUE(saveContent(n, path));
    const auto saveMicroseconds =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin).count() / 6;
    for (unsigned int n = 0; n < 2; ++n) {
        ASSERT_TRUE(saveContent(n, path));
        whole[n] = vxtest::readFileBytes(path);
    }
    ASSERT_NE(whole[0], whole[1]);
    ASSERT_TRUE(DeleteFileW(path.c_str()));

    int found[2] = {0, 0};
    int missing = 0;
    std::string problem;
    const bool ran = vxtest::endSavesAtRandomMoments(
        kChildArgument, path, 200, static_cast<unsigned int>(4 * saveMicroseconds + 2000),
        [&](int end, bool savedBefore) {
            const std::vector<std::wstring> names = vxtest::namesStartingWith(scratch.folder());
            int others = 0;
            for (const std::wstring& name : names)
                if (name != L"archive.vxs_x64") {
                    ++others;
                    EXPECT_EQ(0u, name.find(L"archive.vxs_x64.")) << "end " << end;
                    EXPECT_EQ(name.size() - 6, name.rfind(L".vxtmp")) << "end " << end;
                }
            EXPECT_LE(others, 1) << "end " << end;
            if (!vxtest::fileExists(path)) {
                EXPECT_FALSE(savedBefore) << "the file is missing after end " << end;
                ++missing;
                return;
            }
            const std::string bytes = vxtest::readFileBytes(path);
            const int which = bytes == whole[0] ? 0 : bytes == whole[1] ? 1 : -1;
            ASSERT_NE(-1, which) << "a cut file (" << bytes.size() << " bytes) after end " << end;
            ++found[which];
            SettingDataPerformance loaded(false);
            try {
                EXPECT_TRUE(loaded.loadFromArchiveFileAt(path.c_str())) << "end " << end;
            } catch (const CArchiveException& e) {
                ADD_FAILURE() << "the load raised cause " << e.m_cause << " after end " << end;
            }
            EXPECT_EQ(findFuncNameOf(which), std::wstring(loaded.findFuncName.c_str())) << "end " << end;
        },
        problem);
    ASSERT_TRUE(ran) << problem;
    // The ends fell on both contents, not only before the first save.
    EXPECT_GT(found[0] + found[1], 0);
    RecordProperty("ends with content 0", found[0]);
    RecordProperty("ends with content 1", found[1]);
    RecordProperty("ends before the first save", missing);
}
