#include "bench/benchHarness.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace bench {
namespace {

std::map<std::string, groupFunction>& groupTable()
{
    static std::map<std::string, groupFunction> groups;
    return groups;
}

double nowMilliseconds()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

double timeOnce(const timedSide& side)
{
    if (side.prepare)
        side.prepare();
    double start = nowMilliseconds();
    side.run();
    return nowMilliseconds() - start;
}

long long measureOnce(const std::function<void(memoryProbe&)>& side)
{
    memoryProbe probe(liveHeapBytes());
    side(probe);
    return probe.bytes();
}

std::string formatNumber(double value, const std::string& unit)
{
    char text[64];
    if (unit == "ms")
        std::snprintf(text, sizeof text, value < 10 ? "%.3f ms" : "%.1f ms", value);
    else if (unit == "bytes")
        std::snprintf(text, sizeof text, "%.0f bytes", value);
    else
        std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace

void memoryProbe::measure()
{
    bytes_ = liveHeapBytes() - baseline_;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

bool benchRun::selected(const std::string& caseName) const
{
    return only_.empty() || caseName.find(only_) != std::string::npos || group_.find(only_) != std::string::npos;
}

result& benchRun::row(const std::string& caseName)
{
    results_.push_back(result());
    result& added = results_.back();
    added.caseName = caseName;
    added.mismatched = std::find(mismatched_.begin(), mismatched_.end(), caseName) != mismatched_.end();
    return added;
}

void benchRun::compareTime(const std::string& caseName, const timedSide& project, const timedSide& floor)
{
    if (!selected(caseName))
        return;
    std::fprintf(stderr, "  %s ...\n", caseName.c_str());
    // One round of each side first, not counted: caches, heaps and the registry warm up.
    timeOnce(project);
    timeOnce(floor);
    std::vector<double> projectTimes;
    std::vector<double> floorTimes;
    std::vector<double> ratios;
    for (int round = 0; round < rounds_; ++round) {
        double projectTime = 0;
        double floorTime = 0;
        if (round % 2 == 0) {
            projectTime = timeOnce(project);
            floorTime = timeOnce(floor);
        } else {
            floorTime = timeOnce(floor);
            projectTime = timeOnce(project);
        }
        projectTimes.push_back(projectTime);
        floorTimes.push_back(floorTime);
        if (floorTime > 0)
            ratios.push_back(projectTime / floorTime);
    }
    result& added = row(caseName);
    added.unit = "ms";
    added.project = median(projectTimes);
    added.floor = median(floorTimes);
    added.ratio = median(ratios);
}

void benchRun::compareMemory(const std::string& caseName, const std::function<void(memoryProbe&)>& project,
                             const std::function<void(memoryProbe&)>& floor)
{
    if (!selected(caseName))
        return;
    std::fprintf(stderr, "  %s ...\n", caseName.c_str());
    measureOnce(project);
    measureOnce(floor);
    std::vector<double> projectBytes;
    std::vector<double> floorBytes;
    for (int round = 0; round < rounds_; ++round) {
        projectBytes.push_back(static_cast<double>(measureOnce(project)));
        floorBytes.push_back(static_cast<double>(measureOnce(floor)));
    }
    result& added = row(caseName);
    added.unit = "bytes";
    added.project = median(projectBytes);
    added.floor = median(floorBytes);
}

void benchRun::reportCount(const std::string& caseName, double project, double floor, const std::string& unit)
{
    if (!selected(caseName))
        return;
    result& added = row(caseName);
    added.unit = unit;
    added.project = project;
    added.floor = floor;
}

void benchRun::mismatch(const std::string& caseName, const std::string& why)
{
    std::fprintf(stderr, "MISMATCH in %s: %s\n", caseName.c_str(), why.c_str());
    mismatched_.push_back(caseName);
    for (result& existing : results_)
        if (existing.caseName == caseName)
            existing.mismatched = true;
}

bool benchRun::anyMismatch() const
{
    return !mismatched_.empty();
}

void benchRun::printTable() const
{
    std::printf("| case | project | floor | ratio |\n");
    std::printf("|---|---:|---:|---:|\n");
    for (const result& each : results_) {
        char ratio[32] = "–";
        if (each.ratio > 0)
            std::snprintf(ratio, sizeof ratio, "%.2f", each.ratio);
        else if (each.floor > 0)
            std::snprintf(ratio, sizeof ratio, "%.2f", each.project / each.floor);
        std::printf("| %s%s | %s | %s | %s |\n", each.caseName.c_str(), each.mismatched ? " (MISMATCH)" : "",
                    formatNumber(each.project, each.unit).c_str(), formatNumber(each.floor, each.unit).c_str(), ratio);
    }
}

groupRegistration::groupRegistration(const char* name, groupFunction run)
{
    groupTable()[name] = run;
}

std::vector<group> registeredGroups()
{
    std::vector<group> groups;
    for (const auto& each : groupTable())
        groups.push_back(group{each.first, each.second});
    return groups;
}

} // namespace bench
