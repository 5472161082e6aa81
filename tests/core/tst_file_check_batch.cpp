// Checking files with one page-count query each: how an answer is classified; the check
// of a small file that reads its bookmarks too, which tells what the page-count query
// tells; and the batch that runs the queries on worker threads, a limited number at a time, and
// reports the answers in list order; its cancel, a tool that cannot be started, and its end while
// queries still run. A stand-in tool (fake_qpdf) answers with chosen delays.
#include "pdf/file_check.h"
#include "pdf/file_check_batch.h"
#include "pdf/outline_queries.h"
#include "pdf/query_budget.h"
#include "support/bad_files.h"
#include "support/fake_tool_control.h"
#include "support/fixture_pdf.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <limits>

#include <cerrno>
#include <memory>
#include <sys/wait.h>

namespace {

const int batchTimeoutMs = 60000;

// True when this process has no child left, running or unreaped.
bool noChildLeft()
{
    return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

} // namespace

class FileCheckBatchTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void answerIsClassified_data();
    void answerIsClassified();
    void queryBudgetIsHalfTheMemorySharedByTheParallelQueries_data();
    void queryBudgetIsHalfTheMemorySharedByTheParallelQueries();
    void fileBeyondTheQueryBoundsIsDamagedAndTheBatchGoesOn_data();
    void fileBeyondTheQueryBoundsIsDamagedAndTheBatchGoesOn();
    void checkReadingTheOutlineTellsWhatThePageCountQueryTells_data();
    void checkReadingTheOutlineTellsWhatThePageCountQueryTells();
    void checkReadingTheOutlineFallsBackToThePageCountQuery();
    void batchReadsTheOutlineOfTheChosenFilesOnly();
    void answersAreReportedInListOrder_data();
    void answersAreReportedInListOrder();
    void oneQueryPerFileAtMostTheLimitAtOnce();
    void cancelKillsTheRunningQueriesAndReportsTheEndedOnes();
    void toolThatCannotStartStopsTheBatch();
    void destroyingTheBatchKillsItsQueriesAndReportsNothing();
    void emptyListFinishesAtOnce();

private:
    QStringList makeFiles(int count);
    // Runs the batch until it has finished; returns the indices reported, in report order.
    QList<int> runToEnd(FileCheckBatch& batch, QList<FileCheck>* checks = nullptr);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeToolControl> m_fake;
};

void FileCheckBatchTest::init()
{
    qRegisterMetaType<FileCheck>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_fake = std::make_unique<FakeToolControl>(m_dir->path());
    m_fake->setStdout("10\n");
}

void FileCheckBatchTest::cleanup()
{
    m_fake.reset();
    m_dir.reset();
}

QStringList FileCheckBatchTest::makeFiles(int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        // The stand-in never opens them; only their names reach it.
        paths << m_dir->filePath(QStringLiteral("file %1.pdf").arg(i + 1));
    }
    return paths;
}

QList<int> FileCheckBatchTest::runToEnd(FileCheckBatch& batch, QList<FileCheck>* checks)
{
    QList<int> reported;
    connect(&batch, &FileCheckBatch::checked, this, [&](int index, const FileCheck& check) {
        reported << index;
        if (checks)
            checks->append(check);
    });
    QSignalSpy finished(&batch, &FileCheckBatch::finished);
    batch.start();
    if (finished.isEmpty() && !finished.wait(batchTimeoutMs))
        qWarning("the batch did not finish");
    return reported;
}

void FileCheckBatchTest::answerIsClassified_data()
{
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("pageCountText");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<int>("limitHit");
    QTest::addColumn<QString>("damagedReason");

    const int none = int(QueryLimitHit::None);
    const int memory = int(QueryLimitHit::Memory);
    const int time = int(QueryLimitHit::Time);
    const int readable = int(FileCheck::State::Readable);
    const int locked = int(FileCheck::State::Locked);
    const int protectedFile = int(FileCheck::State::Protected);
    const int notStarted = int(FileCheck::State::ToolNotStarted);
    QTest::newRow("page count") << true << "12\n" << readable << "12" << 12 << none << "";
    QTest::newRow("Windows line end") << true << "12\r\n" << readable << "12" << 12 << none << "";
    QTest::newRow("no pages") << true << "0\n" << readable << "0" << 0 << none << "";
    // Still a count: the file has pages, as many as an int can say.
    QTest::newRow("count too large for a number")
        << true << "99999999999\n"
        << readable << "99999999999" << std::numeric_limits<int>::max() << none << "";
    QTest::newRow("locked with a password")
        << true << "qpdf: locked.pdf: invalid password\n"
        << locked << "qpdf: locked.pdf: invalid password" << 0 << none << "";
    QTest::newRow("damaged") << true << "\nqpdf: broken.pdf: unable to find trailer\n"
                             << protectedFile << "" << 0 << none << "";
    QTest::newRow("nothing at all") << true << "" << protectedFile << "" << 0 << none << "";
    QTest::newRow("number and word") << true << "12 pages\n"
                                     << protectedFile << "12 pages" << 0 << none << "";
    QTest::newRow("tool not started") << false << "" << notStarted << "" << 0 << none << "";
    // A bound of the query stopped the tool: damaged, and why, whatever it said before.
    QTest::newRow("out of memory") << true << "\nqpdf: big.pdf: unable to find /Root dictionary\n"
                                   << protectedFile << "" << 0 << memory << "too large to read";
    QTest::newRow("out of time") << true << "" << protectedFile << "" << 0 << time
                                 << "took too long to read";
    QTest::newRow("out of time after a password question")
        << true << "qpdf: locked.pdf: invalid password\n"
        << protectedFile << "qpdf: locked.pdf: invalid password" << 0 << time
        << "took too long to read";
    // The count came before the tool was stopped: the file reads.
    QTest::newRow("count, then out of time") << true << "12\n"
                                             << readable << "12" << 12 << time << "";
}

void FileCheckBatchTest::answerIsClassified()
{
    QFETCH(bool, started);
    QFETCH(QString, answer);
    QFETCH(int, state);
    QFETCH(QString, pageCountText);
    QFETCH(int, pageCount);
    QFETCH(int, limitHit);
    QFETCH(QString, damagedReason);

    QueryResult query;
    query.started = started;
    query.text = answer;
    query.limitHit = QueryLimitHit(limitHit);
    if (!started)
        query.startError = QStringLiteral("No such file or directory");
    const FileCheck check = FileCheck::fromQuery(query);
    QCOMPARE(int(check.state), state);
    QCOMPARE(check.pageCountText, pageCountText);
    QCOMPARE(check.pageCount(), pageCount);
    QCOMPARE(check.isReadable(), state == int(FileCheck::State::Readable));
    QCOMPARE(check.isLocked(), state == int(FileCheck::State::Locked));
    // Protected or locked: not readable, listed red.
    QCOMPARE(check.isProtected(), started && state != int(FileCheck::State::Readable));
    QCOMPARE(check.toolStarted(), started);
    QCOMPARE(check.startError, query.startError);
    QCOMPARE(check.damagedReason, damagedReason);
}

void FileCheckBatchTest::queryBudgetIsHalfTheMemorySharedByTheParallelQueries_data()
{
    QTest::addColumn<qint64>("physicalMemory");
    QTest::addColumn<int>("cores");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("parallel");
    QTest::addColumn<qint64>("perQuery");

    const qint64 gib = qint64(1) << 30;
    QTest::newRow("16 GiB, 8 cores") << 16 * gib << 8 << 8 * gib << 8 << gib;
    QTest::newRow("64 GiB, 4 cores") << 64 * gib << 4 << 32 * gib << 4 << 8 * gib;
    QTest::newRow("24 GiB, 2 cores") << 24 * gib << 2 << 12 * gib << 2 << 6 * gib;
    // Fewer at once where memory is small, each still with its least share.
    QTest::newRow("4 GiB, 8 cores") << 4 * gib << 8 << 2 * gib << 2 << gib;
    QTest::newRow("3 GiB, 4 cores") << 3 * gib << 4 << 3 * gib / 2 << 1 << 3 * gib / 2;
    QTest::newRow("1 GiB, 4 cores") << gib << 4 << gib / 2 << 1 << gib;
    // Nothing known about the memory: the cores decide, each query gets the least share.
    QTest::newRow("unknown memory") << qint64(0) << 3 << qint64(0) << 3 << gib;
    QTest::newRow("no core count") << 16 * gib << 0 << 8 * gib << 1 << 8 * gib;
}

void FileCheckBatchTest::queryBudgetIsHalfTheMemorySharedByTheParallelQueries()
{
    QFETCH(qint64, physicalMemory);
    QFETCH(int, cores);
    QFETCH(qint64, total);
    QFETCH(int, parallel);
    QFETCH(qint64, perQuery);

    const QueryBudget budget(physicalMemory, cores);
    QCOMPARE(budget.totalBytes(), total);
    QCOMPARE(budget.parallelQueries(), parallel);
    QCOMPARE(budget.perQueryBytes(), perQuery);
}

void FileCheckBatchTest::fileBeyondTheQueryBoundsIsDamagedAndTheBatchGoesOn_data()
{
    QTest::addColumn<bool>("tooLarge");
    QTest::addColumn<QString>("reason");
    // The real tool on a small file whose objects inflate far beyond the query's memory.
    QTest::newRow("too large") << true << "too large to read";
    // The stand-in never answering for one file.
    QTest::newRow("too slow") << false << "took too long to read";
}

void FileCheckBatchTest::fileBeyondTheQueryBoundsIsDamagedAndTheBatchGoesOn()
{
    QFETCH(bool, tooLarge);
    QFETCH(QString, reason);
    QStringList files;
    PdfTool tool(tooLarge ? FixturePdf::realToolPath() : FakeToolControl::path());
    if (tooLarge) {
        for (int i = 0; i < 3; ++i)
            files << m_dir->filePath(QStringLiteral("file %1.pdf").arg(i + 1));
        QVERIFY(FixturePdf::writeMarkedPdf(files[0], 2, QStringLiteral("first")));
        QVERIFY(BadFiles::writeInflatingPdf(files[1], 160 * 1024 * 1024));
        QVERIFY(FixturePdf::writeMarkedPdf(files[2], 3, QStringLiteral("third")));
        tool.setQueryMemoryLimitBytes(qint64(96) * 1024 * 1024);
    } else {
        files = makeFiles(3);
        m_fake->setFileStdout(files[0], "2\n");
        // Silent until it is stopped.
        m_fake->setFileStdout(files[1], QByteArray());
        m_fake->setFileSleepMs(files[1], 3600 * 1000);
        m_fake->setFileStdout(files[2], "3\n");
        tool.setQueryHangLimitMs(300);
    }

    FileCheckBatch batch(tool, files, 2);
    QList<FileCheck> checks;
    QCOMPARE(runToEnd(batch, &checks), QList<int>({0, 1, 2}));
    QCOMPARE(checks[0].pageCount(), 2);
    QVERIFY(!checks[1].isReadable());
    QVERIFY(!checks[1].isLocked());
    QCOMPARE(checks[1].damagedReason, reason);
    QCOMPARE(checks[2].pageCount(), 3);
    QVERIFY(checks[0].damagedReason.isEmpty());
    QVERIFY(noChildLeft());
}

void FileCheckBatchTest::checkReadingTheOutlineTellsWhatThePageCountQueryTells_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("bookmarks");
    QTest::newRow("bookmarks") << "outlined" << 2;
    QTest::newRow("no bookmarks") << "plain" << 0;
    QTest::newRow("locked, its password known") << "unlocked" << 2;
    QTest::newRow("locked, no password") << "locked" << 0;
    QTest::newRow("not a PDF") << "text" << 0;
    QTest::newRow("gone") << "missing" << 0;
}

// Whichever of the two queries a check is, the file is readable, locked or damaged alike,
// with the same count and the same reason; only a readable file brings its outline.
void FileCheckBatchTest::checkReadingTheOutlineTellsWhatThePageCountQueryTells()
{
    QFETCH(QString, kind);
    QFETCH(int, bookmarks);
    PdfTool tool(FixturePdf::realToolPath());
    const QString path = m_dir->filePath(kind + QStringLiteral(".pdf"));
    const QString source = m_dir->filePath(QStringLiteral("source.pdf"));
    FixturePdf::Extras extras;
    extras.outline = {
        {QStringLiteral("One"), 2, FixturePdf::Bookmark::Target::GoToNamed, true, {}},
        {QStringLiteral("Two"), 3, FixturePdf::Bookmark::Target::DestArray, true, {}}};
    if (kind == QLatin1String("plain")) {
        QVERIFY(FixturePdf::writeMarkedPdf(path, 3, QStringLiteral("P")));
    } else if (kind == QLatin1String("text")) {
        QFile text(path);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a PDF\n");
    } else if (kind != QLatin1String("missing")) {
        QVERIFY(FixturePdf::writeMarkedPdf(kind == QLatin1String("outlined") ? path : source, 4,
                                           QStringLiteral("O"), extras));
    }
    if (kind == QLatin1String("unlocked") || kind == QLatin1String("locked"))
        QVERIFY(FixturePdf::writeUserPasswordCopy(source, path, QStringLiteral("pw")));
    if (kind == QLatin1String("unlocked"))
        tool.passwords().set(path, QStringLiteral("pw"));

    const FileCheck plain = checkFile(tool, path);
    const FileCheck check = checkFileReadingOutline(tool, path);
    QCOMPARE(int(check.state), int(plain.state));
    QCOMPARE(check.pageCountText, plain.pageCountText);
    QCOMPARE(check.errorLine, plain.errorLine);
    QCOMPARE(check.damagedReason, plain.damagedReason);
    QCOMPARE(bool(check.outline), plain.isReadable());
    if (check.outline) {
        QVERIFY(check.outline->readable);
        QCOMPARE(check.outline->pageCount, plain.pageCount());
        QCOMPARE(check.outline->outline.bookmarks.size(), bookmarks);
        // Every target is resolved already, the named one too: nothing is left to ask.
        for (const outline::Bookmark& bookmark : check.outline->outline.bookmarks)
            QCOMPARE(bookmark.page, bookmark.title == QLatin1String("One") ? 2 : 3);
    }
}

// An answer that is no outline (here the stand-in's page count) leaves the check to the
// page-count query: the file still reads, and the bookmark step asks on its own.
void FileCheckBatchTest::checkReadingTheOutlineFallsBackToThePageCountQuery()
{
    const QString path = makeFiles(1).first();
    const FileCheck check = checkFileReadingOutline(PdfTool(FakeToolControl::path()), path);
    QVERIFY(check.isReadable());
    QCOMPARE(check.pageCount(), 10);
    QVERIFY(!check.outline);
    const QList<QStringList> runs = m_fake->loggedRuns();
    QCOMPARE(runs.size(), 2);
    QVERIFY(runs[0].contains(QStringLiteral("--json-key=outlines")));
    QVERIFY(runs[0].contains(QStringLiteral("--json-key=pages")));
    QCOMPARE(runs[1].mid(1), (QStringList{QStringLiteral("--show-npages"), path}));
}

void FileCheckBatchTest::batchReadsTheOutlineOfTheChosenFilesOnly()
{
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        files << m_dir->filePath(QStringLiteral("file %1.pdf").arg(i + 1));
        QVERIFY(FixturePdf::writeMarkedPdf(files[i], i + 2, QStringLiteral("F")));
    }
    m_fake->passOnExcept(FixturePdf::realToolPath(), {QStringLiteral("--no-run-is-chosen")});
    FileCheckBatch batch(PdfTool(FakeToolControl::path()), files, 2);
    batch.setOutlineReadFor({true, false, true});
    QList<FileCheck> checks;
    QCOMPARE(runToEnd(batch, &checks), QList<int>({0, 1, 2}));
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(checks[i].pageCount(), i + 2);
        QCOMPARE(bool(checks[i].outline), i != 1);
    }
    // One run per file: the outline query for the chosen ones.
    QStringList queries;
    for (const QStringList& run : m_fake->loggedRuns())
        queries << (run.contains(QStringLiteral("--show-npages")) ? "count " : "outline ") +
                       run.last();
    queries.sort();
    QCOMPARE(queries,
             (QStringList{"count " + files[1], "outline " + files[0], "outline " + files[2]}));
}

void FileCheckBatchTest::answersAreReportedInListOrder_data()
{
    QTest::addColumn<int>("parallel");
    QTest::newRow("one at a time") << 1;
    QTest::newRow("two at a time") << 2;
    QTest::newRow("five at a time") << 5;
}

// The first file answers last and the others in random order; the reports still follow
// the list, each with its own file's answer.
void FileCheckBatchTest::answersAreReportedInListOrder()
{
    QFETCH(int, parallel);
    const QStringList files = makeFiles(10);
    m_fake->setRandomSleepMs(60);
    if (parallel > 1)
        m_fake->setFileSleepMs(files[0], 400);
    for (int i = 0; i < files.size(); ++i)
        m_fake->setFileStdout(files[i], QByteArray::number(i + 1) + '\n');
    const QString locked = files[6];
    m_fake->setFileStdout(locked, "qpdf: invalid password\n");

    FileCheckBatch batch(PdfTool(FakeToolControl::path()), files, parallel);
    QList<int> arrivedBeforeTheirTurn;
    connect(&batch, &FileCheckBatch::progressed, this, [&](int arrived, int) {
        if (batch.reportedCount() < arrived)
            arrivedBeforeTheirTurn << arrived;
    });
    QList<FileCheck> checks;
    const QList<int> reported = runToEnd(batch, &checks);

    QList<int> expected;
    for (int i = 0; i < files.size(); ++i)
        expected << i;
    QCOMPARE(reported, expected);
    for (int i = 0; i < files.size(); ++i) {
        if (files[i] == locked) {
            QVERIFY(checks[i].isProtected());
        } else {
            QVERIFY(checks[i].isReadable());
            QCOMPARE(checks[i].pageCount(), i + 1);
        }
    }
    // With more than one query at a time the slow first file held the others back.
    QCOMPARE(!arrivedBeforeTheirTurn.isEmpty(), parallel > 1);
    QVERIFY(batch.isFinished());
    QVERIFY(!batch.wasCancelled());
    QCOMPARE(batch.arrivedCount(), files.size());
    QVERIFY(noChildLeft());
}

void FileCheckBatchTest::oneQueryPerFileAtMostTheLimitAtOnce()
{
    const QStringList files = makeFiles(8);
    m_fake->setSleepMs(200);
    m_fake->watchRunsAtOnce();
    FileCheckBatch batch(PdfTool(FakeToolControl::path()), files, 3);
    QCOMPARE(runToEnd(batch).size(), files.size());

    QStringList queried;
    for (const QStringList& run : m_fake->loggedRuns()) {
        QCOMPARE(run.size(), 3);
        QCOMPARE(run[1], QStringLiteral("--show-npages"));
        queried << run[2];
    }
    queried.sort();
    QStringList sortedFiles = files;
    sortedFiles.sort();
    QCOMPARE(queried, sortedFiles);
    QVERIFY2(m_fake->mostRunsAtOnce() <= 3, qPrintable(QString::number(m_fake->mostRunsAtOnce())));
    // The queries did overlap: the limit is not one at a time.
    QVERIFY(m_fake->mostRunsAtOnce() >= 2);
}

void FileCheckBatchTest::cancelKillsTheRunningQueriesAndReportsTheEndedOnes()
{
    // The first two files answer at once; every later one would take far longer than the
    // test waits, so the batch can only finish if its cancel kills them.
    const QStringList files = makeFiles(12);
    for (int i = 2; i < files.size(); ++i)
        m_fake->setFileSleepMs(files[i], 10 * batchTimeoutMs);
    m_fake->watchRunsAtOnce();
    FileCheckBatch batch(PdfTool(FakeToolControl::path()), files, 3);
    // Cancelled once the two quick answers are in and a slow query is running.
    connect(&batch, &FileCheckBatch::progressed, &batch, [&](int arrived) {
        if (arrived == 2) {
            QVERIFY(QTest::qWaitFor([&] { return m_fake->runsMarked() > 2; }, batchTimeoutMs));
            batch.cancel();
        }
    });
    const QList<int> reported = runToEnd(batch);

    QVERIFY(batch.isFinished());
    QVERIFY(batch.wasCancelled());
    // The ended queries are reported in list order; the stopped ones and the rest are not.
    QCOMPARE(reported, (QList<int>{0, 1}));
    QCOMPARE(batch.reportedCount(), 2);
    // Every slow query was killed, none is left running or unreaped.
    const int runs = m_fake->loggedRuns().size();
    QVERIFY2(runs > 2 && runs <= 2 + 3, qPrintable(QString::number(runs)));
    QCOMPARE(m_fake->runsKilled(), m_fake->runsMarked() - 2);
    QCOMPARE(m_fake->runsStillGoing(), 0);
    QVERIFY(noChildLeft());
    // None starts afterwards.
    QCoreApplication::processEvents();
    QCOMPARE(m_fake->loggedRuns().size(), runs);
}

void FileCheckBatchTest::toolThatCannotStartStopsTheBatch()
{
    const QStringList files = makeFiles(20);
    FileCheckBatch batch(PdfTool(m_dir->filePath(QStringLiteral("missing/qpdf"))), files, 2);
    QList<FileCheck> checks;
    const QList<int> reported = runToEnd(batch, &checks);

    QVERIFY(!reported.isEmpty());
    // No more queries than were already under way when the first one failed.
    QVERIFY2(reported.size() <= 2, qPrintable(QString::number(reported.size())));
    for (const FileCheck& check : qAsConst(checks)) {
        QVERIFY(!check.toolStarted());
        QVERIFY(!check.startError.isEmpty());
    }
    QVERIFY(batch.isFinished());
    QVERIFY(!batch.wasCancelled());
}

void FileCheckBatchTest::destroyingTheBatchKillsItsQueriesAndReportsNothing()
{
    // Held far longer than the test waits: the destruction must kill them.
    const QStringList files = makeFiles(6);
    m_fake->holdRuns();
    m_fake->watchRunsAtOnce();
    int reports = 0;
    auto batch = std::make_unique<FileCheckBatch>(PdfTool(FakeToolControl::path()), files, 2);
    connect(batch.get(), &FileCheckBatch::checked, this, [&reports] { ++reports; });
    connect(batch.get(), &FileCheckBatch::finished, this, [&reports] { reports += 100; });
    batch->start();
    QTRY_COMPARE(m_fake->runsMarked(), 2);
    batch.reset();

    // The running queries were killed, and their children reaped.
    QCOMPARE(m_fake->runsKilled(), 2);
    QCOMPARE(m_fake->runsStillGoing(), 0);
    QVERIFY(noChildLeft());
    QCOMPARE(m_fake->loggedRuns().size(), 2);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(reports, 0);
}

void FileCheckBatchTest::emptyListFinishesAtOnce()
{
    FileCheckBatch batch(PdfTool(FakeToolControl::path()), {}, 2);
    QSignalSpy finished(&batch, &FileCheckBatch::finished);
    batch.start();
    QCOMPARE(finished.size(), 1);
    QVERIFY(batch.isFinished());
    QCOMPARE(batch.reportedCount(), 0);
    QVERIFY(m_fake->loggedRuns().isEmpty());
}

QTEST_GUILESS_MAIN(FileCheckBatchTest)
#include "tst_file_check_batch.moc"
