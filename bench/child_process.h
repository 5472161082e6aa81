#pragma once

#include <string>
#include <vector>

// The bare way to run a program: posix_spawn, an optional pipe for its standard output,
// wait4. The benchmarks use it as the baseline the program's own runs are compared with,
// and to start the benchmark's helper programs with a clean measure of their peak memory.
namespace bench {

struct ChildOptions
{
    // Reads the child's standard output to its end into ChildRun::output.
    bool captureOutput = false;
    // Standard error goes to /dev/null instead of the benchmark's own.
    bool silenceErrors = true;
    // "NAME=value" entries added to (or replacing those of) the benchmark's environment.
    std::vector<std::string> environment;
};

struct ChildRun
{
    bool started = false;
    // Exit status, or -1 when the child did not end through exit().
    int exitCode = -1;
    // From the spawn to the child's end, in milliseconds.
    double wallMs = 0;
    // User and system CPU time of the child and of the children it waited for.
    double cpuMs = 0;
    // The child's peak resident set size in kilobytes, as the kernel counted it.
    long peakRssKb = 0;
    std::string output;
};

// argv[0] is the program's full path.
ChildRun runChild(const std::vector<std::string>& argv, const ChildOptions& options = {});

} // namespace bench
