#pragma once

#include "pdf/outline.h"
#include "pdf/output_files.h"
#include "pdf/query_budget.h"

#include <QString>
#include <QStringList>
#include <QVector>

class JobReporter;
class PdfTool;
struct SplitOutline;

// The split at bookmarks: one file per bookmark of a chosen level (a chapter), named after
// it and keeping its own bookmarks. Planning is free of tool runs; the job runs the tool
// and reports like the other split modes.

// One file of the split: a run of the source's pages and the bookmarks that go with it.
struct BookmarkPart
{
    // The title of the bookmark that starts the part; empty for the pages before the
    // first bookmark (the front matter).
    QString title;
    int firstPage = 0;
    int lastPage = 0;
    // The part's own bookmarks, pointed at its own pages (from 1).
    QVector<outline::PlannedEntry> bookmarks;

    bool isFrontMatter() const { return title.isNull(); }
    int pageCount() const { return lastPage - firstPage + 1; }
    // The page-range text the tool is given: "5-9", or "5" for one page.
    QString range() const;
};

struct BookmarkSplitPlan
{
    // In page order; empty when the level has no bookmark that leads to a page.
    QVector<BookmarkPart> parts;
    // Titles of the bookmarks down to the level that lead to no page (a web link, a name
    // that leads nowhere), in outline order: they start no part.
    QStringList skipped;
};

// The parts of a split at level (1: the top-level entries, 2: their children, ...). Every
// bookmark of that level or higher with a page starts a part that runs to the page before
// the next such bookmark (the last to the end); bookmarks at the same page make one part,
// titled after the deepest of them (the first of those in outline order). So a chapter's pages
// before its first section, or a chapter without sections, are a part of their own rather than
// lost. Pages before the first such bookmark are the front matter. A part keeps the bookmarks that
// start it with everything under them that points into its pages; one that points elsewhere is left
// out and its kept children take its place.
BookmarkSplitPlan planBookmarkSplit(const QVector<outline::Bookmark>& bookmarks, int pageCount,
                                    int level);

// The title a part shows: its bookmark's, or "Front matter".
QString partTitle(const BookmarkPart& part);

// A split at bookmarks, fixed when it starts and handed to the worker as a copy.
struct BookmarkSplitJob
{
    QString sourcePath;
    QVector<BookmarkPart> parts;
    // One per part, in the same order: the output folder and partFileNames' name.
    QStringList outputPaths;
    QStringList skipped;
    // Nothing at an output path is replaced unless the user said so.
    ExistingOutputs existing = ExistingOutputs::KeepBoth;
    // Parts written at once; 0 for as many as the query budget lets run at once.
    int parallelParts = 0;
};

// How many parts are written at once for a job that asks for `asked` (0: not said): as many
// as the machine's query budget lets queries run at once (one per core, fewer where memory
// is small), so that the parts, each a run on a piece of the source, do not together take
// more of the machine than the queries may.
int partsWrittenAtOnce(int asked, const QueryBudget& budget = QueryBudget::machine());

// The job for a source whose outline was read, split at level into outputFolder. Its parts
// are empty when the level has no bookmark that leads to a page.
BookmarkSplitJob bookmarkSplitJob(const SplitOutline& outline, int level, const QString& sourcePath,
                                  const QString& outputFolder);

// A run of neighbouring parts, by their positions in the job, whose pages the tool reads from
// the source once for all of them.
struct BookmarkPartGroup
{
    int firstPart = 0;
    int lastPart = 0;

    int partCount() const { return lastPart - firstPart + 1; }
};

// Each read of a long source costs the tool far more than the pages it takes, and a part
// written from a group's pages costs it in proportion to the group's pages: about the square
// root of the part count of groups, of about even pages, balances the two. A group never
// holds more than maxGroupPages pages unless it is one part. Every part is in one group, in
// order.
constexpr int maxGroupPages = 400;
QVector<BookmarkPartGroup> groupBookmarkParts(const QVector<BookmarkPart>& parts);

// The worker body. Each part is written in a private folder inside the output folder and
// moved to its output name once complete. The pages of each group of parts are taken from
// the source once, by the plain run a user would make (qpdf --empty --pages <source> a-b --),
// into a file of the private folder, whose trailer, catalog and page tree three short reads
// give (pdf/written_file.h); then each part of several is written from that file in one run
// that adds its outline and keeps only its pages, and a part alone in its group is that file
// with its outline added. No object passes through the tool's JSON form: only the outline's
// new objects and the catalog, every string as its exact bytes. A part without bookmarks alone
// in its group is written in one run from the source. When the bookmarks cannot be added the
// part is still written without them: from the source, or for a part alone in its group, its
// group's file as it stands. At most partsWrittenAtOnce(parallelParts) runs are made at once.
// Reports like
// threadSplit: first signalBtnIsEnable(false), splitThread as parts are done, then
// splitOutcome (the files written in part order, those not written with their reasons,
// and in bookmarkNote the bookmarks that started no part or could not be kept), last
// splitThread(100).
void runBookmarkSplit(const BookmarkSplitJob& job, const PdfTool& tool, JobReporter& reporter);
