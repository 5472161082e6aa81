#include "pdf/file_check.h"

#include <limits>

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
    if (!PdfTool::isPageCount(check.pageCountText))
        check.errorLine = query.errorLine;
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
    return check;
}

FileCheck checkFile(const PdfTool& tool, const QString& path)
{
    return FileCheck::fromQuery(tool.pageCountQuery(path));
}
