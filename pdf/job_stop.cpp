#include "pdf/job_stop.h"

#include <QtGlobal>

#if defined(Q_OS_UNIX)
#define QUIREVANE_STOP_PIPE 1
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

JobStop::JobStop(const JobStop* wider) : m_wider(wider)
{
#if defined(QUIREVANE_STOP_PIPE)
    if (::pipe(m_pipe) != 0) {
        m_pipe[0] = m_pipe[1] = -1;
        return;
    }
    // No child may inherit the ends, and setting the switch never blocks.
    for (int fd : m_pipe)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_pipe[1], F_SETFL, ::fcntl(m_pipe[1], F_GETFL) | O_NONBLOCK);
#endif
}

JobStop::~JobStop()
{
#if defined(QUIREVANE_STOP_PIPE)
    for (int fd : m_pipe)
        if (fd >= 0)
            ::close(fd);
#endif
}

void JobStop::stop()
{
    if (m_stopped.exchange(true))
        return;
#if defined(QUIREVANE_STOP_PIPE)
    // The byte is never read: the read end stays readable for every wait that follows.
    if (m_pipe[1] >= 0) {
        const char mark = 's';
        while (::write(m_pipe[1], &mark, 1) < 0 && errno == EINTR) {
        }
    }
#endif
}

bool JobStop::isStopped() const
{
    return m_stopped.load() || (m_wider && m_wider->isStopped());
}

std::vector<int> JobStop::wakeDescriptors() const
{
    std::vector<int> descriptors = m_wider ? m_wider->wakeDescriptors() : std::vector<int>();
    if (m_pipe[0] >= 0)
        descriptors.push_back(m_pipe[0]);
    return descriptors;
}
