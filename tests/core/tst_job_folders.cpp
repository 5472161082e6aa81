// The jobs' private folders: the record of the process that made one, and the removal of
// what a killed run left in an output folder, which takes nothing else.
#include "pdf/job_folders.h"
#include "pdf/job_reporter.h"
#include "pdf/output_files.h"
#include "pdf/pdf_tool.h"
#include "pdf/split_job.h"
#include "support/bad_files.h"
#include "support/fake_tool_control.h"
#include "support/fixture_pdf.h"

#include <QSemaphore>
#include <QtTest>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A folder whose name has this merge prefix but the tail "notes" is expected to stay, so these two
// names stand for folders the jobs make, not for anything that merely shares the prefix.
const QString mergeLeftover = QStringLiteral(".quirevane-merge-Ab3dEf");
const QString splitLeftover = QStringLiteral(".quirevane-split-xYz123");

// Gives a marker when the file cannot be opened, so a missing file fails a comparison instead of
// matching an empty expected content.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

// Each test function gets a fresh temporary folder holding an empty output folder and a sibling
// "elsewhere" tree of user files, which the checks compare before and after every removal.
class JobFoldersTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void recordReadsBack();
    void recordsThatAreNone_data();
    void recordsThatAreNone();
    void ownerStates_data();
    void ownerStates();
    void leftovers_data();
    void leftovers();
    void newFolderIsPrivateAndNamesItsOwner();
    void jobClearsItsFolderFirst_data();
    void jobClearsItsFolderFirst();
    void removalsAtOnceShareTheWork();
    void cutShortRemovalKeepsTheRecord();

private:
    QString out() const { return m_dir->filePath(QStringLiteral("out")); }
    QString elsewhere() const { return m_dir->filePath(QStringLiteral("elsewhere")); }

    // Held by pointer so init and cleanup can make a new temporary folder for each test function
    // and drop it afterwards, taking everything the test made with it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void JobFoldersTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(out()));
    // What no removal may touch: a file and a folder of the user's outside the output folder.
    QVERIFY(QDir().mkpath(elsewhere() + QStringLiteral("/letters")));
    // The user's file that links planted in leftovers point at; its bytes must survive every
    // removal.
    QVERIFY(BadFiles::writeBytes(elsewhere() + QStringLiteral("/victim.pdf"), "the user's file"));
    QVERIFY(BadFiles::writeBytes(elsewhere() + QStringLiteral("/letters/one.txt"), "a letter"));
}

void JobFoldersTest::cleanup()
{
    // Dropping the folder between test functions keeps one test's leftovers out of the next test's
    // removal.
    m_dir.reset();
}

void JobFoldersTest::recordReadsBack()
{
    FolderOwner owner;
    // The machine value holds spaces, colons and brackets, so the round trip shows the record
    // carries such characters unchanged.
    owner.machine = QStringLiteral("id:0123abcd pid:[4026531836]");
    owner.boot = QStringLiteral("5f0c-77aa");
    owner.pid = 4242;
    owner.started = QStringLiteral("987654");
    FolderOwner read;
    QVERIFY(FolderOwner::fromRecord(owner.record(), &read));
    QCOMPARE(read.machine, owner.machine);
    QCOMPARE(read.boot, owner.boot);
    QCOMPARE(read.pid, owner.pid);
    QCOMPARE(read.started, owner.started);
}

// Every row must be refused; the rows show that a record needs the header line, a machine line and
// a nonzero numeric pid, must end with a newline, and may hold no line it does not know.
void JobFoldersTest::recordsThatAreNone_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("a user's notes") << QByteArray("pid 12\nmachine here\n");
    QTest::newRow("no process number")
        << QByteArray("quirevane job folder\nmachine id:1\nstarted 5\n");
    QTest::newRow("a number that is none")
        << QByteArray("quirevane job folder\nmachine id:1\npid twelve\n");
    // A pid of 0 is refused like a missing one.
    QTest::newRow("process 0") << QByteArray("quirevane job folder\nmachine id:1\npid 0\n");
    QTest::newRow("no machine") << QByteArray("quirevane job folder\npid 12\n");
    QTest::newRow("cut short") << QByteArray("quirevane job folder\nmachine id:1\npid 12");
    QTest::newRow("an unknown line")
        << QByteArray("quirevane job folder\nmachine id:1\npid 12\nkeep me\n");
}

void JobFoldersTest::recordsThatAreNone()
{
    QFETCH(QByteArray, text);
    FolderOwner owner;
    QVERIFY(!FolderOwner::fromRecord(text, &owner));
}

// Each row names how the asked owner differs from this process's own record, and the state
// ownerState must give; only the foreign machine yields Unknown.
void JobFoldersTest::ownerStates_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<int>("state");
    QTest::newRow("this process") << "this" << int(OwnerState::Running);
    QTest::newRow("a process that has ended") << "ended" << int(OwnerState::Gone);
    QTest::newRow("before the machine started again") << "other boot" << int(OwnerState::Gone);
    QTest::newRow("its number now another process's") << "reused" << int(OwnerState::Gone);
    QTest::newRow("another machine's") << "other machine" << int(OwnerState::Unknown);
}

void JobFoldersTest::ownerStates()
{
    QFETCH(QString, owner);
    QFETCH(int, state);
    const FolderOwner self = FolderOwner::thisProcess();
    QCOMPARE(self.pid, QCoreApplication::applicationPid());
    // Every row starts from this process's record and changes one thing, so the state follows from
    // that change alone.
    FolderOwner asked = self;
    if (owner == QLatin1String("ended"))
        asked = BadFiles::endedProcess();
    if (owner == QLatin1String("other boot")) {
        // With no boot value the changed boot could not be told apart, and the row would test
        // nothing.
        if (self.boot.isEmpty())
            QSKIP("This system does not tell its boot.");
        asked.boot = QStringLiteral("another boot");
    }
    if (owner == QLatin1String("reused")) {
        if (self.started.isEmpty())
            QSKIP("This system does not tell when a process started.");
        // Same pid, different start, e.g. "987654" becomes "9876541": the number now belongs to
        // another process, so the owner must read as Gone, not Running.
        asked.started = self.started + QStringLiteral("1");
    }
    if (owner == QLatin1String("other machine")) {
        // Built from the ended owner so that only the machine differs from a Gone case: a record
        // from another machine is never judged Gone.
        asked = BadFiles::endedProcess();
        asked.machine = QStringLiteral("id:elsewhere");
    }
    QCOMPARE(int(ownerState(asked)), state);
}

// Each row plants one thing at the name inside the output folder; only the three rows with an
// ended owner and a proper record expect the removal to take it.
void JobFoldersTest::leftovers_data()
{
    QTest::addColumn<QString>("planted");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("removed");
    QTest::newRow("a merge's, its process ended") << "ended" << mergeLeftover << true;
    QTest::newRow("a split's, its process ended") << "ended" << splitLeftover << true;
    QTest::newRow("one holding links to the user's files")
        << "ended, with links" << mergeLeftover << true;
    QTest::newRow("a running program's") << "running" << mergeLeftover << false;
    QTest::newRow("another machine's") << "other machine" << splitLeftover << false;
    QTest::newRow("a folder without the record") << "no record" << mergeLeftover << false;
    QTest::newRow("a record that is none") << "bad record" << mergeLeftover << false;
    // The record is replaced by a link to a genuine ended record elsewhere; such a record must not
    // be believed.
    QTest::newRow("a record that is a link") << "linked record" << mergeLeftover << false;
    QTest::newRow("a user's file named alike") << "file" << mergeLeftover << false;
    QTest::newRow("a user's folder whose name only starts alike")
        << "ended" << QStringLiteral(".quirevane-merge-notes") << false;
    // The name itself is a link to a real leftover outside the output folder.
    QTest::newRow("a link planted at the name") << "link" << mergeLeftover << false;
}

void JobFoldersTest::leftovers()
{
    QFETCH(QString, planted);
    QFETCH(QString, name);
    QFETCH(bool, removed);
    const QString path = QDir(out()).filePath(name);
    // The owner record's place inside the planted folder, replaced or removed by some rows below.
    const QString record = QDir(path).filePath(folderOwnerRecordName());
    const FolderOwner ended = BadFiles::endedProcess();
    // A leftover of an ended run outside the output folder, where a link may lead.
    const QString deadElsewhere = QDir(elsewhere()).filePath(mergeLeftover);
    // A genuine, removable leftover outside the output folder: the "link" rows point at it, and
    // its record must still exist at the end, showing the removal never followed a link.
    QVERIFY(BadFiles::makeLeftoverJobFolder(deadElsewhere, ended));

    // The prefix test matches both "ended" rows, so the links row gets the folder first.
    if (planted.startsWith(QLatin1String("ended")))
        QVERIFY(BadFiles::makeLeftoverJobFolder(path, ended));
    if (planted == QLatin1String("ended, with links")) {
        // Links to a file and to a folder of the user's; the removal must take the links, never
        // what they lead to.
        QVERIFY(QFile::link(QDir(elsewhere()).filePath(QStringLiteral("victim.pdf")),
                            QDir(path).filePath(QStringLiteral("run-1/stream-1"))));
        QVERIFY(QFile::link(QDir(elsewhere()).filePath(QStringLiteral("letters")),
                            QDir(path).filePath(QStringLiteral("letters"))));
    }
    if (planted == QLatin1String("running"))
        QVERIFY(BadFiles::makeLeftoverJobFolder(path, FolderOwner::thisProcess()));
    if (planted == QLatin1String("other machine")) {
        FolderOwner owner = ended;
        owner.machine = QStringLiteral("id:elsewhere");
        QVERIFY(BadFiles::makeLeftoverJobFolder(path, owner));
    }
    if (planted == QLatin1String("no record")) {
        QVERIFY(BadFiles::makeLeftoverJobFolder(path, ended));
        QVERIFY(QFile::remove(record));
    }
    if (planted == QLatin1String("bad record")) {
        QVERIFY(BadFiles::makeLeftoverJobFolder(path, ended));
        QVERIFY(BadFiles::writeBytes(record, "my own notes\n"));
    }
    if (planted == QLatin1String("linked record")) {
        QVERIFY(BadFiles::makeLeftoverJobFolder(path, ended));
        QVERIFY(QFile::remove(record));
        QVERIFY(QFile::link(QDir(deadElsewhere).filePath(folderOwnerRecordName()), record));
    }
    if (planted == QLatin1String("file"))
        QVERIFY(BadFiles::writeBytes(path, "the user's own file\n"));
    if (planted == QLatin1String("link"))
        QVERIFY(QFile::link(deadElsewhere, path));
    // Snapshot of a refused entry's contents, compared after the removal.
    const QStringList before = FixturePdf::folderEntries(path);
    const BadFiles::FolderRecord outsideBefore = BadFiles::recordFolder(elsewhere());

    // Returns the names of the folders it removed.
    const QStringList gone = removeLeftoverJobFolders(out());

    // Exactly the planted name is reported when it goes, nothing when it stays.
    QCOMPARE(gone, removed ? QStringList{name} : QStringList());
    QCOMPARE(FixturePdf::folderEntries(out()), removed ? QStringList() : QStringList{name});
    // A planted file has no entries; its bytes are checked instead.
    if (!removed && planted != QLatin1String("file"))
        QCOMPARE(FixturePdf::folderEntries(path), before);
    if (planted == QLatin1String("file"))
        QCOMPARE(contentsOf(path), QByteArray("the user's own file\n"));
    if (planted == QLatin1String("link"))
        QCOMPARE(QFileInfo(path).symLinkTarget(), deadElsewhere);
    // Nothing outside the output folder changed, a link's target least of all.
    QCOMPARE(BadFiles::differences(outsideBefore, BadFiles::recordFolder(elsewhere())),
             QStringList());
    QVERIFY(QFileInfo::exists(QDir(deadElsewhere).filePath(folderOwnerRecordName())));
}

void JobFoldersTest::newFolderIsPrivateAndNamesItsOwner()
{
    QString path;
    {
        // Scoped so that the folder's destructor runs at the block's end; its removal is checked
        // after the block.
        const JobFolder folder(out(), JobFolderKind::Merge);
        QVERIFY2(folder.isValid(), qPrintable(folder.errorString()));
        path = folder.path();
        QVERIFY(isJobFolderName(QFileInfo(path).fileName()));
        // 17 is the length of the merge prefix, so the name starts with its kind.
        QCOMPARE(QFileInfo(path).fileName().left(17), QStringLiteral(".quirevane-merge-"));
        // No group or other permission bit may be set on the new folder.
        QCOMPARE(QFileInfo(path).permissions() &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                      QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions());
        FolderOwner owner;
        QVERIFY(
            FolderOwner::fromRecord(contentsOf(folder.filePath(folderOwnerRecordName())), &owner));
        QCOMPARE(owner.pid, QCoreApplication::applicationPid());
        QCOMPARE(int(ownerState(owner)), int(OwnerState::Running));
        // A running job's folder is no leftover, for this process or another start.
        QCOMPARE(removeLeftoverJobFolders(out()), QStringList());
        QVERIFY(QFileInfo(path).isDir());
        // What the job put there goes with it, a link without its target.
        QVERIFY(QDir(path).mkdir(QStringLiteral("run-1")));
        QVERIFY(BadFiles::writeBytes(folder.filePath(QStringLiteral("run-1/merged.json")), "{}"));
        // A link to the user's folder: the folder's removal must take the link and leave the
        // letter inside its target.
        QVERIFY(QFile::link(QDir(elsewhere()).filePath(QStringLiteral("letters")),
                            folder.filePath(QStringLiteral("letters"))));
    }
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(FixturePdf::folderEntries(out()), QStringList());
    // The target's contents are unchanged after the link went.
    QCOMPARE(contentsOf(QDir(elsewhere()).filePath(QStringLiteral("letters/one.txt"))),
             QByteArray("a letter"));
}

void JobFoldersTest::jobClearsItsFolderFirst_data()
{
    QTest::addColumn<QString>("job");
    QTest::newRow("merge") << "merge";
    QTest::newRow("split") << "split";
}

// A job in a folder where a killed run left its folder removes that folder before it makes
// its own; a running program's folder stays.
void JobFoldersTest::jobClearsItsFolderFirst()
{
    QFETCH(QString, job);
    // An ended run's merge leftover, which the job must remove.
    QVERIFY(BadFiles::makeLeftoverJobFolder(QDir(out()).filePath(mergeLeftover),
                                            BadFiles::endedProcess()));
    // Owned by this running process, so neither job may take it.
    QVERIFY(BadFiles::makeLeftoverJobFolder(QDir(out()).filePath(splitLeftover),
                                            FolderOwner::thisProcess()));
    FakeToolControl fake(m_dir->path());
    fake.setOutput("%PDF-1.4 stand-in\n");
    // The fake tool splits into two pages, so the split writes two numbered files.
    fake.setSplitPageCount(2);
    const PdfTool tool(FakeToolControl::path());
    if (job == QLatin1String("merge")) {
        const JobResult result =
            mergeIntoPlace(tool, {{QStringLiteral("/in/a.pdf"), QStringLiteral("1-z")}},
                           QDir(out()).filePath(QStringLiteral("merge20240131235905.pdf")));
        QVERIFY2(result.succeeded, qPrintable(result.firstError));
    } else {
        JobReporter reporter;
        threadSplit({true, 1, QString(), 2, out() + QStringLiteral("/report"),
                     QStringLiteral("/in/report.pdf")},
                    tool, reporter);
    }
    const QStringList written =
        job == QLatin1String("merge")
            ? QStringList{QStringLiteral("merge20240131235905.pdf")}
            : QStringList{QStringLiteral("report_1.pdf"), QStringLiteral("report_2.pdf")};
    // Both kinds of job removed the merge leftover; the leading dot sorts the kept folder's name
    // before the written files.
    QCOMPARE(FixturePdf::folderEntries(out()), QStringList{splitLeftover} + written);
}

// The start-up's removal and a job's (JobFolder) may work on the same output folder at once:
// between them the leftover goes wholly, whichever takes a name first, and none of them
// takes a running program's folder, nor the one a job makes meanwhile.
void JobFoldersTest::removalsAtOnceShareTheWork()
{
    const FolderOwner ended = BadFiles::endedProcess();
    const QString leftover = QDir(out()).filePath(mergeLeftover);
    const QString running = QDir(out()).filePath(splitLeftover);
    // Three removers plus one thread making a job folder: four threads meet on one output folder.
    const int removers = 3;
    // Several rounds give the threads more chances to interleave differently.
    for (int round = 0; round < 5; ++round) {
        QVERIFY(BadFiles::makeLeftoverJobFolder(leftover, ended));
        // Many files, as a killed merge leaves: the removals meet on them.
        for (int page = 0; page < 600; ++page) {
            QVERIFY(BadFiles::writeBytes(leftover + QStringLiteral("/run-1/page-%1").arg(page),
                                         "decrypted page"));
            QVERIFY(BadFiles::writeBytes(leftover + QStringLiteral("/part-%1").arg(page), "x"));
        }
        // Remade each round, since the round's end removes it.
        QVERIFY(BadFiles::makeLeftoverJobFolder(running, FolderOwner::thisProcess()));
        const QStringList runningBefore = FixturePdf::folderEntries(running);

        // Starts at zero: every thread blocks in acquire until the single release lets all four go
        // together.
        QSemaphore go;
        // One slot per remover, so the threads write without a lock; results are read only after
        // join.
        std::vector<QStringList> removed(removers);
        std::unique_ptr<JobFolder> made;
        std::vector<std::thread> threads;
        for (int i = 0; i < removers; ++i)
            threads.emplace_back([&, i] {
                go.acquire();
                removed[size_t(i)] = removeLeftoverJobFolders(out());
            });
        threads.emplace_back([&] {
            go.acquire();
            made = std::make_unique<JobFolder>(out(), JobFolderKind::Merge);
        });
        go.release(int(threads.size()));
        for (std::thread& thread : threads)
            thread.join();

        // At most one remover may report the leftover: either the one that took its name, or none
        // when the job's own removal took it.
        QStringList reported;
        for (const QStringList& names : removed)
            reported += names;
        // Told by the one that removed the folder's name, unless the job's removal did.
        QVERIFY2(reported.isEmpty() || reported == QStringList{mergeLeftover},
                 qPrintable(reported.join(QLatin1Char(' '))));
        QVERIFY2(made->isValid(), qPrintable(made->errorString()));
        // The running folder and the job's new folder are all that may remain; sorted to match the
        // listing's order.
        QStringList expected{splitLeftover, QFileInfo(made->path()).fileName()};
        expected.sort();
        QCOMPARE(FixturePdf::folderEntries(out()), expected);
        QCOMPARE(FixturePdf::folderEntries(running), runningBefore);
        // The new folder's record survived the removers, so it stays known as a running job's.
        QVERIFY(QFileInfo::exists(made->filePath(folderOwnerRecordName())));

        // Destroying the folder removes it, leaving the output folder empty for the next round.
        made.reset();
        QVERIFY(QDir(running).removeRecursively());
    }
}

// A removal that cannot take everything (here a tree deeper than the jobs ever make) leaves
// the owner record in place: the folder is still known for a leftover, and once what held
// it is gone, a later removal takes the rest. The same holds for a removal the program's
// end cut short.
void JobFoldersTest::cutShortRemovalKeepsTheRecord()
{
    const QString leftover = QDir(out()).filePath(mergeLeftover);
    QVERIFY(BadFiles::makeLeftoverJobFolder(leftover, BadFiles::endedProcess()));
    // Ten levels under run-1, deeper than the removal will go.
    QString deep = leftover + QStringLiteral("/run-1");
    for (int level = 0; level < 10; ++level)
        deep += QStringLiteral("/level-%1").arg(level);
    QVERIFY(QDir().mkpath(deep));

    // The removal fails and reports nothing, but the leftover keeps its owner record.
    QCOMPARE(removeLeftoverJobFolders(out()), QStringList());
    QCOMPARE(FixturePdf::folderEntries(out()), QStringList{mergeLeftover});
    QVERIFY(QFileInfo(QDir(leftover).filePath(folderOwnerRecordName())).isFile());

    // Removing the deep part leaves only a shallow tree, which the next removal takes whole.
    QVERIFY(QDir(leftover + QStringLiteral("/run-1/level-0")).removeRecursively());
    QCOMPARE(removeLeftoverJobFolders(out()), QStringList{mergeLeftover});
    QCOMPARE(FixturePdf::folderEntries(out()), QStringList());
}

// Runs the tests under a core application without a GUI, which is enough for the pid checks.
QTEST_GUILESS_MAIN(JobFoldersTest)
#include "tst_job_folders.moc"
