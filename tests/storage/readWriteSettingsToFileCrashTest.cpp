// The settings file's flush ended at random moments: after each end the file holds one of the
// two contents whole (or is not there before the first flush returned), with at most one
// temporary file beside it. The flushes run in a child, this test program started again
// (tests/support/CrashedSaves.h), in a scratch folder of the test's own.
#include "storage/readWriteSettingsToFile.h"

#include "support/CrashedSaves.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

const wchar_t kChildArgument[] = L"--vx-settings-file-crash-child";
const int kValues = 4000;

// Content n % 2: 4,000 numbered values (about 130 KB), the two contents differing in every
// value and in their count.
bool saveContent(unsigned int n, const std::wstring& path)
{
    readWriteSettingsToFile store;
    const int count = kValues + static_cast<int>(n % 2);
    for (int i = 0; i < count; ++i) {
        const std::wstring name = L"value" + std::to_wstring(i);
        int value = i * 2 + static_cast<int>(n % 2);
        store.writeInt(nullptr, name.c_str(), value);
    }
    store.setFileName(path.c_str());
    const bool flushed = store.flush();
    store.setFileName(nullptr); // the destructor writes nothing more
    return flushed;
}

class childFlushes : public ::testing::Environment {
public:
    void SetUp() override { vxtest::runSavesUntilEnded(kChildArgument, saveContent); }
};

const ::testing::Environment* const registered = ::testing::AddGlobalTestEnvironment(new childFlushes);

} // namespace

TEST(readWriteSettingsToFileCrash, AFlushEndedAtAnyMomentLeavesOneOfTheTwoFilesWhole)
{
    vxtest::ScratchFolder scratch{L"vxSettingsFileCrash"};
    const std::wstring path = scratch.file(L"settings.bin");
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
    std::string problem;
    const bool ran = vxtest::endSavesAtRandomMoments(
        kChildArgument, path, 200, static_cast<unsigned int>(4 * saveMicroseconds + 2000),
        [&](int end, bool savedBefore) {
            int others = 0;
            for (const std::wstring& name : vxtest::namesStartingWith(scratch.folder()))
                if (name != L"settings.bin") {
                    ++others;
                    EXPECT_EQ(0u, name.find(L"settings.bin.")) << "end " << end;
                    EXPECT_EQ(name.size() - 6, name.rfind(L".vxtmp")) << "end " << end;
                }
            EXPECT_LE(others, 1) << "end " << end;
            if (!vxtest::fileExists(path)) {
                EXPECT_FALSE(savedBefore) << "the file is missing after end " << end;
                return;
            }
            const std::string bytes = vxtest::readFileBytes(path);
            const int which = bytes == whole[0] ? 0 : bytes == whole[1] ? 1 : -1;
            ASSERT_NE(-1, which) << "a cut file (" << bytes.size() << " bytes) after end " << end;
            ++found[which];
            readWriteSettingsToFile loaded;
            ASSERT_TRUE(loaded.loadFromFile(path.c_str())) << "end " << end;
            int last = -1;
            const int lastIndex = kValues - 1 + which;
            EXPECT_TRUE(loaded.readInt((L"value" + std::to_wstring(lastIndex)).c_str(), last)) << "end " << end;
            EXPECT_EQ(lastIndex * 2 + which, last) << "end " << end;
        },
        problem);
    ASSERT_TRUE(ran) << problem;
    EXPECT_GT(found[0] + found[1], 0);
    RecordProperty("ends with content 0", found[0]);
    RecordProperty("ends with content 1", found[1]);
}
