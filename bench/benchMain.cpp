// vx_bench: the storage engine and the other measured operations against the raw Win32
// floor, in one run; prints one Markdown table. See benchHarness.h for the options and for
// how to add a group of cases.
#include "bench/benchHarness.h"
#include "tests/support/runnerSignal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    vxtest::runnerSignal signal;
    int rounds = 7;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else {
            std::fprintf(stderr, "usage: vx_bench [--rounds N] [--only TEXT]\n");
            return signal.finished(2);
        }
    }
    if (rounds < 1)
        rounds = 1;
    bench::installAllocationHook();
    bench::benchRun run(rounds, only);
    for (const bench::group& each : bench::registeredGroups()) {
        std::fprintf(stderr, "%s\n", each.name.c_str());
        run.setGroup(each.name);
        each.run(run);
    }
    std::printf("%d rounds, median of each side\n\n", rounds);
    run.printTable();
    return signal.finished(run.anyMismatch() ? 1 : 0);
}
