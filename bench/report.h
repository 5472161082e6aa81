#pragma once

#include "figures.h"
#include "machine.h"

#include <QString>
#include <QVector>

namespace bench {

// The results as a Markdown section: the machine, then one table row per figure.
QString resultsMarkdown(const Machine& machine, const QVector<Figure>& figures, bool quick);

// Replaces the part of the document between the two marker lines below with the block
// (appending markers and block when the document has none). False when it cannot write.
bool writeIntoDocument(const QString& path, const QString& block);

extern const char* const resultsBegin;
extern const char* const resultsEnd;

} // namespace bench
