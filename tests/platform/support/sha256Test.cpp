// SHA-256 through bcrypt against the published test vectors (FIPS 180-2 examples).
#include "platform/support/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct vectorRow {
    std::string input;
    const char* digest;
};

TEST(sha256, givesThePublishedDigests)
{
    const vectorRow rows[] = {
        // the empty input
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        // one block
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // two blocks: the padding spills over
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        // a million 'a's
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const vectorRow& row : rows)
        EXPECT_EQ(row.digest, sha256Hex(row.input.data(), row.input.size())) << row.input.size() << " bytes";
}

TEST(sha256, digestAndHexAgree)
{
    unsigned char digest[kSha256DigestBytes] = {};
    LONG status = -1;
    ASSERT_TRUE(sha256Digest("abc", 3, digest, &status));
    EXPECT_EQ(0, status);
    EXPECT_EQ(0xba, digest[0]);
    EXPECT_EQ(0xad, digest[31]);
}

} // namespace
