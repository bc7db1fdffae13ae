/*
 * Checks how registry key paths are parsed and compared, with one table of rows per test. The
 * first test parses each row's text into a path that already holds another key, so a refused text
 * can be seen to leave the object alone. The second parses a key and a scope from their texts and
 * asks whether the key lies in the scope and whether the two are the same key.
 */
#include "regFile/regFileKeyPath.h"

#include <gtest/gtest.h>

namespace {

// `root` and `fullPath` are read for valid rows only, so refused rows hold nullptr there.
struct parseCase {
    const wchar_t* path;
    bool valid;
    HKEY root;
    const wchar_t* fullPath;
};

TEST(regFileKeyPath, parsesRootsAndRefusesMalformedPaths)
{
    const parseCase cases[] = {
        {L"HKEY_CURRENT_USER\\Software\\Tarnwell\\Velotracex64", true, HKEY_CURRENT_USER,
         L"HKEY_CURRENT_USER\\Software\\Tarnwell\\Velotracex64"},
        {L"hkey_current_user\\Software", true, HKEY_CURRENT_USER, L"HKEY_CURRENT_USER\\Software"}, // any case
        {L"HKCU\\Software\\A", true, HKEY_CURRENT_USER, L"HKEY_CURRENT_USER\\Software\\A"},        // short form
        {L"HKLM\\Software", true, HKEY_LOCAL_MACHINE, L"HKEY_LOCAL_MACHINE\\Software"},
        {L"HKEY_USERS\\.DEFAULT", true, HKEY_USERS, L"HKEY_USERS\\.DEFAULT"},
        {L"HKEY_CLASSES_ROOT", true, HKEY_CLASSES_ROOT, L"HKEY_CLASSES_ROOT"}, // root alone
        {L"HKCC\\System", true, HKEY_CURRENT_CONFIG, L"HKEY_CURRENT_CONFIG\\System"},
        {L"HKEY_CURRENT_USER\\a b\\[x]\\c.d", true, HKEY_CURRENT_USER, L"HKEY_CURRENT_USER\\a b\\[x]\\c.d"},
        {L"", false, nullptr, nullptr},
        {L"Software\\Tarnwell", false, nullptr, nullptr},           // no root
        {L"HKEY_CURRENT_USERS\\Software", false, nullptr, nullptr}, // unknown root
        {L"HKEY_CURRENT_USER\\", false, nullptr, nullptr},          // trailing backslash
        {L"HKEY_CURRENT_USER\\a\\\\b", false, nullptr, nullptr},    // empty component
        {L"\\HKEY_CURRENT_USER\\a", false, nullptr, nullptr},       // leading backslash
        {L"HKEY_CURRENT_USER\\a\\..\\b", false, nullptr, nullptr},  // parent component
        {L"HKEY_CURRENT_USER\\a\\.", false, nullptr, nullptr},      // current component
    };
    for (const parseCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "path " << testing::PrintToString(std::wstring(c.path)));
        regFileKeyPath path;
        // Gives the object a known state first: a refused text must leave HKEY_USERS and "before"
        // in place, and no refused row names that root.
        ASSERT_TRUE(path.parse(L"HKU\\before"));
        EXPECT_EQ(c.valid, path.parse(c.path) != FALSE);
        if (c.valid) {
            EXPECT_EQ(c.root, path.root());
            // The full path spells the root out in its long form, however it was typed:
            // HKCU\Software\A comes back as HKEY_CURRENT_USER\Software\A.
            EXPECT_EQ(std::wstring(c.fullPath), path.fullPath());
        } else {
            EXPECT_EQ(HKEY_USERS, path.root()); // left as it was
            EXPECT_EQ(std::wstring(L"before"), path.subKey());
        }
    }
}

// `same` is the narrower answer: a row that is the same key is also within the scope, while a key
// below the scope is within it but not the same.
struct scopeCase {
    const wchar_t* key;
    const wchar_t* scope;
    bool within;
    bool same;
};

TEST(regFileKeyPath, isWithinOnlyForTheScopeAndKeysBelowIt)
{
    // Velotracex64x begins with the whole text of its scope, so a plain prefix comparison would
    // accept it; the match has to end at a backslash or at the end of the key.
    const scopeCase cases[] = {
        {L"HKCU\\Software\\Tarnwell\\Velotracex64", L"HKEY_CURRENT_USER\\Software\\Tarnwell\\Velotracex64", true, true},
        {L"HKCU\\software\\TARNWELL\\velotracex64", L"HKCU\\Software\\Tarnwell\\Velotracex64", true, true},
        {L"HKCU\\Software\\Tarnwell\\Velotracex64\\Sub\\Deeper", L"HKCU\\Software\\Tarnwell\\Velotracex64", true,
         false},
        {L"HKCU\\Software\\Tarnwell\\Velotracex64x", L"HKCU\\Software\\Tarnwell\\Velotracex64", false,
         false}, // a sibling sharing the prefix
        {L"HKCU\\Software\\Tarnwell", L"HKCU\\Software\\Tarnwell\\Velotracex64", false, false}, // the parent
        {L"HKCU\\Software\\Other", L"HKCU\\Software\\Tarnwell\\Velotracex64", false, false},
        {L"HKLM\\Software\\Tarnwell\\Velotracex64", L"HKCU\\Software\\Tarnwell\\Velotracex64", false,
         false},                                   // another root
        {L"HKCU\\Anything", L"HKCU", true, false}, // a root as scope
    };
    for (const scopeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::wstring(c.key)) << " in "
                                        << testing::PrintToString(std::wstring(c.scope)));
        regFileKeyPath key, scope;
        // A path that failed to parse would make both comparisons below meaningless, so the test
        // stops here instead.
        ASSERT_TRUE(key.parse(c.key));
        ASSERT_TRUE(scope.parse(c.scope));
        EXPECT_EQ(c.within, key.isWithin(scope) != FALSE);
        EXPECT_EQ(c.same, key.isSameKey(scope) != FALSE);
    }
}

} // namespace
