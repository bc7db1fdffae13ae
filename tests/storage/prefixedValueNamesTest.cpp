// The collections and list readers that find their entries by name read an index back one way
// (valueName::indexAfter): a name counts for all of them or for none.
#include "storage/prefixedValueNames.h"

#include "storage/CPersistMapStringToUInt.h"
#include "storage/registryBackEndFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using vxtest::RegistryBackEnd;

namespace {

// Fills one registry key with well-formed and malformed names of the base m, for all the tests
// below. Most malformed string names have a number stored under the index that a lax parser would
// read from them, so a wrongly accepted name shows up as an extra entry instead of vanishing for
// want of a partner.
class PrefixedValueNames : public RegistryBackEnd {
protected:
    void SetUp() override
    {
        // The base makes the key and the reader/writer that the raw values below depend on, so it
        // runs first.
        RegistryBackEnd::SetUp();
        putRawText(L"[m]S1", L"one");
        putRawDword(L"[m]I1", 1);
        putRawText(L"[m]S12abc", L"twelveAbc"); // digits, then more
        putRawDword(L"[m]I12", 12);
        putRawText(L"[m]S 2", L"spaceTwo"); // white space before the digits
        putRawDword(L"[m]I2", 2);
        putRawText(L"[m]SS0", L"listItem"); // a registry string list item of the same base
        putRawDword(L"[m]I0", 0);
        putRawText(L"[m]S1000", L"thousand"); // the longest list the engine keeps
        putRawDword(L"[m]I1000", 1000);
        putRawText(L"[m]S007", L"seven"); // leading zeros
        putRawDword(L"[m]I7", 7);
        putRawDword(L"[m]I12abc", 99);
        putRawDword(L"[m]I+3", 33);
        putRawText(L"[m]SS2", L"two");
        putRawText(L"[m]SS1x", L"notAnItem");
    }

    // Maps each full name to its index, so two names that gave the same index would both show.
    std::map<std::wstring, unsigned int> indexed(const valueName& prefix)
    {
        const prefixedValueNames names(settings, prefix);
        EXPECT_TRUE(names.listed());
        std::map<std::wstring, unsigned int> found;
        names.forEachIndexed([&](const stubString& name, unsigned int index) { found[name.c_str()] = index; });
        return found;
    }
};

} // namespace

TEST_F(PrefixedValueNames, TheWalkListsEveryNameAndIndexesThePlainOnes)
{
    const valueName prefix = valueName::stringPrefix(L"m");
    const prefixedValueNames names(settings, prefix);
    std::set<std::wstring> all;
    names.forEach([&](const stubString& name) { all.insert(name.c_str()); });
    // The walk matches by prefix alone: [m]S also begins the [m]SS names, so the list items appear
    // here although they get no index below.
    EXPECT_EQ((std::set<std::wstring>{L"[m]S1", L"[m]S12abc", L"[m]S 2", L"[m]SS0", L"[m]S1000", L"[m]S007", L"[m]SS2",
                                      L"[m]SS1x"}),
              all);
    // A set hides repeats, so the equal count shows that no name is counted twice.
    EXPECT_EQ(all.size(), names.count());
    // What follows the prefix must be digits to the end and below 1000: 007 gives 7, while 12abc,
    // a space before 2, S2 and 1000 give no index.
    EXPECT_EQ((std::map<std::wstring, unsigned int>{{L"[m]S1", 1}, {L"[m]S007", 7}}), indexed(prefix));
    EXPECT_EQ((std::map<std::wstring, unsigned int>{{L"[m]SS0", 0}, {L"[m]SS2", 2}}),
              indexed(valueName::stringListPrefix(L"m")));
    EXPECT_EQ((std::map<std::wstring, unsigned int>{
                  {L"[m]I1", 1}, {L"[m]I12", 12}, {L"[m]I2", 2}, {L"[m]I0", 0}, {L"[m]I7", 7}}),
              indexed(valueName::numberPrefix(L"m")));
}

TEST_F(PrefixedValueNames, TheMapTakesOnlyKeysWithAPlainIndex)
{
    CPersistMapStringToUInt map;
    map.load(&settings, L"m");
    std::map<std::wstring, unsigned int> loaded;
    for (POSITION pos = map.GetStartPosition(); pos != nullptr;) {
        CString key;
        unsigned int value = 0;
        map.GetNextAssoc(pos, key, value);
        loaded[static_cast<const wchar_t*>(key)] = value;
    }
    // An entry joins a string and a number through their index, not their spelling: S007 has index
    // 7 and takes its value from I7. A lax reading would add twelveAbc with 12, spaceTwo with 2
    // and thousand with 1000.
    EXPECT_EQ((std::map<std::wstring, unsigned int>{{L"one", 1}, {L"seven", 7}}), loaded);
}

TEST_F(PrefixedValueNames, TheUnsignedArrayTakesOnlyElementsWithAPlainIndex)
{
    CStubVector<unsigned int> numbers;
    ASSERT_TRUE(settings.readUIntArray(numbers, L"m"));
    std::vector<unsigned int> read;
    for (unsigned int i = 0; i < numbers.GetCount(); ++i)
        read.push_back(numbers.GetAt(i));
    // The highest plain index, 12, sets the length of 13, and indexes without a value read as 0.
    // Element 3 stays 0 because I+3 is passed over, element 12 is 12 and not the 99 of I12abc, and
    // I1000 does not stretch the array to 1001 elements.
    EXPECT_EQ((std::vector<unsigned int>{0, 1, 2, 0, 0, 0, 0, 7, 0, 0, 0, 0, 12}), read);
}
