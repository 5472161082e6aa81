#pragma once

#include <functional>
#include <vector>

namespace bench {

double median(std::vector<double> values);

// CPU time used so far by this process (all its threads) and by the children it has
// waited for (with their own waited-for children), user and system, in milliseconds.
double cpuMsSoFar();

// One measurement of one side: the figure's value (milliseconds or kilobytes) and, for
// times, the CPU time spent for it (negative when not measured). On a machine that
// others use too, CPU time is steadier than wall time.
struct Sample
{
    double value = 0;
    double cpuMs = -1;
    // The part of cpuMs spent in the measuring process itself, without its children: for
    // Quirevane's side, the program's own cost apart from the tool's (negative when not
    // measured).
    double ownCpuMs = -1;
};

// The samples of one figure: the program's side and the baseline's side, one sample of
// each per round.
struct Comparison
{
    std::vector<Sample> program;
    std::vector<Sample> baseline;

    double programMedian() const;
    double baselineMedian() const;
    // The figure: median of the program's side over median of the baseline's side.
    double ratio() const { return programMedian() / baselineMedian(); }
    // Median of the per-round ratios; close to ratio() when the machine was steady.
    double pairedRatio() const;
    bool hasCpu() const;
    // Median CPU time of the program's side over that of the baseline's side.
    double cpuRatio() const;
    bool hasOwnCpu() const;
    // Medians of the program's side: its own CPU time, and its whole CPU time.
    double programOwnCpuMedian() const;
    double programCpuMedian() const;
};

enum class WarmUp { Yes, No };

// Runs `rounds` recorded rounds of both sides, after one unrecorded warm-up round (which
// fills the caches) unless the samples are long enough not to need it. The order
// alternates (program first, then baseline first, ...), so that a busy period of the
// machine falls on both sides alike.
void interleave(int rounds, const std::function<Sample()>& program,
                const std::function<Sample()>& baseline, Comparison* comparison,
                WarmUp warmUp = WarmUp::Yes);

// CPU time used so far by this process alone (all its threads), in milliseconds.
double ownCpuMsSoFar();

// Measures the wall and CPU time of body, run in this process.
Sample timed(const std::function<void()>& body);

} // namespace bench
