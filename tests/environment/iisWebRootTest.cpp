#include "environment/iisWebRoot.h"

#include "support/IisWebRootValue.h"
#include "support/RegistrySandbox.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring text(const stubString& value)
{
    return value.c_str();
}

// HKEY_LOCAL_MACHINE is the sandbox's, so the tests may make the InetStp key.
class IisWebRoot : public vxtest::RegistrySandbox {
protected:
    void setWebRoot(DWORD type, const std::wstring& value) { vxtest::setIisWebRoot(type, value); }
    void setWebRootBytes(DWORD type, const std::string& bytes) { vxtest::setIisWebRootBytes(type, bytes); }
};

} // namespace

TEST_F(IisWebRoot, AnExpandableWebRootStartsWithTheSystemDrive)
{
    wchar_t drive[MAX_PATH] = L"";
    ASSERT_NE(0u, GetEnvironmentVariableW(L"SystemDrive", drive, MAX_PATH));
    setWebRoot(REG_EXPAND_SZ, L"%SystemDrive%\\inetpub\\wwwroot");
    stubString root;
    EXPECT_TRUE(getIisWebRoot(root));
    EXPECT_EQ(std::wstring(drive) + L"\\inetpub\\wwwroot", text(root));
}

TEST_F(IisWebRoot, AWebRootOfAnotherTypeOrEmptyGivesNothing)
{
    setWebRoot(REG_MULTI_SZ, L"c:\\multi");
    stubString root = L"old";
    EXPECT_FALSE(getIisWebRoot(root));
    EXPECT_EQ(L"", text(root));
    setWebRoot(REG_SZ, L"");
    EXPECT_FALSE(getIisWebRoot(root));
}

// The web root is another program's value: one stored without its NUL, with an odd byte count,
// with text after a NUL or as long as a path can be is read within its bytes.
TEST_F(IisWebRoot, AWebRootStoredInAnyShapeIsReadWithinItsBytes)
{
    const std::wstring longRoot = L"c:\\" + std::wstring(2000, L'w');
    const struct {
        const char* what;
        std::string bytes;
        std::wstring root;
    } cases[] = {
        {"no NUL", std::string("c\0:\0\\\0w\0", 8), L"c:\\w"},
        {"odd byte count", std::string("c\0:\0\\\0w\0x", 9), L"c:\\wx"}, // the odd byte as a character
        {"one byte", std::string("c", 1), L"c"},
        {"text after a NUL", std::string("a\0\0\0b\0\0\0", 8), L"a"},
        {"long", std::string(reinterpret_cast<const char*>(longRoot.c_str()), longRoot.size() * 2), longRoot},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setWebRootBytes(REG_SZ, c.bytes);
        stubString root = L"old";
        EXPECT_TRUE(getIisWebRoot(root));
        EXPECT_EQ(c.root, text(root));
    }
    setWebRootBytes(REG_SZ, std::string());
    stubString root = L"old";
    EXPECT_FALSE(getIisWebRoot(root));
    EXPECT_EQ(L"", text(root));
}
