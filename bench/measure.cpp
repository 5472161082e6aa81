/*
 * Time and CPU measurement and the statistics over them. CPU counters come from getrusage, for
 * this process alone or with its reaped children. timed wraps a body with steady-clock and CPU
 * readings into one Sample. interleave fills a Comparison round by round in alternating order. The
 * Comparison methods reduce the samples to medians and ratios, leaving out CPU values that are
 * negative because they were not measured.
 */
#include "measure.h"

#include <algorithm>
#include <chrono>
#include <sys/resource.h>

namespace bench {

namespace {

double milliseconds(const timeval& time)
{
    // Seconds times 1000 plus microseconds over 1000; e.g. 2 s and 500000 µs give 2500 ms.
    return double(time.tv_sec) * 1e3 + double(time.tv_usec) / 1e3;
}

double cpuMsOf(int who)
{
    struct rusage usage = {};
    getrusage(who, &usage);
    // User plus system time.
    return milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
}

std::vector<double> valuesOf(const std::vector<Sample>& samples)
{
    std::vector<double> values;
    for (const Sample& sample : samples)
        values.push_back(sample.value);
    return values;
}

std::vector<double> cpuOf(const std::vector<Sample>& samples)
{
    std::vector<double> values;
    for (const Sample& sample : samples)
        if (sample.cpuMs >= 0)
            values.push_back(sample.cpuMs);
    return values;
}

std::vector<double> ownCpuOf(const std::vector<Sample>& samples)
{
    std::vector<double> values;
    for (const Sample& sample : samples)
        if (sample.ownCpuMs >= 0)
            values.push_back(sample.ownCpuMs);
    return values;
}

} // namespace

double median(std::vector<double> values)
{
    // Empty input gives 0.
    if (values.empty())
        return 0;
    // values is taken by copy, so sorting leaves the caller's vector untouched.
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    // {3,1,2} sorts to 1,2,3 with middle 1, giving 2; {4,1,3,2} sorts to 1,2,3,4 with middle 2,
    // giving (2+3)/2 = 2.5.
    if (values.size() % 2 == 1)
        return values[middle];
    return (values[middle - 1] + values[middle]) / 2;
}

double cpuMsSoFar()
{
    // RUSAGE_CHILDREN counts only children that have ended and been waited for, so a child's CPU
    // time shows up only after it has been reaped.
    return cpuMsOf(RUSAGE_SELF) + cpuMsOf(RUSAGE_CHILDREN);
}

double ownCpuMsSoFar()
{
    return cpuMsOf(RUSAGE_SELF);
}

double Comparison::programMedian() const
{
    return median(valuesOf(program));
}

double Comparison::baselineMedian() const
{
    return median(valuesOf(baseline));
}

double Comparison::pairedRatio() const
{
    std::vector<double> ratios;
    // Pairs rounds by index and stops at the shorter side; program 110,120 against baseline
    // 100,100 gives ratios 1.1 and 1.2, median 1.15.
    for (size_t i = 0; i < program.size() && i < baseline.size(); ++i)
        ratios.push_back(program[i].value / baseline[i].value);
    return median(ratios);
}

bool Comparison::hasCpu() const
{
    // Both sides need a measured sample, since cpuRatio divides by the baseline's median, which is
    // 0 for none.
    return !cpuOf(program).empty() && !cpuOf(baseline).empty();
}

double Comparison::cpuRatio() const
{
    return median(cpuOf(program)) / median(cpuOf(baseline));
}

bool Comparison::hasOwnCpu() const
{
    return !ownCpuOf(program).empty();
}

double Comparison::programOwnCpuMedian() const
{
    return median(ownCpuOf(program));
}

double Comparison::programCpuMedian() const
{
    return median(cpuOf(program));
}

void interleave(int rounds, const std::function<Sample()>& program,
                const std::function<Sample()>& baseline, Comparison* comparison, WarmUp warmUp)
{
    if (warmUp == WarmUp::Yes) {
        // The warm-up results are thrown away.
        program();
        baseline();
    }
    for (int round = 0; round < rounds; ++round) {
        // Even rounds run the program first, odd rounds the baseline first.
        if (round % 2 == 0) {
            comparison->program.push_back(program());
            comparison->baseline.push_back(baseline());
        } else {
            comparison->baseline.push_back(baseline());
            comparison->program.push_back(program());
        }
    }
}

Sample timed(const std::function<void()>& body)
{
    const double cpuBefore = cpuMsSoFar();
    const double ownCpuBefore = ownCpuMsSoFar();
    const auto start = std::chrono::steady_clock::now();
    body();
    const auto end = std::chrono::steady_clock::now();
    // The value is wall time; both CPU figures are differences of the counters read before and
    // after body.
    return {std::chrono::duration<double, std::milli>(end - start).count(),
            cpuMsSoFar() - cpuBefore, ownCpuMsSoFar() - ownCpuBefore};
}

} // namespace bench
