/*
 * Runs the tool queries a source's bookmarks need, each streamed or bounded within the given
 * limits. The outline query always runs first. A page-list query follows only when bookmarks still
 * name page objects the outline did not resolve. A page-count query comes last, and only when
 * asked for and still unknown. Every step writes into one OutlineAnswer, and the first failure
 * returns it with failure and limitHit set and readable still false. checkFileReadingOutline uses
 * the outline query with pages as a file check, falling back to checkFile when that gives no
 * pages.
 */
#include "pdf/outline_queries.h"

#include "pdf/tool_commands.h"

namespace {

// Reads the page list for the wanted page objects into answer; false when it fails.
bool readPageList(const PdfTool& tool, const QString& path, const QueryLimits& limits,
                  OutlineAnswer* answer)
{
    // The reader is built from the page objects the bookmarks still leave unresolved, before the
    // run starts.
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

// The outline query into answer's outline; false with why when it fails.
bool readOutline(const PdfTool& tool, const QString& path, const QueryLimits& limits,
                 bool withPages, OutlineAnswer* answer)
{
    outline::SourceOutlineReader reader;
    const CapturedOutput run = tool.streamedQuery(
        outlineQueryCommand(tool.toolPath(), tool.passwords(), path, withPages), limits,
        [&reader](const QByteArray& piece) { return reader.feed(piece); }, QString());
    // finish is called only after a successful run, because of the short-circuit.
    if (run.succeeded && reader.finish(&answer->outline))
        return true;
    // The reader's own error, when it has one, is chosen over the run's.
    answer->failure = reader.error().isEmpty() ? run.error : reader.error();
    answer->limitHit = run.limitHit;
    return false;
}

} // namespace

OutlineAnswer readSourceOutline(const PdfTool& tool, const QString& path, const QueryLimits& limits,
                                bool wantPageCount, int knownPageCount)
{
    OutlineAnswer answer;
    // Example: a known count of 0 to 32 asks for pages in the outline query; -1 (unknown) or 33
    // does not.
    const bool withPages = knownPageCount >= 0 && knownPageCount <= smallFilePages;
    if (!readOutline(tool, path, limits, withPages, &answer))
        return answer;
    if (answer.outline.hasPages) {
        answer.pageCount = answer.outline.pageObjects.size();
        QHash<QString, int> positions;
        // Walking from last to first lets the first occurrence of a repeated page object win,
        // since insert replaces. Example: objects a, b, a map a to page 1.
        for (int index = answer.pageCount - 1; index >= 0; --index)
            positions.insert(answer.outline.pageObjects.at(index), index + 1);
        outline::resolvePages(&answer.outline.bookmarks, positions, answer.pageCount);
    } else if (!outline::unresolvedPageObjects(answer.outline.bookmarks).isEmpty() &&
               !readPageList(tool, path, limits, &answer)) {
        return answer;
    }
    // pageCount is still -1 here when neither the outline nor the page list supplied one.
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
    // Gives -1 both when the run failed and when its text is not a page count.
    return count.succeeded && PdfTool::isPageCount(text) ? text.toInt() : -1;
}
