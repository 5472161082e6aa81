/*
 * Reads the trailer, catalog and page tree of a file a job's own run wrote, each with one bounded
 * tool query, into an outline::MergedFile. With sideBySide, objects 1 and 2 are asked for on
 * threads of their own while the trailer query runs; such a guess is used only when the trailer's
 * root or the catalog's page tree names that same object, and otherwise a fresh query runs. Each
 * step stops at the first failure, its reason left in failure.
 */
#include "pdf/written_file.h"

#include "pdf/file_passwords.h"
#include "pdf/outline.h"
#include "pdf/pdf_tool.h"
#include "pdf/tool_commands.h"

#include <optional>
#include <thread>

namespace {

// The tool's text of one object of the file ("12 0 R"); empty, with the reason, when the
// run fails.
QByteArray writtenObjectText(const PdfTool& tool, const QString& path, QString object,
                             const QueryLimits& limits, QString* failure)
{
    // The reference "12 0 R" loses its trailing " R" and becomes "12 0", then "12,0": the number
    // and generation in the form showObjectCommand is given.
    object.chop(2);
    object.replace(QLatin1Char(' '), QLatin1Char(','));
    const CapturedOutput run = tool.boundedQuery(
        showObjectCommand(tool.toolPath(), FilePasswords(), path, object), limits);
    if (!run.succeeded) {
        *failure = QStringLiteral("the merged file could not be read: ") + run.error;
        return {};
    }
    return run.output;
}

// The tool's text of an object of the file, asked on a thread of its own beside other
// runs; joined before it goes.
class WrittenObjectQuery
{
public:
    // The thread starts in the initializer list, so member order matters: object, text and failure
    // are declared before m_thread and exist before the lambda runs. path and limits are copied
    // into the lambda; tool is held by reference and must outlive the query.
    WrittenObjectQuery(const PdfTool& tool, const QString& path, const QString& object,
                       const QueryLimits& limits)
        : object(object), m_thread([this, &tool, path, limits] {
              text = writtenObjectText(tool, path, this->object, limits, &failure);
          })
    {
    }
    // Joining here means an early return from readWrittenFile still waits for a running guess
    // before its text and failure go away.
    ~WrittenObjectQuery() { join(); }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    const QString object;
    QByteArray text;
    QString failure;

private:
    std::thread m_thread;
};

} // namespace

bool readWrittenFile(const PdfTool& tool, const QString& path, const QueryLimits& limits,
                     bool sideBySide, outline::MergedFile* file, QString* failure)
{
    std::optional<WrittenObjectQuery> catalogGuess;
    std::optional<WrittenObjectQuery> treeGuess;
    if (sideBySide) {
        catalogGuess.emplace(tool, path, QStringLiteral("1 0 R"), limits);
        treeGuess.emplace(tool, path, QStringLiteral("2 0 R"), limits);
    }
    const CapturedOutput trailer = tool.boundedQuery(
        toolCommand(plainArguments(countAndTrailerArguments(tool.toolPath(), path))), limits);
    int pageCount = 0;
    if (!trailer.succeeded) {
        *failure = QStringLiteral("the merged file could not be read: ") + trailer.error;
        return false;
    }
    if (!outline::readMergedTrailer(trailer.output, file, &pageCount, failure))
        return false;
    // A guess serves only the object it asked for; when the trailer or catalog names another, the
    // guess's result is ignored and a query runs here. An empty text means failure, so the
    // thread's reason is copied out.
    const auto objectText = [&](std::optional<WrittenObjectQuery>& guess, const QString& object) {
        if (!guess || object != guess->object)
            return writtenObjectText(tool, path, object, limits, failure);
        guess->join();
        if (guess->text.isEmpty())
            *failure = guess->failure;
        return guess->text;
    };
    const QByteArray catalog = objectText(catalogGuess, file->rootObject);
    QString pageTree;
    if (catalog.isEmpty() || !outline::readMergedCatalog(catalog, file, &pageTree, failure))
        return false;
    const QByteArray tree = objectText(treeGuess, pageTree);
    return !tree.isEmpty() && outline::readMergedPageTree(tree, pageCount, file, failure);
}
