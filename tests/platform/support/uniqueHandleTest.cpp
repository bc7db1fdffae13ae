#include "platform/support/uniqueHandle.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Counts closes of fake handles; handle 0 is invalid, handle 13 fails to close.
int closes = 0;
struct fakeTraits {
    using type = int;
    static bool isValid(int handle) { return handle != 0; }
    static int invalid() { return 0; }
    static DWORD close(int handle)
    {
        ++closes;
        return handle == 13 ? ERROR_INVALID_HANDLE : ERROR_SUCCESS;
    }
};
using fakeHandle = uniqueHandle<fakeTraits>;

} // namespace

TEST(uniqueHandle, ClosesOnceAndReportsTheCloseStatus)
{
    closes = 0;
    {
        fakeHandle a(5);
        fakeHandle b(std::move(a));
        EXPECT_FALSE(a.valid());
        EXPECT_EQ(5, b.get());
        fakeHandle c(13);
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), c.close());
        EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), c.close()); // nothing left to close
        fakeHandle d(7);
        EXPECT_EQ(7, d.release());
        *d.put() = 8;
        d = std::move(b); // closes 8, takes 5
    }
    EXPECT_EQ(3, closes); // 13, 8 and, at the end of the scope, 5; 7 was released
}

TEST(uniqueHandle, KernelHandlesTreatNullAndInvalidHandleValueAsEmpty)
{
    uniqueKernelHandle none(INVALID_HANDLE_VALUE);
    EXPECT_FALSE(none.valid());
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), none.close());

    uniqueKernelHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(event.valid());
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), event.close());
    EXPECT_FALSE(event.valid());

    uniqueKey key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, key.put()));
    EXPECT_TRUE(key.valid());
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), key.close());
}

TEST(uniqueHandle, ModulesAreFreedOnClose)
{
    uniqueModule library(LoadLibraryW(L"version.dll"));
    ASSERT_TRUE(library.valid());
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), library.close());
    EXPECT_FALSE(library.valid());
}
