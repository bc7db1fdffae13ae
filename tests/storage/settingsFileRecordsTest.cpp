#include "storage/settingsFileRecords.h"

#include "support/SettingsFileBytes.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

using vxtest::dwordBytes;
using vxtest::settingsRecord;
using vxtest::textBytes;

namespace {

// The load's rules (any type, any count, a NUL inside a name allowed) and a checker's (the
// plain file's types, at most 2 records, names of at most 8 characters with their only NUL).
settingsFileRules lenientRules()
{
    return settingsFileRules();
}

settingsFileRules strictRules()
{
    settingsFileRules rules;
    rules.types = settingsFileTypes;
    rules.typeCount = 2;
    rules.maxRecords = 2;
    rules.maxNameChars = 8;
    rules.nulInName = false;
    return rules;
}

struct walked {
    settingsFileWalk walk;
    std::vector<std::wstring> names;
    std::vector<std::string> data;
};

walked walkAll(const std::string& bytes, const settingsFileRules& rules, DWORD stopAfter = MAXDWORD)
{
    walked result;
    result.walk = settingsFileRecords::walk(
        reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), rules, [&](const settingsFileRecord& record) {
            if (result.names.size() == stopAfter)
                return false;
            std::wstring name;
            record.copyName(name);
            result.names.push_back(name);
            result.data.emplace_back(reinterpret_cast<const char*>(record.data), record.dataBytes);
            return true;
        });
    return result;
}

std::string name(const std::string& nameBytes, DWORD type = REG_DWORD, const std::string& data = dwordBytes(7))
{
    return dwordBytes(static_cast<DWORD>(nameBytes.size())) + nameBytes + dwordBytes(type) +
           dwordBytes(static_cast<DWORD>(data.size())) + data;
}

const std::string kOne = settingsRecord(L"a", REG_DWORD, dwordBytes(5));
const std::string kTwo = settingsRecord(L"bb", REG_SZ, textBytes(L"text"));

struct walkCase {
    const char* what;
    std::string bytes;
    settingsFileEnd lenientEnd;
    DWORD lenientVisited;
    settingsFileEnd strictEnd;
    DWORD strictVisited;
};

} // namespace

TEST(settingsFileRecords, EachWayAWalkEndsUnderEachReadersRules)
{
    using e = settingsFileEnd;
    const std::string nulInside = std::string("x\0\0\0y\0\0\0", 8);
    const walkCase cases[] = {
        {"no bytes", "", e::noCount, 0, e::noCount, 0},
        {"three bytes of a count", std::string(3, '\0'), e::noCount, 0, e::noCount, 0},
        {"an empty file", dwordBytes(0), e::whole, 0, e::whole, 0},
        {"a byte after the last record", dwordBytes(1) + kOne + "x", e::bytesAfter, 1, e::bytesAfter, 1},
        {"two records", dwordBytes(2) + kOne + kTwo, e::whole, 2, e::whole, 2},
        {"a count above the records", dwordBytes(2) + kOne, e::cutShort, 1, e::cutShort, 1},
        {"a count above the checker's most", dwordBytes(3) + kOne + kTwo + kOne, e::whole, 3, e::tooManyRecords, 0},
        {"a name of an odd byte count", dwordBytes(1) + name(std::string("a\0\0", 3)), e::badName, 0, e::badName, 0},
        {"a name of no bytes", dwordBytes(1) + name(""), e::badName, 0, e::badName, 0},
        {"a name without its NUL", dwordBytes(1) + name(std::string("a\0b\0", 4)), e::badName, 0, e::badName, 0},
        {"a NUL inside a name", dwordBytes(2) + name(nulInside) + kTwo, e::whole, 2, e::badName, 0},
        {"a name of 9 characters", dwordBytes(1) + settingsRecord(L"ninechars", REG_SZ, textBytes(L"")), e::whole, 1,
         e::badName, 0},
        {"a name of 8 characters", dwordBytes(1) + settingsRecord(L"eightchr", REG_SZ, textBytes(L"")), e::whole, 1,
         e::whole, 1},
        {"a binary record", dwordBytes(2) + kOne + settingsRecord(L"b", REG_BINARY, "\x01"), e::whole, 2, e::badType,
         1},
        {"a record of no data, then a byte", dwordBytes(1) + name(textBytes(L"a"), REG_DWORD, "") + "\x01",
         e::bytesAfter, 1, e::bytesAfter, 1},
        {"a huge data count",
         dwordBytes(1) + textBytes(L"a").insert(0, dwordBytes(4)) + dwordBytes(4) + dwordBytes(0xFFFFFFFF) + "abcd",
         e::cutShort, 0, e::cutShort, 0},
        {"a huge name count", dwordBytes(1) + dwordBytes(0xFFFFFFFE) + "a", e::cutShort, 0, e::cutShort, 0},
    };
    for (const walkCase& c : cases) {
        SCOPED_TRACE(c.what);
        const walked lenient = walkAll(c.bytes, lenientRules());
        EXPECT_EQ(c.lenientEnd, lenient.walk.end);
        EXPECT_EQ(c.lenientVisited, lenient.walk.visited);
        const walked strict = walkAll(c.bytes, strictRules());
        EXPECT_EQ(c.strictEnd, strict.walk.end);
        EXPECT_EQ(c.strictVisited, strict.walk.visited);
    }
}

TEST(settingsFileRecords, TheVisitorSeesEachRecordsNameTypeAndData)
{
    const walked all = walkAll(dwordBytes(2) + kOne + kTwo, lenientRules());
    ASSERT_EQ(settingsFileEnd::whole, all.walk.end);
    EXPECT_EQ(2u, all.walk.count);
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"bb"}), all.names);
    EXPECT_EQ((std::vector<std::string>{dwordBytes(5), textBytes(L"text")}), all.data);

    // A NUL inside a name: the name up to it.
    const walked cut = walkAll(dwordBytes(1) + name(std::string("x\0\0\0y\0\0\0", 8)), lenientRules());
    EXPECT_EQ((std::vector<std::wstring>{L"x"}), cut.names);
}

TEST(settingsFileRecords, AVisitorThatStopsEndsTheWalk)
{
    const walked stopped = walkAll(dwordBytes(2) + kOne + kTwo, lenientRules(), 1);
    EXPECT_EQ(settingsFileEnd::stopped, stopped.walk.end);
    EXPECT_EQ(1u, stopped.walk.visited);
}

// A whole file cut at every length: the records wholly inside the cut are visited, and the
// walk says it was cut short; only the whole file ends whole.
TEST(settingsFileRecords, AFileCutAtEveryLengthGivesTheRecordsBeforeTheCut)
{
    const std::string whole = dwordBytes(2) + kOne + kTwo;
    for (size_t length = 0; length <= whole.size(); ++length) {
        SCOPED_TRACE(testing::Message() << length << " bytes");
        const walked cut = walkAll(whole.substr(0, length), strictRules());
        if (length < 4) {
            EXPECT_EQ(settingsFileEnd::noCount, cut.walk.end);
            continue;
        }
        const DWORD inside = length >= 4 + kOne.size() + kTwo.size() ? 2 : length >= 4 + kOne.size() ? 1 : 0;
        EXPECT_EQ(inside, cut.walk.visited);
        EXPECT_EQ(length == whole.size() ? settingsFileEnd::whole : settingsFileEnd::cutShort, cut.walk.end);
    }
}

// The walk catches nothing: an exception of the visitor, such as a fault of a reader, reaches
// the reader's caller (here the test), and running out of memory reaches the reader's own
// boundary.
TEST(settingsFileRecords, AVisitorsExceptionPassesThrough)
{
    const std::string file = dwordBytes(2) + kOne + kTwo;
    const auto walkThrowing = [&](auto thrown) {
        settingsFileRecords::walk(reinterpret_cast<const BYTE*>(file.data()), file.size(), lenientRules(),
                                  [&](const settingsFileRecord&) -> bool { throw thrown; });
    };
    EXPECT_THROW(walkThrowing(std::logic_error("a fault of ours")), std::logic_error);
    EXPECT_THROW(walkThrowing(std::bad_alloc()), std::bad_alloc);
}
