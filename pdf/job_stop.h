#pragma once

#include <atomic>
#include <vector>

// The stop switch of one job: set once, from any thread (the window's Cancel, or the
// window closing), it ends the job's running tool runs at once and lets none start
// afterwards. Runs learn of it without looking at a clock: on Unix the switch holds a
// pipe whose read end becomes readable, for good, when the switch is set, and the child
// runner waits on it beside the child's own pipes (ToolRunOptions::stops). Elsewhere the
// runner looks at the switch each time it collects output.
//
// A switch may be tied to a wider one (the job's): it then counts as set when either is.
class JobStop
{
public:
    explicit JobStop(const JobStop* wider = nullptr);
    ~JobStop();
    JobStop(const JobStop&) = delete;
    JobStop& operator=(const JobStop&) = delete;

    // Sets the switch; later calls change nothing.
    void stop();
    // This switch or a wider one it is tied to is set.
    bool isStopped() const;
    // The descriptors that become readable once isStopped() is true: this switch's and
    // its wider ones'. None where there is no such descriptor.
    std::vector<int> wakeDescriptors() const;

private:
    const JobStop* m_wider;
    std::atomic<bool> m_stopped{false};
    // Read and write end; -1 where there are none.
    int m_pipe[2] = {-1, -1};
};
