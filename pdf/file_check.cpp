#include "pdf/file_check.h"

#include <QCoreApplication>

#include <limits>

namespace {

// Why a file whose query hit a bound is shown as damaged; empty when none was hit.
QString reasonOfLimit(QueryLimitHit limit)
{
    switch (limit) {
    case QueryLimitHit::Memory:
        return QCoreApplication::translate("FileCheck", "too large to read");
    case QueryLimitHit::Time:
        return QCoreApplication::translate("FileCheck", "took too long to read");
    case QueryLimitHit::None:
        break;
    }
    return QString();
}

} // namespace

int FileCheck::pageCount() const
{
    if (!isReadable())
        return 0;
    bool fitsInt = false;
    const int count = pageCountText.toInt(&fitsInt);
    return fitsInt ? count : std::numeric_limits<int>::max();
}

FileCheck FileCheck::fromQuery(const QueryResult& query)
{
    FileCheck check;
    if (!query.started) {
        check.state = State::ToolNotStarted;
        check.startError = query.startError;
        return check;
    }
    check.pageCountText = PdfTool::pageCountText(query.text);
    switch (PdfTool::accessOf(query.text)) {
    case FileAccess::Readable:
        check.state = State::Readable;
        break;
    case FileAccess::Locked:
        check.state = State::Locked;
        break;
    case FileAccess::Protected:
        check.state = State::Protected;
        break;
    }
    // A file the tool gave up on is damaged, whatever the tool said before it stopped.
    if (!check.isReadable() && query.limitHit != QueryLimitHit::None) {
        check.state = State::Protected;
        check.damagedReason = reasonOfLimit(query.limitHit);
    }
    return check;
}

FileCheck checkFile(const PdfTool& tool, const QString& path)
{
    return FileCheck::fromQuery(tool.pageCountQuery(path));
}
