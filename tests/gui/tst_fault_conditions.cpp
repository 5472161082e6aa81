// Faults around the files rather than in them, through the whole program: output folders
// that are missing, read-only, a file, or too long for their files; a PDF tool that is
// missing or cannot be run, also one that disappears while a job runs; a file deleted
// between Add and Merge; the same file listed twice; and file names whose bytes are not
// valid UTF-8. The program must keep working, tell the user what is true and lose no file.
#include "app/info.h"
#include "app/main_window.h"
#include "pages/merge_flow.h"
#include "pages/pdf_merge_page.h"
#include "pages/pdf_split_page.h"
#include "pages/split_flow.h"
#include "pdf/background_jobs.h"
#include "pdf/file_names.h"
#include "pdf/pdf_tool.h"
#include "support/bad_files.h"
#include "support/fake_dialogs.h"
#include "support/fixture_pdf.h"
#include "support/window_waits.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <unistd.h>

namespace {

const int jobTimeoutMs = 120000;
const int sourcePages = 3;
const QString sourceLabel = QStringLiteral("src");
// Linux refuses paths longer than this (the terminating NUL included).
const int pathMax = 4096;

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

} // namespace

class FaultConditionsTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void awkwardOutputFolder_data();
    void awkwardOutputFolder();

    void unstartableTool_data();
    void unstartableTool();
    void toolThatDisappearsDuringTheJob_data();
    void toolThatDisappearsDuringTheJob();

    void fileDeletedBetweenAddAndMerge_data();
    void fileDeletedBetweenAddAndMerge();
    void sameFileListedTwice();

    void nameThatIsNotUtf8_data();
    void nameThatIsNotUtf8();

private:
    QString sourcesFolder() const { return m_dir->filePath(QStringLiteral("sources")); }
    QString writeSource(const QString& name = QStringLiteral("report.pdf"));
    void makeWindow(const QString& toolPath = FixturePdf::realToolPath());
    void chooseOutputFolder(const QString& folder);
    void chooseSplitSource(const QString& path);
    void splitEveryPage();
    void waitForSplitEnd();
    void addToMergeList(const QStringList& paths);
    // Clicks Merge and waits for the message that ends the job.
    void mergeAndWait();
    // Starts the job ("split" or "merge") of a window whose source or list is ready, and
    // waits for its end.
    void runJob(const QString& job);
    void verifyOnlyMessage(const QString& kind, const QString& text,
                           const QString& title = QStringLiteral("Warning"));
    // Makes the named case of output folder below the test folder.
    QString makeOutputFolder(const QString& state);
    // Makes a tool of the named kind that cannot be started.
    QString makeUnstartableTool(const QString& kind);

    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<QTemporaryDir> m_dir;
    // The window's settings (the folders it remembers) live apart from the folder whose
    // every change the cases check.
    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<MainWindow> m_window;
};

void FaultConditionsTest::init()
{
    m_dialogs = std::make_unique<FakeDialogs>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qputenv("HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("home"))));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("home/Quirevane")));
    QVERIFY(QDir().mkpath(sourcesFolder()));
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_config->isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
}

void FaultConditionsTest::cleanup()
{
    m_window.reset();
    BackgroundJobs::instance().waitForAll();
    m_dialogs.reset();
    // A read-only folder left by a failed case must not stop the clean-up.
    QFile::setPermissions(m_dir->filePath(QStringLiteral("read-only")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Qt cannot list (and so not remove) names that are not valid UTF-8.
    BadFiles::removeTree(QFile::encodeName(m_dir->path()));
    m_dir.reset();
    qunsetenv("XDG_CONFIG_HOME");
    m_config.reset();
}

QString FaultConditionsTest::writeSource(const QString& name)
{
    const QString path = QDir(sourcesFolder()).filePath(name);
    if (!FixturePdf::writeMarkedPdf(path, sourcePages, sourceLabel))
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

void FaultConditionsTest::makeWindow(const QString& toolPath)
{
    info::CMD_QPDF = toolPath;
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void FaultConditionsTest::chooseOutputFolder(const QString& folder)
{
    m_dialogs->folderAnswers.enqueue(folder);
    m_window->btnScan->click();
}

void FaultConditionsTest::chooseSplitSource(const QString& path)
{
    m_window->on_btnPDFSplitter_clicked();
    m_dialogs->fileAnswers.enqueue({path});
    m_window->ui_split_page->btnPdfPathScan->click();
    QVERIFY(waitForSplitSource(*m_window));
}

void FaultConditionsTest::splitEveryPage()
{
    m_window->ui_split_page->radioButton->setChecked(true);
    m_window->ui_split_page->spinBox->setValue(1);
    m_window->btnSplit->click();
    QVERIFY(waitForSplitSource(*m_window));
}

void FaultConditionsTest::waitForSplitEnd()
{
    QTRY_VERIFY_WITH_TIMEOUT(BackgroundJobs::instance().runningCount() == 0 &&
                                 m_window->ui_split_page->progressBar->value() == 100 &&
                                 m_window->btnSplit->isEnabled(),
                             jobTimeoutMs);
    QCoreApplication::processEvents();
}

void FaultConditionsTest::addToMergeList(const QStringList& paths)
{
    m_dialogs->fileAnswers.enqueue(paths);
    m_window->ui_merge_page->btnAdd->click();
    QVERIFY(waitForFileChecks(*m_window));
}

void FaultConditionsTest::mergeAndWait()
{
    const int shown = m_dialogs->messages.size();
    m_window->btnMerge->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_dialogs->messages.size() > shown &&
                                 BackgroundJobs::instance().runningCount() == 0 &&
                                 m_window->btnMerge->isEnabled(),
                             jobTimeoutMs);
    QCoreApplication::processEvents();
}

void FaultConditionsTest::runJob(const QString& job)
{
    if (job == QLatin1String("split")) {
        splitEveryPage();
        waitForSplitEnd();
    } else {
        mergeAndWait();
    }
}

void FaultConditionsTest::verifyOnlyMessage(const QString& kind, const QString& text,
                                            const QString& title)
{
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().kind, kind);
    QCOMPARE(m_dialogs->messages.first().title, title);
    QCOMPARE(m_dialogs->messages.first().text, text);
}

QString FaultConditionsTest::makeOutputFolder(const QString& state)
{
    if (state == QLatin1String("missing"))
        return m_dir->filePath(QStringLiteral("removed"));
    if (state == QLatin1String("a file")) {
        const QString path = m_dir->filePath(QStringLiteral("notes"));
        return BadFiles::writeBytes(path, "my notes, not a folder\n") ? path : QString();
    }
    if (state == QLatin1String("read-only")) {
        const QString path = m_dir->filePath(QStringLiteral("read-only"));
        const bool made = QDir().mkpath(path) &&
                          QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner |
                                                          QFile::ReadOther | QFile::ExeOther);
        return made ? path : QString();
    }
    if (state == QLatin1String("non-ASCII name")) {
        const QString path = m_dir->filePath(QStringLiteral("Ausgabe für Berichte – 出力"));
        return QDir().mkpath(path) ? path : QString();
    }
    // Room for "/report_1.pdf" and a little more: the files fit below the limit.
    if (state == QLatin1String("4,000 characters"))
        return BadFiles::makeLongFolder(m_dir->filePath(QStringLiteral("long")), 4000);
    // The folder itself is allowed, but no file name fits into it.
    if (state == QLatin1String("too long for its files"))
        return BadFiles::makeLongFolder(m_dir->filePath(QStringLiteral("long")), pathMax - 6);
    return QString();
}

void FaultConditionsTest::awkwardOutputFolder_data()
{
    QTest::addColumn<QString>("job");
    QTest::addColumn<QString>("state");
    // Empty: the job must succeed. Otherwise a piece of the reason the user must see.
    QTest::addColumn<QString>("reason");
    // A folder that is missing or is a file is caught before the job starts, when the job's
    // button is clicked: the kind of message the output-folder bar shows then (its text
    // names the folder), and no job runs.
    QTest::addColumn<QString>("caughtAtTheClick");

    for (const char* job : {"split", "merge"}) {
        const auto row = [job](const char* state) -> QTestData& {
            return QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(job, state)))
                   << QString::fromLatin1(job) << QString::fromLatin1(state);
        };
        // Offered to be created; not created, as the question is answered "Cancel".
        row("missing") << "The output folder %1 does not exist. Create it?"
                       << "question";
        row("a file") << "%1 is a file, not a folder. Choose a folder for the files, or type "
                         "its path."
                      << "warning";
        row("read-only") << "Permission denied" << QString();
        row("too long for its files") << "File name too long" << QString();
        row("4,000 characters") << QString() << QString();
        row("non-ASCII name") << QString() << QString();
    }
}

void FaultConditionsTest::awkwardOutputFolder()
{
    QFETCH(QString, job);
    QFETCH(QString, state);
    QFETCH(QString, reason);
    QFETCH(QString, caughtAtTheClick);
    if (state == QLatin1String("read-only") && runningAsRoot())
        QSKIP("Running as root: permissions do not stop root from writing into a folder.");
    makeWindow();
    const QString source = writeSource();
    if (job == QLatin1String("split"))
        chooseSplitSource(source);
    else
        addToMergeList({source});
    // Only an existing folder can be chosen; this one became what the case says after it
    // was chosen.
    const QString folder = makeOutputFolder(state);
    QVERIFY(!folder.isEmpty());
    chooseOutputFolder(folder);
    QCOMPARE(m_window->edtPath->text(), folder);
    const BadFiles::FolderRecord before = BadFiles::recordFolder(m_dir->path());

    if (!caughtAtTheClick.isEmpty()) {
        if (job == QLatin1String("split"))
            splitEveryPage();
        else
            m_window->btnMerge->click();
        QCoreApplication::processEvents();
        QCOMPARE(m_dialogs->messages.size(), 1);
        const FakeDialogs::Message& message = m_dialogs->messages.first();
        QCOMPARE(message.kind, caughtAtTheClick);
        QCOMPARE(message.text, reason.arg(QDir::toNativeSeparators(folder)));
        // Nothing was started or written, and the file in the way was not touched.
        QCOMPARE(BackgroundJobs::instance().runningCount(), 0);
        QVERIFY(!m_window->workingControlsBusy());
        QCOMPARE(BadFiles::differences(before, BadFiles::recordFolder(m_dir->path())),
                 QStringList());
        return;
    }
    runJob(job);

    // The desktop's list of recent files (in the test's home) names what a job wrote.
    QStringList changes = BadFiles::differences(before, BadFiles::recordFolder(m_dir->path()));
    changes.erase(std::remove_if(changes.begin(), changes.end(),
                                 [](const QString& change) {
                                     return change.endsWith(QLatin1String("/recently-used.xbel"));
                                 }),
                  changes.end());
    const QString newFile = QStringLiteral("new: ") + QDir(m_dir->path()).relativeFilePath(folder);
    if (reason.isEmpty()) {
        if (job == QLatin1String("split")) {
            verifyOnlyMessage(QStringLiteral("information"),
                              QStringLiteral("Split report.pdf into 3 files in %1.").arg(folder),
                              QStringLiteral("Information"));
            QCOMPARE(m_dialogs->messages.first().actions, QStringList{"Open folder"});
            QCOMPARE(changes, (QStringList{newFile + "/report_1.pdf", newFile + "/report_2.pdf",
                                           newFile + "/report_3.pdf"}));
            for (int page = 1; page <= sourcePages; ++page)
                QCOMPARE(FixturePdf::readPageMarkers(
                             QDir(folder).filePath(QStringLiteral("report_%1.pdf").arg(page))),
                         FixturePdf::markers(sourceLabel, page, page));
        } else {
            QCOMPARE(changes.size(), 1);
            QVERIFY2(QRegularExpression(QRegularExpression::escape(newFile) +
                                        QStringLiteral("/merge\\d{14}\\.pdf"))
                         .match(changes.first())
                         .hasMatch(),
                     qPrintable(changes.first()));
            const QString output = QDir(folder).filePath(changes.first().section('/', -1));
            verifyOnlyMessage(QStringLiteral("information"),
                              QStringLiteral("Merged 1 file (3 pages) into %1 in %2.")
                                  .arg(QFileInfo(output).fileName(), folder),
                              QStringLiteral("Information"));
            QCOMPARE(FixturePdf::readPageMarkers(output),
                     FixturePdf::markers(sourceLabel, 1, sourcePages));
        }
        return;
    }
    // The job failed, and the user is told so once, with the tool's reason.
    QCOMPARE(m_dialogs->messages.size(), 1);
    const FakeDialogs::Message& message = m_dialogs->messages.first();
    QCOMPARE(message.kind, QStringLiteral("warning"));
    QCOMPARE(message.title, QStringLiteral("Warning"));
    const QString summary =
        job == QLatin1String("split")
            ? QStringLiteral("report.pdf was not split: no file could be written in %1.\n"
                             "3 files were not written:\n"
                             "report_1.pdf, report_2.pdf, report_3.pdf: ")
                  .arg(folder)
            : QStringLiteral("Merge pdf failed.\n");
    QVERIFY2(message.text.startsWith(summary), qPrintable(message.text));
    QVERIFY2(message.text.contains(reason), qPrintable(message.text));
    // Nothing was written, and nothing in the way (the file standing in for the folder)
    // was touched.
    QCOMPARE(changes, QStringList());
    QVERIFY(m_window->btnMerge->isEnabled() && m_window->btnScan->isEnabled());
}

QString FaultConditionsTest::makeUnstartableTool(const QString& kind)
{
    const QString path = m_dir->filePath(QStringLiteral("plugins/qpdf"));
    QDir().mkpath(m_dir->filePath(QStringLiteral("plugins")));
    if (kind == QLatin1String("missing"))
        return path;
    if (kind == QLatin1String("a folder"))
        return QDir().mkpath(path) ? path : QString();
    // Root may run nothing that has no execute bit at all.
    if (kind == QLatin1String("not executable"))
        return BadFiles::writeBytes(path, "#!/bin/sh\necho 3\n") &&
                       QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner)
                   ? path
                   : QString();
    if (kind == QLatin1String("not a program"))
        return BadFiles::writeBytes(path, QByteArray("\x7f\x01garbage\x02\x03", 12)) &&
                       QFile::setPermissions(path,
                                             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
                   ? path
                   : QString();
    return QString();
}

void FaultConditionsTest::unstartableTool_data()
{
    QTest::addColumn<QString>("kind");
    // "add": a merge-list Add; "source": choosing the split source; "split" and "merge":
    // the job's click, after the source or the list was chosen while the tool still worked.
    QTest::addColumn<QString>("action");

    for (const char* kind : {"missing", "not executable", "a folder", "not a program"})
        for (const char* action : {"add", "source", "split", "merge"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(kind, action)))
                << QString::fromLatin1(kind) << QString::fromLatin1(action);
}

void FaultConditionsTest::unstartableTool()
{
    QFETCH(QString, kind);
    QFETCH(QString, action);
    const QString badTool = makeUnstartableTool(kind);
    QVERIFY(!badTool.isEmpty());
    const QString source = writeSource();
    const QString output = m_dir->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(output));
    makeWindow();
    const PdfTool goodTool = PdfTool(FixturePdf::realToolPath());
    if (action == QLatin1String("split"))
        chooseSplitSource(source);
    if (action == QLatin1String("merge"))
        addToMergeList({source});
    chooseOutputFolder(output);
    const int listed = m_window->ui_merge_page->tabwidgetMerge->rowCount();
    m_window->setPdfTool(PdfTool(badTool));
    const BadFiles::FolderRecord before = BadFiles::recordFolder(m_dir->path());

    const auto act = [&] {
        if (action == QLatin1String("add")) {
            m_dialogs->fileAnswers.enqueue({source, source});
            m_window->ui_merge_page->btnAdd->click();
            QVERIFY(waitForFileChecks(*m_window));
        } else if (action == QLatin1String("source")) {
            chooseSplitSource(source);
        } else if (action == QLatin1String("split")) {
            splitEveryPage();
        } else {
            m_window->btnMerge->click();
            QVERIFY(waitForFileChecks(*m_window));
        }
    };
    act();

    // Told once, naming the tool, not the PDF; the PDF is not called protected.
    verifyOnlyMessage(QStringLiteral("warning"), toolStartFailureText(badTool));
    QCOMPARE(m_window->ui_merge_page->tabwidgetMerge->rowCount(), listed);
    if (action == QLatin1String("source"))
        QVERIFY(m_window->ui_split_page->leditPdfPath->text().isEmpty());
    QCOMPARE(BackgroundJobs::instance().runningCount(), 0);
    QVERIFY(!m_window->dlgMergeProgress);
    QVERIFY(m_window->btnMerge->isEnabled() && m_window->btnSplit->isEnabled());
    QCOMPARE(BadFiles::differences(before, BadFiles::recordFolder(m_dir->path())), QStringList());

    // With the tool back, the same action works.
    m_dialogs->messages.clear();
    m_window->setPdfTool(goodTool);
    if (action == QLatin1String("merge")) {
        mergeAndWait();
        const QStringList written = QDir(output).entryList(QDir::Files);
        QCOMPARE(written.size(), 1);
        verifyOnlyMessage(
            QStringLiteral("information"),
            QStringLiteral("Merged 1 file (3 pages) into %1 in %2.").arg(written.first(), output),
            QStringLiteral("Information"));
        return;
    }
    act();
    QVERIFY2(m_dialogs->messages.isEmpty(), qPrintable(m_dialogs->messages.value(0).text));
    if (action == QLatin1String("add")) {
        QCOMPARE(m_window->ui_merge_page->tabwidgetMerge->rowCount(), 2);
        QCOMPARE(m_window->ui_merge_page->tabwidgetMerge->item(1, 3)->text(),
                 QString::number(sourcePages));
    } else if (action == QLatin1String("source")) {
        QCOMPARE(m_window->ui_split_page->leditPdfPath->text(), source);
    } else {
        waitForSplitEnd();
        QCOMPARE(QDir(output).entryList(QDir::Files, QDir::Name),
                 (QStringList{"report_1.pdf", "report_2.pdf", "report_3.pdf"}));
        verifyOnlyMessage(QStringLiteral("information"),
                          QStringLiteral("Split report.pdf into 3 files in %1.").arg(output),
                          QStringLiteral("Information"));
    }
}

void FaultConditionsTest::toolThatDisappearsDuringTheJob_data()
{
    QTest::addColumn<QString>("job");
    // What the user is told before the tool's reason.
    QTest::addColumn<QString>("summary");
    QTest::newRow("split") << "split"
                           << "report.pdf was not split: no file could be written in <out>.\n"
                              "3 files were not written:\n"
                              "report_1.pdf, report_2.pdf, report_3.pdf: ";
    QTest::newRow("merge") << "merge"
                           << "Merge pdf failed.\n";
}

void FaultConditionsTest::toolThatDisappearsDuringTheJob()
{
    QFETCH(QString, job);
    QFETCH(QString, summary);
    // A stand-in that runs the real tool and, once told to, deletes itself on its next
    // run: the job's own check of the source still works, the job's runs cannot start.
    // The merge run that a merge starts at the click, beside its check, waits for the
    // check, then deletes the stand-in and fails: the job makes that run again itself.
    const QString tool = m_dir->filePath(QStringLiteral("plugins/qpdf"));
    const QString vanishFlag = tool + QStringLiteral(".vanish");
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("plugins"))));
    const QByteArray vanish =
        job == QLatin1String("merge")
            ? "if [ -e \"$0.vanish\" ]; then case \" $* \" in\n"
              "*' --pages '*) while [ ! -e \"$0.checked\" ]; do sleep 0.01; done\n"
              "  rm -f \"$0\" \"$0.vanish\" \"$0.checked\"; exit 1;;\n"
              "*) touch \"$0.checked\";;\n"
              "esac; fi\n"
            : "if [ -e \"$0.vanish\" ]; then rm -f \"$0\" \"$0.vanish\"; fi\n";
    const QByteArray script = "#!/bin/sh\n" + vanish + "exec '" +
                              QFile::encodeName(FixturePdf::realToolPath()) + "' \"$@\"\n";
    QVERIFY(BadFiles::writeBytes(tool, script));
    QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString output = m_dir->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(output));
    makeWindow(tool);
    const QString source = writeSource();
    if (job == QLatin1String("split")) {
        chooseSplitSource(source);
        QCOMPARE(m_window->ui_split_page->labPageCount->text(), QStringLiteral("Pages(3)"));
        // The source's bookmarks are read in the background; that run must not be the
        // one that makes the tool vanish.
        QTRY_VERIFY(!m_window->splitFlow()->isReadingOutline());
    } else {
        addToMergeList({source});
        QCOMPARE(m_window->ui_merge_page->tabwidgetMerge->item(0, 3)->text(), QStringLiteral("3"));
    }
    chooseOutputFolder(output);
    QVERIFY(BadFiles::writeBytes(vanishFlag, QByteArray()));

    runJob(job);

    QVERIFY(!QFileInfo::exists(tool));
    // The reason names the missing tool, not a missing PDF.
    verifyOnlyMessage(QStringLiteral("warning"), summary.replace(QStringLiteral("<out>"), output) +
                                                     toolStartFailureText(tool));
    QVERIFY(QDir(output).isEmpty());
}

void FaultConditionsTest::fileDeletedBetweenAddAndMerge_data()
{
    QTest::addColumn<bool>("onlyFile");
    QTest::newRow("one of three") << false;
    QTest::newRow("the only file") << true;
}

// The merge tests every file again and leaves out the ones it cannot read. A file that was
// readable when it was listed and is gone now is named to the user: the result lacks pages
// the user asked for.
void FaultConditionsTest::fileDeletedBetweenAddAndMerge()
{
    QFETCH(bool, onlyFile);
    makeWindow();
    const QString output = m_dir->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(output));
    chooseOutputFolder(output);
    const QString first = QDir(sourcesFolder()).filePath(QStringLiteral("first.pdf"));
    const QString gone = QDir(sourcesFolder()).filePath(QStringLiteral("gone.pdf"));
    const QString last = QDir(sourcesFolder()).filePath(QStringLiteral("last.pdf"));
    QVERIFY(FixturePdf::writeMarkedPdf(first, 1, QStringLiteral("first")));
    QVERIFY(FixturePdf::writeMarkedPdf(gone, 2, QStringLiteral("gone")));
    QVERIFY(FixturePdf::writeMarkedPdf(last, 1, QStringLiteral("last")));
    addToMergeList(onlyFile ? QStringList{gone} : QStringList{first, gone, last});
    QVERIFY(m_dialogs->messages.isEmpty());
    QVERIFY(QFile::remove(gone));
    const BadFiles::FolderRecord before = BadFiles::recordFolder(sourcesFolder());
    const QString cannotBeRead =
        QStringLiteral("This file cannot be read: it is damaged, is not a PDF file, or was moved "
                       "or deleted. Delete it from the list, or add a readable copy.\n");

    if (onlyFile) {
        // Nothing can be merged: no job starts, and the user learns why.
        m_window->btnMerge->click();
        QVERIFY(waitForFileChecks(*m_window));
        verifyOnlyMessage(QStringLiteral("warning"),
                          QStringLiteral("Nothing was merged: none of the listed files can be "
                                         "merged now.\n") +
                              cannotBeRead + gone);
        QVERIFY(!m_window->dlgMergeProgress);
        QCOMPARE(BackgroundJobs::instance().runningCount(), 0);
        QVERIFY(QDir(output).isEmpty());
    } else {
        mergeAndWait();
        const QStringList outputs = QDir(output).entryList(QDir::Files);
        QCOMPARE(outputs.size(), 1);
        verifyOnlyMessage(QStringLiteral("information"),
                          QStringLiteral("Merged 2 files (2 pages) into %1 in %2.\n"
                                         "1 listed file was left out.\n")
                                  .arg(outputs.first(), output) +
                              cannotBeRead + gone,
                          QStringLiteral("Information"));
        QCOMPARE(FixturePdf::readPageMarkers(QDir(output).filePath(outputs.first())),
                 (QStringList{FixturePdf::marker(QStringLiteral("first"), 1),
                              FixturePdf::marker(QStringLiteral("last"), 1)}));
    }
    QCOMPARE(BadFiles::differences(before, BadFiles::recordFolder(sourcesFolder())), QStringList());
    // A second merge tells the same: the list still holds the file.
    QCOMPARE(m_window->ui_merge_page->tabwidgetMerge->rowCount(), onlyFile ? 1 : 3);
}

// Listed twice, once whole and once in part, with the result written beside it: both
// copies of the pages are merged in list order, and the file itself stays as it was.
void FaultConditionsTest::sameFileListedTwice()
{
    makeWindow();
    const QString source = writeSource();
    chooseOutputFolder(sourcesFolder());
    addToMergeList({source});
    addToMergeList({source});
    QCOMPARE(m_window->ui_merge_page->tabwidgetMerge->rowCount(), 2);
    // What a confirmed page-selection dialog leaves in the second row.
    m_window->mergeFlow()->setRowRange(1, QStringLiteral("2-3"));
    const BadFiles::FolderRecord before = BadFiles::recordFolder(sourcesFolder());

    mergeAndWait();

    const QStringList changes =
        BadFiles::differences(before, BadFiles::recordFolder(sourcesFolder()));
    QCOMPARE(changes.size(), 1);
    QVERIFY2(changes.first().startsWith(QStringLiteral("new: merge")), qPrintable(changes.first()));
    verifyOnlyMessage(QStringLiteral("information"),
                      QStringLiteral("Merged 2 files (5 pages) into %1 in %2.")
                          .arg(changes.first().mid(int(qstrlen("new: "))), sourcesFolder()),
                      QStringLiteral("Information"));
    QCOMPARE(FixturePdf::readPageMarkers(
                 QDir(sourcesFolder()).filePath(changes.first().mid(int(qstrlen("new: "))))),
             FixturePdf::markers(sourceLabel, 1, 3) + FixturePdf::markers(sourceLabel, 2, 3));
}

void FaultConditionsTest::nameThatIsNotUtf8_data()
{
    // "add": a merge-list Add; "source": the split source; "folder": the output folder.
    QTest::addColumn<QString>("action");
    QTest::newRow("merge list") << "add";
    QTest::newRow("split source") << "source";
    QTest::newRow("output folder") << "folder";
}

// Linux file names are bytes. Qt reads names as UTF-8 and turns bytes that are not valid
// UTF-8 into U+FFFD; its own directory listings (and so its file dialog) leave such files
// out. A desktop's native dialog hands them over all the same, as Qt decodes them: a name
// that leads to another file (or none). The program refuses such a name, saying why, and
// never works on a file the user did not choose.
void FaultConditionsTest::nameThatIsNotUtf8()
{
    QFETCH(QString, action);
    const bool isFolder = action == QLatin1String("folder");
    const QByteArray sources = QFile::encodeName(sourcesFolder());
    const QByteArray rawName = isFolder ? QByteArray("out \xff\xfe") : "report \xff\xfe.pdf";
    const QByteArray rawPath = sources + '/' + rawName;
    // The file that the decoded name really names: a twin with U+FFFD in its name.
    const QString handedOver = QFile::decodeName(rawPath);
    QVERIFY(handedOver.contains(QChar::ReplacementCharacter));
    QVERIFY(QFile::encodeName(handedOver) != rawPath);
    const QString twin = handedOver;
    if (isFolder) {
        QVERIFY(BadFiles::makeRawNamedFolder(rawPath));
        QVERIFY(QDir().mkpath(twin));
    } else {
        const QString scratch = m_dir->filePath(QStringLiteral("scratch.pdf"));
        QVERIFY(FixturePdf::writeMarkedPdf(scratch, sourcePages, QStringLiteral("chosen")));
        QFile scratchFile(scratch);
        QVERIFY(scratchFile.open(QIODevice::ReadOnly));
        QVERIFY(BadFiles::writeRawNamedFile(rawPath, scratchFile.readAll()));
        scratchFile.close();
        QFile::remove(scratch);
        QVERIFY(FixturePdf::writeMarkedPdf(twin, 5, QStringLiteral("twin")));
    }
    // Qt's own listing shows the twin only.
    QCOMPARE(QDir(sourcesFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(twin).fileName()});
    const BadFiles::FolderRecord before = BadFiles::recordFolder(m_dir->path());
    makeWindow();
    if (action == QLatin1String("source"))
        m_window->on_btnPDFSplitter_clicked();
    const QString folderBefore = m_window->edtPath->text();

    if (action == QLatin1String("add")) {
        m_dialogs->fileAnswers.enqueue({handedOver});
        m_window->ui_merge_page->btnAdd->click();
        QVERIFY(waitForFileChecks(*m_window));
    } else if (action == QLatin1String("source")) {
        chooseSplitSource(handedOver);
    } else {
        chooseOutputFolder(handedOver);
    }

    verifyOnlyMessage(QStringLiteral("warning"), undecodableNameText(handedOver));
    QCOMPARE(m_window->ui_merge_page->tabwidgetMerge->rowCount(), 0);
    QVERIFY(m_window->ui_split_page->leditPdfPath->text().isEmpty());
    QCOMPARE(m_window->edtPath->text(), folderBefore);
    QCOMPARE(BadFiles::differences(before, BadFiles::recordFolder(m_dir->path())), QStringList());
}

QTEST_MAIN(FaultConditionsTest)
#include "tst_fault_conditions.moc"
