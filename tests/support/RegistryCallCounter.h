#pragma once
// Counts the registry calls that the code linked into this test program makes: the product's
// libraries are linked in statically, so their calls pass through the program's own import
// table, whose entries of RegEnumValueW, RegQueryValueExW and RegQueryValueExA are pointed at
// counting wrappers on first use (and stay so; the wrappers call the real functions).
// The counts are process-wide and not split by thread: count on one thread at a time, and
// only around the calls of interest (the test helpers' raw reads pass there too).
namespace vxtest {

class RegistryCallCounter {
public:
    RegistryCallCounter(); // counts from 0
    RegistryCallCounter(const RegistryCallCounter&) = delete;
    RegistryCallCounter& operator=(const RegistryCallCounter&) = delete;

    // False when the import entries were not found (every count then stays 0).
    bool installed() const;
    // Calls since construction (or the last restart()).
    unsigned long enumValueCalls() const;
    unsigned long queryValueCalls() const; // RegQueryValueExW and RegQueryValueExA
    void restart();

private:
    unsigned long enumStart_ = 0;
    unsigned long queryStart_ = 0;
};

} // namespace vxtest
