// MemoryData's section of the settings archive, damaged: versions it does not know, files cut
// anywhere, randomly changed files, and a store whose file refuses its bytes.
#include "settings/MemoryData.h"

#include "archiveBytes.h"
#include "instrumentationSection.h"
#include "support/LargestAllocation.h"
#include "support/ProductFolderSandbox.h"

#include <string>

using vxtest::archiveBytes;
using vxtest::ArchiveScratchFile;
using vxtest::handMadeSection;
using vxtest::LargestAllocation;
using vxtest::setSectionValues;
using vxtest::wholeObject;

namespace {

class MemoryDataArchiveDamageTest : public vxtest::ProductFolderSandbox {
protected:
    std::string lowerSections(MemoryData& settings)
    {
        return vxtest::storeArchive(scratch, [&](CArchive& ar) { settings.storeToArchive(ar); });
    }
    std::string stored(MemoryData& settings)
    {
        return vxtest::storeArchive(scratch, [&](CArchive& ar) { settings.storeInstrumentationToArchive(ar); });
    }
    // Loads the bytes into an object with the object values; true when an archive exception
    // reached the caller (any other exception is a test failure).
    bool loadRaises(MemoryData& settings, const std::string& bytes)
    {
        bool raised = false;
        vxtest::loadArchive(scratch, bytes, [&](CArchive& ar) {
            try {
                settings.loadInstrumentationFromArchive(ar);
            } catch (const CArchiveException&) {
                raised = true;
            } catch (...) {
                ADD_FAILURE() << "an exception that is no archive exception left the load";
            }
        });
        return raised;
    }
    // The object values with a failed load's outcome: reset (symbol settings included, colours and
    // hook DLL lists kept) and settingsLoadStatus 2.
    static vxtest::fieldTexts afterFailedLoad()
    {
        MemoryData expected(FALSE);
        setSectionValues(expected, 1);
        expected.resetToDefaults(FALSE, FALSE, TRUE);
        expected.settingsLoadStatus = 2;
        return wholeObject(expected);
    }

    // The most that one allocation of a load may take for a file of `bytes` bytes: a few
    // pointers per byte (a list of one-byte strings), and the fixed buffers of a load.
    static size_t allocationBound(size_t bytes) { return 32 * bytes + 64 * 1024; }

    ArchiveScratchFile scratch;
};

// A version the section does not know: the load returns normally, settingsLoadStatus 2, and the
// object holds nothing of the file, not even what the layers below read from it.
TEST_F(MemoryDataArchiveDamageTest, UnknownVersionsLeaveNothingOfTheFile)
{
    MemoryData file(FALSE);
    setSectionValues(file, 0);
    const std::string lower = lowerSections(file);
    const std::string rest = handMadeSection(23, file).substr(4);
    const vxtest::fieldTexts expected = afterFailedLoad();
    for (DWORD version : {0u, 24u, 0xFFFFFFFFu}) {
        MemoryData object(FALSE);
        setSectionValues(object, 1);
        EXPECT_FALSE(loadRaises(object, lower + archiveBytes().dword(version).bytes() + rest)) << version;
        EXPECT_EQ(2u, object.settingsLoadStatus) << version;
        EXPECT_EQ(std::vector<std::string>{}, vxtest::differences(expected, wholeObject(object))) << version;
    }
}

// A section that ends in its last item: every other item was read, among them some that the
// reset leaves alone (the service name, the web root, the debug help strings); none of them
// stays.
TEST_F(MemoryDataArchiveDamageTest, ASectionCutShortKeepsNoneOfTheItemsItRead)
{
    MemoryData file(FALSE);
    setSectionValues(file, 0);
    const std::string bytes = stored(file);
    MemoryData object(FALSE);
    setSectionValues(object, 1);
    EXPECT_FALSE(loadRaises(object, bytes.substr(0, bytes.size() - 1)));
    EXPECT_EQ(2u, object.settingsLoadStatus);
    EXPECT_EQ(stubString(L"objectService.exe"), object.serviceApplicationName);
    EXPECT_EQ(stubString(L"c:\\inetpub\\object"), object.webRoot);
    EXPECT_EQ(stubString(L"c:\\vs\\object\\dbghelp.dll"), object.visualStudioDbgHelp);
    EXPECT_EQ(34, object.visualStudioChosen);
    EXPECT_EQ(stubString(L"objectHost"), object.hostName);
    EXPECT_EQ(std::vector<std::string>{}, vxtest::differences(afterFailedLoad(), wholeObject(object)));
}

// Cut at every position: a cut in the layers below may raise their archive exception; a cut in
// this layer's section fails it as a whole.
TEST_F(MemoryDataArchiveDamageTest, AFileCutAnywhereFailsCleanly)
{
    MemoryData file(FALSE);
    setSectionValues(file, 0);
    const std::string bytes = stored(file);
    const size_t lowerSize = lowerSections(file).size();
    const vxtest::fieldTexts expected = afterFailedLoad();
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        MemoryData object(FALSE);
        setSectionValues(object, 1);
        if (loadRaises(object, bytes.substr(0, cut))) {
            EXPECT_LT(cut, lowerSize) << "this layer's section let an exception out at " << cut;
            continue;
        }
        EXPECT_EQ(2u, object.settingsLoadStatus) << cut;
        EXPECT_EQ(std::vector<std::string>{}, vxtest::differences(expected, wholeObject(object))) << cut;
    }
}

// A file whose writes fail: the section ends where the archive refused it, the store returns
// normally, and what reached the file is the start of the section.
class refusingFile : public CFile {
public:
    explicit refusingFile(UINT acceptedBytes) : left_(acceptedBytes) {}
    BOOL Write(const void* buffer, UINT count) override
    {
        if (count > left_)
            return FALSE;
        left_ -= count;
        return CFile::Write(buffer, count);
    }

private:
    UINT left_;
};

TEST_F(MemoryDataArchiveDamageTest, AStoreThatTheFileRefusesEndsSilently)
{
    MemoryData file(FALSE);
    setSectionValues(file, 0);
    std::vector<std::wstring> many;
    for (int i = 0; i < 2000; ++i)
        many.push_back(L"c:\\folder\\file" + std::to_wstring(i) + L".cpp");
    vxtest::setList(file.dontHookFiles, many);
    const std::string whole = stored(file);
    ASSERT_GT(whole.size(), 3u * 4096);
    for (UINT accepted : {0u, 4096u, 8192u}) {
        {
            refusingFile out(accepted);
            ASSERT_TRUE(out.Open(scratch.path(), CFile::modeCreate | CFile::modeWrite));
            CArchive ar(&out, CArchive::store, 4096);
            EXPECT_NO_THROW(file.storeInstrumentationToArchive(ar)) << accepted;
            ar.Abort();
        }
        const std::string written = scratch.bytes();
        EXPECT_EQ(accepted, written.size());
        EXPECT_EQ(whole.substr(0, written.size()), written) << accepted;
    }
}

// Counts and lengths in this layer's section that claim more than the file holds: nothing is
// reserved from them, the section fails at the end of the file, and nothing of it stays.
TEST_F(MemoryDataArchiveDamageTest, CountsAndLengthsClaimingMoreThanTheFileFailTheSection)
{
    ASSERT_TRUE(LargestAllocation::available());
    MemoryData file(FALSE);
    setSectionValues(file, 0);
    const std::string lower = lowerSections(file);
    const std::string section = handMadeSection(23, file);
    // The class types' count follows the version and the first flag.
    const std::string listHead = archiveBytes().dword(23).flag(file.dontHookDelayLoadedDLLs).bytes();
    // A string of the largest length the form can state, where the first class type stands.
    const std::string longString = archiveBytes().byte(0xFF).word(0xFFFE).byte(0xFF).word(0xFFFF).dword(0xFFFFFFF0).bytes();
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a list count of 0x7FFFFFFF", lower + listHead + archiveBytes().dword(0x7FFFFFFF).bytes() + section.substr(9)},
        {"a list count of 0x7FFFFFFF and nothing after it", lower + listHead + archiveBytes().dword(0x7FFFFFFF).bytes()},
        {"a string length of 0xFFFFFFF0", lower + listHead + archiveBytes().dword(1).bytes() + longString + "abcd"},
    };
    const vxtest::fieldTexts expected = afterFailedLoad();
    for (const auto& c : cases) {
        MemoryData object(FALSE);
        setSectionValues(object, 1);
        LargestAllocation watch;
        EXPECT_FALSE(loadRaises(object, c.bytes)) << c.what;
        EXPECT_LE(watch.largest(), allocationBound(c.bytes.size())) << c.what;
        EXPECT_EQ(2u, object.settingsLoadStatus) << c.what;
        EXPECT_EQ(std::vector<std::string>{}, vxtest::differences(expected, wholeObject(object))) << c.what;
    }
}

// Into a loading archive: the layers below's store raises readOnly before anything is written;
// only this layer's own section is guarded (see the refusing file above).
TEST_F(MemoryDataArchiveDamageTest, AStoreIntoALoadingArchiveRaisesOnlyFromTheLayersBelow)
{
    MemoryData settings(FALSE);
    const std::string bytes = stored(settings);
    int cause = -1;
    vxtest::loadArchive(scratch, bytes, [&](CArchive& ar) {
        try {
            settings.storeInstrumentationToArchive(ar);
        } catch (const CArchiveException& e) {
            cause = e.m_cause;
        }
    });
    EXPECT_EQ(CArchiveException::readOnly, cause);
    EXPECT_EQ(bytes, scratch.bytes());
}

// Randomly changed archives: no crash, no hang, no exception but the archive's own from the
// layers below, no allocation beyond a few bytes per byte of the file, and nothing kept that
// is longer than the file.
TEST_F(MemoryDataArchiveDamageTest, MutatedArchivesAreReadSafely)
{
    MemoryData file(FALSE);
    setSectionValues(file, 0);
    const std::string valid = stored(file);
    const unsigned char interesting[] = {0x00, 0x01, 0x02, 0x05, 0x06, 0x08, 0x11, 0x16, 0x17, 0x18,
                                         0x7F, 0x80, 0xFE, 0xFF};
    unsigned int seed = 1357;
    auto next = [&seed](unsigned int below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    auto longest = [](const CPersistStubStringArray& list) {
        size_t most = 0;
        for (unsigned int i = 0; i < list.GetCount(); ++i)
            if (list.GetAt(i) != nullptr && static_cast<size_t>(list.GetAt(i)->GetLength()) > most)
                most = static_cast<size_t>(list.GetAt(i)->GetLength());
        return most;
    };
    for (int round = 0; round < 10000; ++round) {
        std::string bytes = valid;
        const unsigned int edits = 1 + next(4);
        for (unsigned int e = 0; e < edits && !bytes.empty(); ++e) {
            const size_t at = next(static_cast<unsigned int>(bytes.size()));
            switch (next(6)) {
            case 0: bytes[at] = static_cast<char>(interesting[next(sizeof interesting)]); break;
            case 1: bytes[at] = static_cast<char>(next(256)); break;
            case 2: bytes.erase(at, 1 + next(8)); break;
            case 3: bytes.insert(at, 1 + next(4), static_cast<char>(interesting[next(sizeof interesting)])); break;
            case 4: bytes.replace(at, 4, archiveBytes().dword(0xFFFFFFFF - next(3)).bytes()); break;
            default: bytes.resize(at); break;
            }
        }
        MemoryData object(FALSE);
        bool raised = false;
        {
            LargestAllocation watch;
            raised = loadRaises(object, bytes);
            EXPECT_LE(watch.largest(), allocationBound(bytes.size())) << round;
        }
        if (raised)
            continue;
        ASSERT_TRUE(object.settingsLoadStatus == 1 || object.settingsLoadStatus == 2) << round;
        const CPersistStubStringArray* lists[] = {&object.hookClassTypes,  &object.hookLineTypes,
                                                  &object.hookFileExts,    &object.dontHookFiles,
                                                  &object.sourceCodePaths, &object.sourceCode3rdPartyPaths,
                                                  &object.mapPaths,        &object.pdbPaths,
                                                  &object.inlineNames,     &object.cacheNames};
        size_t entries = 0;
        for (const CPersistStubStringArray* list : lists) {
            entries += list->GetCount();
            EXPECT_LE(longest(*list), bytes.size()) << round;
        }
        EXPECT_LE(entries, bytes.size()) << round;
        EXPECT_LE(static_cast<size_t>(object.webRoot.GetLength()), bytes.size()) << round;
        EXPECT_LE(static_cast<size_t>(object.symServerDbgHelp.GetLength()), bytes.size()) << round;
    }
}

} // namespace
