#pragma once
// The benchmark harness: measures an operation of the project against the raw Win32 floor
// that does the same work, in the same run, and prints the two and their ratio.
//
// Every case compares two sides:
// - the project: the operation as callers use it (a reader/writer, a query, a load);
// - the floor: the fewest raw calls that produce or read the same values (RegSetValueExW,
//   one ReadFile and a hand parse ...), written plainly, without the project's code.
// A timed case runs both sides for several rounds, interleaved (project then floor, floor then
// project in the next round, so that neither always meets a warm or a cold cache), and takes
// the median of each; the ratio printed is the median of the rounds' own ratios (each round's
// two sides ran next to each other, so a machine that is busy for a while slows both). A
// memory case measures the heap bytes that each side holds at the point where it calls
// probe.measure(), against what the process held when the side began.
// The results are printed as one Markdown table at the end (the README shows one run's).
//
// Adding a group of cases: a source file of its own in bench/ (the folder's sources are all
// built into vx_bench), with a function that runs its cases and a registration object:
//
//     #include "bench/benchHarness.h"
//     namespace {
//     void runFilterCases(bench::benchRun& run)
//     {
//         MemoryData settings(FALSE);            // set up once, untimed
//         bench::timedSide project;
//         project.run = [&] { for (...) settings.isFileNameClassMethodFiltered(...); };
//         bench::timedSide floor;
//         floor.run = [&] { for (...) rawLookup(...); };
//         run.compareTime("filters: 10,000 file name queries", project, floor);
//
//         bench::allocationScope allocations;   // heap allocations of one query
//         settings.isFileNameClassMethodFiltered(...);
//         run.reportCount("filters: heap allocations per query", allocations.count(), 0);
//     }
//     const bench::groupRegistration filters("name filters", runFilterCases);
//     } // namespace
//
// Groups run in the order of their names; `vx_bench --only TEXT` runs the cases whose group
// or case name contains TEXT, `--rounds N` sets the number of rounds (default 7).
// Registry cases work in a scratchKey of their own (benchScratch.h), never in a real product
// key; allocationScope and liveHeapBytes (heapCounter.h) give allocation counts and heap bytes.
//
// A case checks that both sides produced the same result where that can be seen (the same
// file bytes, the same values read) and calls run.mismatch(...) when they did not: the table
// then marks the case and the program exits with 1.
#include "bench/benchScratch.h"
#include "bench/heapCounter.h"

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// One side of a timed case: prepare runs before each round and is not timed (empty: none);
// run is timed.
struct timedSide {
    std::function<void()> prepare;
    std::function<void()> run;
};

// Handed to the sides of a memory case: measure() records the heap bytes the process holds
// now beyond what it held when the side began (the last call counts).
class memoryProbe {
public:
    explicit memoryProbe(long long baseline) : baseline_(baseline) {}
    void measure();
    long long bytes() const { return bytes_; }

private:
    long long baseline_;
    long long bytes_ = 0;
};

// One row of the result table.
struct result {
    std::string caseName;
    std::string unit; // "ms", "bytes" or a count's unit
    double project = 0;
    double floor = 0;
    double ratio = 0; // timed cases: the median of the rounds' ratios; otherwise project / floor
    bool mismatched = false;
};

class benchRun {
public:
    benchRun(int rounds, std::string only) : rounds_(rounds), only_(std::move(only)) {}

    // Times both sides, interleaved, and records the medians in milliseconds.
    void compareTime(const std::string& caseName, const timedSide& project, const timedSide& floor);
    // Runs each side once per round and records the median bytes it measured.
    void compareMemory(const std::string& caseName, const std::function<void(memoryProbe&)>& project,
                       const std::function<void(memoryProbe&)>& floor);
    // Records counted numbers (allocations per query ...); a floor of 0 prints no ratio.
    void reportCount(const std::string& caseName, double project, double floor, const std::string& unit = "count");
    // Marks the case (of this name, recorded or still to come) as not producing the floor's result.
    void mismatch(const std::string& caseName, const std::string& why);

    // Whether a case of this name runs (the --only filter); the compare calls check it too.
    bool selected(const std::string& caseName) const;
    void setGroup(const std::string& group) { group_ = group; }

    const std::vector<result>& results() const { return results_; }
    bool anyMismatch() const;
    void printTable() const;
    int rounds() const { return rounds_; }

private:
    result& row(const std::string& caseName);

    int rounds_;
    std::string only_;
    std::string group_;
    std::vector<result> results_;
    std::vector<std::string> mismatched_;
};

// A named group of cases, registered at static construction by its source file.
typedef void (*groupFunction)(benchRun& run);
struct groupRegistration {
    groupRegistration(const char* name, groupFunction run);
};

struct group {
    std::string name;
    groupFunction run;
};
// Every registered group, in the order of their names.
std::vector<group> registeredGroups();

// Median of the values (0 for none).
double median(std::vector<double> values);

} // namespace bench
