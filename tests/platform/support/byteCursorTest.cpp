#include "platform/support/byteCursor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const BYTE kBytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xFF};

// One read of the cursor: its width in bytes and what it gives.
struct readCase {
    const char* what;
    size_t width;
    DWORD (*read)(byteCursor&);
    DWORD expectedAtStart; // from kBytes at offset 0
};

const readCase kReads[] = {
    {"readByte", 1, [](byteCursor& c) { return static_cast<DWORD>(c.readByte()); }, 0x01},
    {"readWord", 2, [](byteCursor& c) { return static_cast<DWORD>(c.readWord()); }, 0x0201}, // low byte first
    {"readDword", 4, [](byteCursor& c) { return c.readDword(); }, 0x04030201},
    {"readBytes(3)", 3,
     [](byteCursor& c) {
         const BYTE* at = c.readBytes(3);
         return at ? static_cast<DWORD>(at[0] | (at[1] << 8) | (at[2] << 16)) : DWORD{0};
     },
     0x030201},
    {"skip(5)", 5, [](byteCursor& c) { return c.skip(5) ? DWORD{1} : DWORD{0}; }, 1},
};

} // namespace

// Every read at every length of the data: it fits exactly when width bytes are left, gives the
// little-endian value and moves by its width; with fewer bytes it gives zero, stays and fails.
TEST(byteCursor, EveryReadChecksTheBytesLeftAtEveryLength)
{
    for (const readCase& c : kReads) {
        for (size_t length = 0; length <= sizeof kBytes; ++length) {
            SCOPED_TRACE(testing::Message() << c.what << " with " << length << " bytes");
            byteCursor cursor(kBytes, length);
            const DWORD value = c.read(cursor);
            if (length >= c.width) {
                EXPECT_TRUE(cursor.ok());
                EXPECT_EQ(c.expectedAtStart, value);
                EXPECT_EQ(c.width, cursor.offset());
                EXPECT_EQ(length - c.width, cursor.left());
                EXPECT_EQ(length == c.width, cursor.atEnd());
            } else {
                EXPECT_FALSE(cursor.ok());
                EXPECT_EQ(0u, value);
                EXPECT_EQ(0u, cursor.offset());
                EXPECT_EQ(0u, cursor.left());
                EXPECT_FALSE(cursor.atEnd());
            }
        }
    }
}

// The same reads after the cursor moved: bounds are checked against what is left, not the
// whole size.
TEST(byteCursor, ReadsAfterAnOffsetCheckWhatIsLeft)
{
    for (const readCase& c : kReads) {
        for (size_t start = 0; start <= sizeof kBytes; ++start) {
            SCOPED_TRACE(testing::Message() << c.what << " from offset " << start);
            byteCursor cursor(kBytes, sizeof kBytes);
            ASSERT_TRUE(cursor.skip(start));
            c.read(cursor);
            EXPECT_EQ(sizeof kBytes - start >= c.width, cursor.ok());
            EXPECT_EQ(cursor.ok() ? start + c.width : start, cursor.offset());
        }
    }
}

// The error flag is read once after a run: a read that fails makes every later read fail, even
// one that would fit, so a walker cannot take a field from the wrong place.
TEST(byteCursor, AFailedReadFailsEveryLaterRead)
{
    byteCursor cursor(kBytes, 6);
    EXPECT_EQ(0x04030201u, cursor.readDword());
    EXPECT_EQ(0u, cursor.readDword()); // 2 left
    EXPECT_EQ(0u, cursor.readByte());  // would fit, but the run has failed
    EXPECT_EQ(nullptr, cursor.readBytes(0));
    EXPECT_FALSE(cursor.skip(0));
    EXPECT_FALSE(cursor.ok());
    EXPECT_EQ(4u, cursor.offset());
}

// Counts that would wrap an addition of offset and count are refused, not wrapped.
TEST(byteCursor, HugeCountsFailWithoutWrapping)
{
    const size_t huge[] = {static_cast<size_t>(-1), static_cast<size_t>(-1) - 2, sizeof kBytes + 1};
    for (size_t count : huge) {
        byteCursor cursor(kBytes, sizeof kBytes);
        cursor.readByte();
        EXPECT_EQ(nullptr, cursor.readBytes(count)) << count;
        EXPECT_FALSE(cursor.ok());
        EXPECT_EQ(1u, cursor.offset());
    }
}

TEST(byteCursor, ReadBytesGivesThePlaceInTheDataAndAnEmptyReadSucceeds)
{
    byteCursor cursor(kBytes, sizeof kBytes);
    cursor.readWord();
    EXPECT_EQ(kBytes + 2, cursor.readBytes(4));
    EXPECT_NE(nullptr, cursor.readBytes(0));
    EXPECT_EQ(6u, cursor.offset());
    EXPECT_EQ(kBytes + 6, cursor.readBytes(3));
    EXPECT_TRUE(cursor.atEnd());
    EXPECT_NE(nullptr, cursor.readBytes(0)); // nothing left, nothing wanted
    EXPECT_TRUE(cursor.ok());
}

TEST(byteCursor, NullDataHasNoBytes)
{
    byteCursor cursor(nullptr, 100);
    EXPECT_EQ(0u, cursor.size());
    EXPECT_TRUE(cursor.atEnd());
    EXPECT_EQ(0u, cursor.readByte());
    EXPECT_FALSE(cursor.ok());
}

// Reads by offset (a header's field table) leave the cursor where it was, and check the field
// against the whole data: at every offset a field fits exactly when its width is left there.
TEST(byteCursor, FieldsAtAnOffsetAreCheckedAndDoNotMove)
{
    for (size_t at = 0; at <= sizeof kBytes + 1; ++at) {
        SCOPED_TRACE(testing::Message() << "offset " << at);
        byteCursor words(kBytes, sizeof kBytes);
        words.readByte();
        const WORD word = words.wordAt(at);
        EXPECT_EQ(at + 2 <= sizeof kBytes, words.ok());
        EXPECT_EQ(1u, words.offset());
        if (words.ok()) {
            EXPECT_EQ(static_cast<WORD>(kBytes[at] | (kBytes[at + 1] << 8)), word);
        } else {
            EXPECT_EQ(0u, word);
        }

        byteCursor dwords(kBytes, sizeof kBytes);
        const DWORD dword = dwords.dwordAt(at);
        EXPECT_EQ(at + 4 <= sizeof kBytes, dwords.ok());
        EXPECT_EQ(0u, dwords.offset());
        if (!dwords.ok()) {
            EXPECT_EQ(0u, dword);
        }
    }
    byteCursor cursor(kBytes, sizeof kBytes);
    EXPECT_EQ(0xFF080706u, cursor.dwordAt(5));
}

TEST(byteCursor, SeekMovesWithinTheDataOnly)
{
    byteCursor cursor(kBytes, sizeof kBytes);
    EXPECT_TRUE(cursor.seek(sizeof kBytes));
    EXPECT_TRUE(cursor.atEnd());
    EXPECT_TRUE(cursor.seek(4));
    EXPECT_EQ(0x08070605u, cursor.readDword());
    EXPECT_FALSE(cursor.seek(sizeof kBytes + 1));
    EXPECT_FALSE(cursor.ok());
    EXPECT_EQ(8u, cursor.offset());
}
