#pragma once

#include <QtGlobal>

// How much memory the tool's queries may take. A query (a page count, a password try, a
// document's outline) normally needs little, but a damaged or hostile file can make the
// tool grow without end: an object stream that inflates to gigabytes, an outline that
// loops. Every query therefore runs under an address-space limit, taken from one budget
// for all queries at once: half the machine's physical memory, shared equally among the
// queries that may run in parallel. A share never falls below leastPerQuery, which real
// documents (manuals of thousands of pages) stay well within; where memory is small,
// fewer queries run at once instead. Job runs (merges, splits) stay outside the budget:
// a large merge legitimately needs gigabytes.
class QueryBudget
{
public:
    static constexpr qint64 leastPerQuery = qint64(1) << 30;

    // physicalMemoryBytes 0: unknown; processorCores: how many queries would run at once
    // if memory allowed it.
    QueryBudget(qint64 physicalMemoryBytes, int processorCores);

    // The budget of this machine: its physical memory and processor cores.
    static const QueryBudget& machine();

    // All queries at once: half the physical memory (0 when it is unknown).
    qint64 totalBytes() const { return m_totalBytes; }
    // How many queries may run at once: one per core, fewer where the budget does not give
    // each its least share; at least one.
    int parallelQueries() const { return m_parallelQueries; }
    // Each query's address-space limit: the budget shared among the parallel queries.
    qint64 perQueryBytes() const { return m_perQueryBytes; }

private:
    qint64 m_totalBytes = 0;
    int m_parallelQueries = 1;
    qint64 m_perQueryBytes = leastPerQuery;
};

// The machine's physical memory in bytes, or 0 where the system does not tell.
qint64 physicalMemoryBytes();
