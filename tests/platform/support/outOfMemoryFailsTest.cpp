#include "platform/support/outOfMemoryFails.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

// Running out of memory is the operation's failure; the operation's own result otherwise.
TEST(outOfMemoryFails, NoMemoryGivesTheFailureAndAWholeRunItsOwnResult)
{
    EXPECT_FALSE(outOfMemoryFails(false, []() -> bool { throw std::bad_alloc(); }));
    EXPECT_EQ(-7, outOfMemoryFails(-7, []() -> int { throw std::bad_alloc(); }));
    // A length beyond what new can give (std::bad_array_new_length) is running out of memory too.
    EXPECT_EQ(0, outOfMemoryFails(0, []() -> int { throw std::bad_array_new_length(); }));
    EXPECT_TRUE(outOfMemoryFails(false, [] { return true; }));
    EXPECT_EQ(42, outOfMemoryFails(0, [] { return 42; }));
    const int* none = nullptr;
    static const int value = 5;
    EXPECT_EQ(&value, outOfMemoryFails(none, [] { return &value; }));
}

// Any other exception is a fault of ours: it reaches the caller (here the test) instead of
// passing for a quiet false.
TEST(outOfMemoryFails, OtherExceptionsReachTheCaller)
{
    EXPECT_THROW(outOfMemoryFails(false, []() -> bool { throw std::logic_error("a fault of ours"); }),
                 std::logic_error);
    EXPECT_THROW(outOfMemoryFails(false, []() -> bool { throw std::out_of_range("index"); }), std::out_of_range);
    // Asking a string for more than it can ever hold is a fault, not a shortage of memory.
    EXPECT_THROW(outOfMemoryFails(false,
                                  [] {
                                      std::wstring text;
                                      text.resize(text.max_size() + 1);
                                      return true;
                                  }),
                 std::length_error);
    EXPECT_THROW(outOfMemoryFails(false, []() -> bool { throw 13; }), int);
}

// What the operation changed before memory ran out stays: the boundary undoes nothing.
TEST(outOfMemoryFails, TheBoundaryUndoesNothing)
{
    std::vector<int> made;
    EXPECT_FALSE(outOfMemoryFails(false, [&]() -> bool {
        made.push_back(1);
        throw std::bad_alloc();
    }));
    EXPECT_EQ(std::vector<int>{1}, made);
}
