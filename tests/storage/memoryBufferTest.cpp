#include "storage/memoryBuffer.h"

#include "platform/support/stubHeap.h"
#include "platform/support/uniqueHandle.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>

using vxtest::readFileBytes;
using vxtest::ScratchFolder;
using vxtest::writeFileBytes;

TEST(memoryBuffer, GrowsInStepsOfTenThousandBytes)
{
    memoryBuffer buffer;
    EXPECT_EQ(0u, buffer.getLength());
    EXPECT_EQ(nullptr, buffer.getData());
    ASSERT_TRUE(buffer.appendText("abc"));
    EXPECT_EQ(10000u, buffer.getCapacity());
    std::string big(10000, 'x');
    ASSERT_TRUE(buffer.append(big.data(), big.size()));
    EXPECT_EQ(20000u, buffer.getCapacity());
    EXPECT_EQ(10003u, buffer.getLength());
    ASSERT_TRUE(buffer.appendDword(0x04030201));
    EXPECT_EQ(std::string("abc") + big + "\x01\x02\x03\x04",
              std::string(reinterpret_cast<const char*>(buffer.getData()), buffer.getLength()));
    EXPECT_TRUE(buffer.appendText(nullptr));
    EXPECT_FALSE(buffer.append(nullptr, 1));
    buffer.clear();
    EXPECT_EQ(0u, buffer.getLength());
}

TEST(memoryBuffer, SaveAndLoadTheWholeContent)
{
    ScratchFolder scratch{L"vxfs"};
    std::wstring file = scratch.file(L"buffer.txt");
    {
        memoryBuffer buffer;
        buffer.appendText("line one\r\nline two\r\n");
        ASSERT_TRUE(buffer.saveToFile(file.c_str()));
    }
    EXPECT_EQ("line one\r\nline two\r\n", readFileBytes(file));

    memoryBuffer loaded;
    loaded.appendText("old content");
    ASSERT_TRUE(loaded.loadFromFile(file.c_str()));
    EXPECT_EQ("line one\r\nline two\r\n",
              std::string(reinterpret_cast<const char*>(loaded.getData()), loaded.getLength()));
    EXPECT_EQ(loaded.getLength(), loaded.getCapacity()); // exactly the file's size

    // A file that cannot be opened changes nothing.
    EXPECT_FALSE(loaded.loadFromFile(scratch.file(L"missing.txt").c_str()));
    EXPECT_EQ(20u, loaded.getLength());

    ASSERT_TRUE(writeFileBytes(file, std::string()));
    ASSERT_TRUE(loaded.loadFromFile(file.c_str()));
    EXPECT_EQ(0u, loaded.getLength());

    memoryBuffer empty;
    ASSERT_TRUE(empty.saveToFile(file.c_str()));
    EXPECT_TRUE(vxtest::fileExists(file));
    EXPECT_EQ(std::string(), readFileBytes(file));
}

// The load shares delete as well as read and write, so that a save can put a new file in the
// place of one it reads: it opens a file that another holds open for deletion, which a reader
// without FILE_SHARE_DELETE cannot.
TEST(memoryBuffer, LoadsAFileThatAnotherHoldsOpenForDeletion)
{
    ScratchFolder scratch{L"vxfs"};
    std::wstring file = scratch.file(L"buffer.txt");
    ASSERT_TRUE(vxtest::writeFileBytes(file, "shared"));
    uniqueKernelHandle other(CreateFileW(file.c_str(), GENERIC_READ | DELETE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(other.valid());
    memoryBuffer loaded;
    ASSERT_TRUE(loaded.loadFromFile(file.c_str()));
    EXPECT_EQ("shared", std::string(reinterpret_cast<const char*>(loaded.getData()), loaded.getLength()));
}

TEST(memoryBuffer, AFileThatCannotBeCreatedFails)
{
    ScratchFolder scratch{L"vxfs"};
    std::wstring file = scratch.file(L"no such folder\\buffer.txt");
    memoryBuffer buffer;
    buffer.appendText("x");
    EXPECT_FALSE(buffer.saveToFile(file.c_str()));
    EXPECT_FALSE(buffer.saveToFile(nullptr));
    EXPECT_FALSE(vxtest::fileExists(file));
}

TEST(memoryBuffer, LivesOnARegisteredPrivateHeapOfItsOwn)
{
    HANDLE heap = nullptr;
    {
        memoryBuffer buffer;
        heap = buffer.getHeap();
        ASSERT_NE(nullptr, heap);
        EXPECT_NE(GetProcessHeap(), heap);
        EXPECT_NE(getStubHeap(), heap);
        EXPECT_TRUE(twlHeaps::isRegistered(heap));
        memoryBuffer other;
        EXPECT_NE(heap, other.getHeap());
    }
    EXPECT_FALSE(twlHeaps::isRegistered(heap));
}
