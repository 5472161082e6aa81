/*
 * Turns the machine's physical memory and core count into one address-space budget for query runs;
 * machine() measures it once per process.
 */
#include "pdf/query_budget.h"

#include <QThread>

#include <algorithm>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

QueryBudget::QueryBudget(qint64 physicalMemoryBytes, int processorCores)
{
    const int cores = std::max(1, processorCores);
    m_totalBytes = std::max<qint64>(0, physicalMemoryBytes / 2);
    if (m_totalBytes == 0) {
        // Nothing known: every query gets the least share, and the cores decide.
        m_parallelQueries = cores;
        m_perQueryBytes = leastPerQuery;
        return;
    }
    const qint64 fullShares = m_totalBytes / leastPerQuery;
    // Example: 8 GiB and 8 cores give 4 GiB in total, hence 4 full shares, so 4 parallel queries
    // of 1 GiB each; 1 GiB of memory gives 0 full shares, which is clamped to 1 query that still
    // gets the least share.
    m_parallelQueries = int(std::clamp<qint64>(fullShares, 1, cores));
    m_perQueryBytes = std::max(leastPerQuery, m_totalBytes / m_parallelQueries);
}

const QueryBudget& QueryBudget::machine()
{
    static const QueryBudget budget(physicalMemoryBytes(), QThread::idealThreadCount());
    return budget;
}

qint64 physicalMemoryBytes()
{
#if defined(Q_OS_UNIX) && defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        return qint64(pages) * qint64(pageSize);
#endif
    return 0;
}
