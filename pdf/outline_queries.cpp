#include "pdf/outline_queries.h"

#include "pdf/tool_commands.h"

namespace {

// Reads the page list for the wanted page objects into answer; false when it fails.
bool readPageList(const PdfTool& tool, const QString& path, const QueryLimits& limits,
                  OutlineAnswer* answer)
{
    outline::PageListReader pages(outline::unresolvedPageObjects(answer->outline.bookmarks));
    const CapturedOutput list = tool.streamedQuery(
        pageListCommand(tool.toolPath(), tool.passwords(), path), limits,
        [&pages](const QByteArray& piece) {
            pages.feed(piece);
            return true;
        },
        QString());
    if (!list.succeeded) {
        answer->failure = list.error;
        answer->limitHit = list.limitHit;
        return false;
    }
    answer->pageCount = pages.pageCount();
    outline::resolvePages(&answer->outline.bookmarks, pages.positions(), pages.pageCount());
    return true;
}

// One outline query into answer's outline; false with why when it fails. readerRefused
// tells a piece the reader refused from a run the tool failed.
bool readOutlineRun(const PdfTool& tool, const QString& path, const QueryLimits& limits,
                    bool withPages, bool withFormFields, OutlineAnswer* answer, bool* readerRefused)
{
    outline::SourceOutlineReader reader;
    const CapturedOutput run = tool.streamedQuery(
        outlineQueryCommand(tool.toolPath(), tool.passwords(), path, withPages, withFormFields),
        limits, [&reader](const QByteArray& piece) { return reader.feed(piece); }, QString());
    if (run.succeeded && reader.finish(&answer->outline))
        return true;
    *readerRefused = !reader.error().isEmpty();
    answer->failure = *readerRefused ? reader.error() : run.error;
    answer->limitHit = run.limitHit;
    return false;
}

} // namespace

OutlineAnswer readSourceOutline(const PdfTool& tool, const QString& path, const QueryLimits& limits,
                                bool wantPageCount, int knownPageCount)
{
    OutlineAnswer answer;
    const bool withPages = knownPageCount >= 0 && knownPageCount <= smallFilePages;
    bool readerRefused = false;
    if (!readOutlineRun(tool, path, limits, withPages, true, &answer, &readerRefused)) {
        // The tool fails on the form part of files whose pages hold a form button while the
        // catalog has no form, as typeset manuals can; their bookmarks read all the same.
        // Asked once more without the form part, the fields count as there: the merge then
        // takes the care that keeps form appearances.
        if (readerRefused || answer.limitHit != QueryLimitHit::None)
            return answer;
        OutlineAnswer withoutForms;
        if (!readOutlineRun(tool, path, limits, withPages, false, &withoutForms, &readerRefused))
            return answer;
        answer = withoutForms;
        answer.outline.hasFormFields = true;
    }
    if (answer.outline.hasPages) {
        answer.pageCount = answer.outline.pageObjects.size();
        QHash<QString, int> positions;
        for (int index = answer.pageCount - 1; index >= 0; --index)
            positions.insert(answer.outline.pageObjects.at(index), index + 1);
        outline::resolvePages(&answer.outline.bookmarks, positions, answer.pageCount);
    } else if (!outline::unresolvedPageObjects(answer.outline.bookmarks).isEmpty() &&
               !readPageList(tool, path, limits, &answer)) {
        return answer;
    }
    if (answer.pageCount < 0 && wantPageCount) {
        answer.pageCount = queryPageCount(tool, path, limits);
        if (answer.pageCount < 0) {
            answer.failure = QStringLiteral("the page count could not be read");
            return answer;
        }
    }
    answer.readable = true;
    return answer;
}

FileCheck checkFileReadingOutline(const PdfTool& tool, const QString& path)
{
    QueryLimits limits;
    limits.memoryLimitBytes = tool.queryMemoryLimitBytes();
    limits.timeLimitMs = tool.queryHangLimitMs();
    // A known count within the bound makes the outline query bring the pages.
    OutlineAnswer answer = readSourceOutline(tool, path, limits, false, smallFilePages);
    if (!answer.readable || !answer.outline.hasPages)
        return checkFile(tool, path);
    FileCheck check;
    check.state = FileCheck::State::Readable;
    check.pageCountText = QString::number(answer.pageCount);
    // The page objects served to resolve the bookmarks; nothing later reads them.
    answer.outline.pageObjects.clear();
    check.outline = std::make_shared<const OutlineAnswer>(std::move(answer));
    return check;
}

int queryPageCount(const PdfTool& tool, const QString& path, const QueryLimits& limits)
{
    const CapturedOutput count =
        tool.boundedQuery(pageCountCommand(tool.toolPath(), tool.passwords(), path), limits);
    const QString text = PdfTool::pageCountText(QString::fromUtf8(count.output));
    return count.succeeded && PdfTool::isPageCount(text) ? text.toInt() : -1;
}
