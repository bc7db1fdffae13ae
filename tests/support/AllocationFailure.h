#pragma once
// Allocation failure on demand, for tests that show how an operation behaves when memory runs
// out at any one of its allocations.
//
// A test program linked with this helper has its own global operator new and operator new[]
// (the replaceable forms of the language; they take their blocks from malloc), and it sets the
// support heap's refusal seam while a FailingAllocation is armed. Armed with n, the n-th
// allocation from then on (0: the next) made on the arming thread fails: the throwing
// operator new throws std::bad_alloc, the nothrow forms, the support heap and the memory
// buffers give null. Only that one allocation fails; the ones after it succeed again. Not
// armed (the state from start, and again after disarm or destruction) nothing fails, so the
// other tests of the program are not affected.
//
// The usual loop is expectFalseOrWhole (below): a table of operations, each run once without
// failures for its outcome, then again with allocation 0, 1, 2 ... failing.
#include <gtest/gtest.h>

#include <string>

namespace vxtest {

class FailingAllocation {
public:
    // Not armed yet: run() arms it for the operation.
    explicit FailingAllocation(unsigned int n);
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    // Arms, calls operation() (which returns a truth value), disarms and returns its result;
    // false, and escaped() true, when an exception left it.
    template <class Operation> bool run(Operation operation)
    {
        arm();
        bool result = false;
        try {
            result = operation();
        } catch (...) {
            escaped_ = true;
        }
        disarm();
        return result;
    }

    void arm();
    // Stops counting; nothing fails afterwards. Idempotent.
    void disarm();
    // Whether the n-th allocation came (and failed) while armed.
    bool fired() const;
    bool escaped() const { return escaped_; }

private:
    unsigned int n_;
    bool escaped_ = false;
};

// Calls step(n) for n = 0, 1, 2 ... until a step answers false (its allocation never came:
// the operation made fewer than n+1 allocations and so ran whole). Returns the number of
// steps. A test failure when that does not happen within `limit` steps.
template <class Step> unsigned int untilNoAllocationFails(Step step, unsigned int limit = 20000)
{
    for (unsigned int n = 0; n < limit; ++n)
        if (!step(n))
            return n + 1;
    ADD_FAILURE() << "the operation still allocated after " << limit << " failing runs";
    return limit;
}

// What one run of an operation gave: its result and a text of everything it made (the values
// read, the bytes written), taken after the run.
struct OperationOutcome {
    bool result = false;
    std::string made;
};

// The check for operations that must never throw and whose true result must mean the whole
// work was done. body(FailingAllocation&) prepares (nothing fails yet), runs the operation
// through failing.run(...), and returns its OperationOutcome. A first run without failures
// gives the expected outcome, which must be a success; then for n = 0, 1, 2 ... until a run
// in which nothing failed: no exception may leave the operation, a false result is accepted,
// a true one must have made exactly the expected outcome.
template <class Body> void expectFalseOrWhole(Body body)
{
    OperationOutcome expected;
    {
        FailingAllocation never(0xFFFFFFFFu);
        expected = body(never);
        ASSERT_FALSE(never.escaped());
        ASSERT_TRUE(expected.result) << "the operation fails even with memory to spare";
    }
    untilNoAllocationFails([&](unsigned int n) {
        FailingAllocation failing(n);
        const OperationOutcome got = body(failing);
        EXPECT_FALSE(failing.escaped()) << "an exception left the operation when allocation " << n << " failed";
        if (got.result) {
            EXPECT_EQ(expected.made, got.made) << "true, but not the whole work, when allocation " << n << " failed";
        }
        return failing.fired();
    });
}

} // namespace vxtest
