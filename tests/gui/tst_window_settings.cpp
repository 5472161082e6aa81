// What the window remembers between runs (each page's output folder, the file dialogs'
// folder) in a settings file of the test's own configuration folder, and the output folder
// typed into the bar, checked when a job starts.
#include "app/info.h"
#include "app/main_window.h"
#include "app/window_settings.h"
#include "pages/pdf_merge_page.h"
#include "pages/pdf_split_page.h"
#include "pdf/background_jobs.h"
#include "support/fake_dialogs.h"
#include "support/fixture_pdf.h"
#include "support/window_waits.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// Each test gets a fresh temporary home and a MainWindow whose dialogs are answered from
// FakeDialogs queues; closing and then making the window again stands for a later run of the
// program, with only the settings file carrying state across.
class WindowSettingsTest : public QObject
{
    Q_OBJECT
private slots:
    // Points HOME and XDG_CONFIG_HOME into the temporary home before the window exists, so the
    // settings file and both default folders resolve there rather than in the real user's folders.
    void init();
    void cleanup();

    void foldersAreRememberedForTheNextRun();
    void unchangedFolderIsNotWrittenAgain();
    void vanishedFolderFallsBackToTheDefault();
    void fileDialogsOpenWhereTheyOpenedLast();
    void typedFolderIsCheckedWhenAMergeStarts_data();
    void typedFolderIsCheckedWhenAMergeStarts();
    void missingFolderOfASplitIsCreatedWhenAsked();
    void typedFolderStaysWithItsPage();

private:
    void makeWindow();
    // Ends this run of the window, as closing the program does.
    void closeWindow();
    QString homePath(const QString& relative) const { return m_home->filePath(relative); }
    QString mergeDefault() const { return homePath(QStringLiteral("Quirevane/PDFMerger")); }
    QString splitDefault() const { return homePath(QStringLiteral("Quirevane/PDFSplitter")); }
    QString folder(const QString& relative) const;
    QString fixture(const QString& name, int pages) const;
    void choose(const QString& chosen);
    void typeOutputFolder(const QString& text);
    void addRows(const QStringList& paths);
    // Clicks Merge and waits until the merge has ended or did not start.
    void mergeAndWait();
    QStringList filesIn(const QString& path) const;

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<MainWindow> m_window;
};

void WindowSettingsTest::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("HOME", QFile::encodeName(m_home->path()));
    // The configuration folder of this test alone.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(homePath(QStringLiteral("config"))));
    // The Quirevane folder is the parent of both pages' default output folders, mergeDefault() and
    // splitDefault().
    QVERIFY(QDir(m_home->path()).mkdir(QStringLiteral("Quirevane")));
    m_dialogs = std::make_unique<FakeDialogs>();
    // Set before makeWindow() so the window's jobs use the qpdf the test environment names.
    info::CMD_QPDF = qEnvironmentVariable("QUIREVANE_TEST_QPDF");
    makeWindow();
}

// The window goes first and its background jobs are waited for before the fake dialogs and the
// temporary home are destroyed, so no job is left writing into, or reporting from, removed state.
void WindowSettingsTest::cleanup()
{
    m_window.reset();
    BackgroundJobs::instance().waitForAll();
    m_dialogs.reset();
    qunsetenv("XDG_CONFIG_HOME");
    m_home.reset();
}

// Waits until the window is exposed, so the clicks and key presses that follow reach a shown
// window.
void WindowSettingsTest::makeWindow()
{
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// Waiting for the jobs after the window's destruction means any settings write has ended before a
// test reads the file or makes the next window.
void WindowSettingsTest::closeWindow()
{
    m_window.reset();
    BackgroundJobs::instance().waitForAll();
}

// Creates the folder and its parents under home and returns its path; the mkpath result is not
// checked.
QString WindowSettingsTest::folder(const QString& relative) const
{
    const QString path = homePath(relative);
    QDir().mkpath(path);
    return path;
}

// The fixture's mark is its base name, so "in/A.pdf" is marked "A"; a failed write only warns, and
// the test then fails on the missing file.
QString WindowSettingsTest::fixture(const QString& name, int pages) const
{
    const QString path = homePath(name);
    QDir().mkpath(QFileInfo(path).path());
    if (!FixturePdf::writeMarkedPdf(path, pages, QFileInfo(path).baseName()))
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

// The answer must be queued before the click, because the browse button asks the fake folder
// dialog at once; the choice goes to whichever page is on view.
void WindowSettingsTest::choose(const QString& chosen)
{
    m_dialogs->folderAnswers.enqueue(chosen);
    m_window->btnScan->click();
}

// Select all then Delete clears the bar, and keyClicks types key by key as a user would; the
// compare proves the bar holds exactly the text.
void WindowSettingsTest::typeOutputFolder(const QString& text)
{
    m_window->edtPath->selectAll();
    QTest::keyClick(m_window->edtPath, Qt::Key_Delete);
    QTest::keyClicks(m_window->edtPath, text);
    QCOMPARE(m_window->edtPath->text(), text);
}

// Queues one answer for the Add dialog, then waits until the window has finished checking the
// added files.
void WindowSettingsTest::addRows(const QStringList& paths)
{
    m_dialogs->fileAnswers.enqueue(paths);
    m_window->ui_merge_page->btnAdd->click();
    QVERIFY(waitForFileChecks(*m_window));
}

// A refused folder never makes the controls busy, so the wait ends at once; a started merge is
// waited for up to 60 seconds.
void WindowSettingsTest::mergeAndWait()
{
    m_window->btnMerge->click();
    QVERIFY(waitForFileChecks(*m_window));
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->workingControlsBusy(), 60000);
}

// Hidden files are counted too, so a leftover file of any kind makes the count differ.
QStringList WindowSettingsTest::filesIn(const QString& path) const
{
    return QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The window opens on the merge page, so the first choice is the merge folder and the second,
// after switching, is the split folder.
void WindowSettingsTest::foldersAreRememberedForTheNextRun()
{
    const QString merged = folder(QStringLiteral("merged files"));
    const QString split = folder(QStringLiteral("split files"));
    choose(merged);
    m_window->btnPDFSplitter->click();
    choose(split);
    closeWindow();

    // In the configuration folder, under the program's name.
    const QString settings = homePath(QStringLiteral("config/Quirevane/Quirevane.ini"));
    // The settings path is XDG_CONFIG_HOME/Quirevane/Quirevane.ini, i.e. under the config folder
    // init() set.
    QCOMPARE(WindowSettings::settingsFilePath(), settings);
    QVERIFY(QFileInfo::exists(settings));

    makeWindow();
    QCOMPARE(m_window->edtPath->text(), merged);
    m_window->btnPDFSplitter->click();
    QCOMPARE(m_window->edtPath->text(), split);
    m_window->btnPDFMerger->click();
    QCOMPARE(m_window->edtPath->text(), merged);
    QVERIFY(m_dialogs->messages.isEmpty());
}

// Proves a settings write happens only when the stored folder changes: choosing the same folder
// again and a close and reopen leave the file's time exactly as it was set.
void WindowSettingsTest::unchangedFolderIsNotWrittenAgain()
{
    const QString merged = folder(QStringLiteral("merged"));
    choose(merged);
    const QString settings = WindowSettings::settingsFilePath();
    QFile file(settings);
    QVERIFY(file.exists());
    const QByteArray written = [&] {
        QFile reading(settings);
        return reading.open(QIODevice::ReadOnly) ? reading.readAll() : QByteArray();
    }();
    QVERIFY(written.contains("outputFolder"));
    // Dated back, so any new write shows in the file's time.
    const QDateTime longAgo = QDateTime::currentDateTime().addDays(-30);
    // setFileTime needs an open file; ReadWrite opens it without truncating, which WriteOnly would
    // do.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
    file.close();

    choose(merged);
    closeWindow();
    makeWindow();
    QCOMPARE(QFileInfo(settings).lastModified(), longAgo);

    // Another folder is written.
    choose(folder(QStringLiteral("elsewhere")));
    QVERIFY(QFileInfo(settings).lastModified() > longAgo);
}

// Only the removed merge folder falls back; the split page keeps its own folder, and no message
// tells the user about the fallback.
void WindowSettingsTest::vanishedFolderFallsBackToTheDefault()
{
    const QString merged = folder(QStringLiteral("gone/merged"));
    const QString split = folder(QStringLiteral("still here"));
    choose(merged);
    m_window->btnPDFSplitter->click();
    choose(split);
    closeWindow();
    QVERIFY(QDir(homePath(QStringLiteral("gone"))).removeRecursively());

    makeWindow();
    QCOMPARE(m_window->edtPath->text(), mergeDefault());
    m_window->btnPDFSplitter->click();
    QCOMPARE(m_window->edtPath->text(), split);
    QVERIFY(m_dialogs->messages.isEmpty());
}

// One remembered dialog folder is shared by the Add and the split source dialogs: after answering
// reports/2026/q1.pdf, the next dialog opens in reports/2026; after manuals/guide.pdf, in manuals.
void WindowSettingsTest::fileDialogsOpenWhereTheyOpenedLast()
{
    const QString first = fixture(QStringLiteral("reports/2026/q1.pdf"), 1);
    const QString source = fixture(QStringLiteral("manuals/guide.pdf"), 2);
    // The first Add opens at home.
    addRows({first});
    QCOMPARE(m_dialogs->fileDialogCalls.last().folder, m_home->path());
    // The split source's dialog opens where Add's dialog was answered.
    m_window->btnPDFSplitter->click();
    m_dialogs->fileAnswers.enqueue({source});
    m_window->ui_split_page->btnPdfPathScan->click();
    QCOMPARE(m_dialogs->fileDialogCalls.last().folder, homePath(QStringLiteral("reports/2026")));
    QTRY_COMPARE(m_window->ui_split_page->leditPdfPath->text(), source);
    QVERIFY(waitForSplitSource(*m_window));
    // A cancelled dialog changes nothing.
    m_window->btnPDFMerger->click();
    // No answer is queued for this Add.
    m_window->ui_merge_page->btnAdd->click();
    QVERIFY(waitForFileChecks(*m_window));
    QCOMPARE(m_dialogs->fileDialogCalls.last().folder, homePath(QStringLiteral("manuals")));
    closeWindow();

    // The next run opens there too; once that folder is gone, at home again.
    makeWindow();
    m_window->ui_merge_page->btnAdd->click();
    QCOMPARE(m_dialogs->fileDialogCalls.last().folder, homePath(QStringLiteral("manuals")));
    closeWindow();
    QVERIFY(QDir(homePath(QStringLiteral("manuals"))).removeRecursively());
    makeWindow();
    m_window->btnPDFSplitter->click();
    m_window->ui_split_page->btnPdfPathScan->click();
    QCOMPARE(m_dialogs->fileDialogCalls.last().folder, m_home->path());
}

// Worked row: "folder under a file" types home/a file.txt/out, answers Create to the question,
// then expects the warning with %1 as that path and %2 as home/a file.txt, and no merge.
void WindowSettingsTest::typedFolderIsCheckedWhenAMergeStarts_data()
{
    QTest::addColumn<QString>("typed"); // relative to the home folder, or as typed
    QTest::addColumn<QString>("answer");
    // What the bar's folder is, and what a merge finds there.
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<bool>("merged");

    const QString missing = QStringLiteral("The output folder %1 does not exist. Create it?");
    QTest::newRow("existing folder") << "out" << QString() << QString() << QString() << true;
    QTest::newRow("missing folder, created") << "new/out"
                                             << "Create" << missing << QString() << true;
    QTest::newRow("missing folder, not created") << "new/out"
                                                 << "Cancel" << missing << QString() << false;
    QTest::newRow("a file") << "a file.txt" << QString() << QString()
                            << "%1 is a file, not a folder. Choose a folder for the files, or "
                               "type its path."
                            << false;
    QTest::newRow("folder under a file")
        << "a file.txt/out"
        << "Create" << missing
        << "The folder %1 cannot be created: %2 is a file, not a folder. Choose another output "
           "folder."
        << false;
    QTest::newRow("not a whole path")
        << "relative/out" << QString() << QString()
        << "%1 is not a whole path. Type the output folder's whole path, or choose it with the "
           "browse button."
        << false;
}

// Each row puts a file "a file.txt" and a folder "out" in home and one two-page row in the merge
// list, types the row's folder and merges.
void WindowSettingsTest::typedFolderIsCheckedWhenAMergeStarts()
{
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    QFETCH(QString, question);
    QFETCH(QString, warning);
    QFETCH(bool, merged);
    folder(QStringLiteral("out"));
    {
        QFile file(homePath(QStringLiteral("a file.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("in the way\n");
    }
    addRows({fixture(QStringLiteral("in/A.pdf"), 2)});
    // Rows starting with "relative" are typed as they stand, without the home prefix, so the bar
    // holds a path with no root.
    const bool relative = typed.startsWith(QLatin1String("relative"));
    const QString path = relative ? typed : homePath(typed);
    // Native separators match what a user on the platform types, and the messages are compared in
    // the same form.
    typeOutputFolder(QDir::toNativeSeparators(path));
    // Only rows that expect the question queue its answer; the others queue nothing.
    if (!answer.isEmpty())
        m_dialogs->actionAnswers.enqueue(answer);
    mergeAndWait();

    // A copy, so takeFirst() consumes messages in order, question before warning, without changing
    // the fake's list.
    QList<FakeDialogs::Message> messages = m_dialogs->messages;
    if (!question.isEmpty()) {
        QVERIFY(!messages.isEmpty());
        const FakeDialogs::Message asked = messages.takeFirst();
        QCOMPARE(asked.kind, QStringLiteral("question"));
        QCOMPARE(asked.title, QStringLiteral("Output Folder"));
        QCOMPARE(asked.text, question.arg(QDir::toNativeSeparators(path)));
        QCOMPARE(asked.actions, (QStringList{"Create", "Cancel"}));
    }
    if (!warning.isEmpty()) {
        QVERIFY(!messages.isEmpty());
        const FakeDialogs::Message refused = messages.takeFirst();
        QCOMPARE(refused.kind, QStringLiteral("warning"));
        QCOMPARE(refused.title, QStringLiteral("Warning"));
        const QString shown = QDir::toNativeSeparators(path);
        QCOMPARE(refused.text,
                 warning.contains(QLatin1String("%2"))
                     ? warning.arg(shown, QDir::toNativeSeparators(homePath("a file.txt")))
                     : warning.arg(shown));
    }
    // A merge that starts ends with its own message and writes one file; a refused folder
    // starts nothing, says nothing more and creates nothing.
    QCOMPARE(messages.size(), merged ? 1 : 0);
    QCOMPARE(filesIn(path).size(), merged ? 1 : 0);
    // A refused folder leaves no trace: the typed path is not a folder and, for the new/out rows,
    // not even its parent "new" was made.
    if (!merged) {
        QVERIFY(!QFileInfo(path).isDir());
        QVERIFY(!QFileInfo::exists(homePath(QStringLiteral("new"))));
    }
    // The folder a merge wrote into is the next run's.
    closeWindow();
    makeWindow();
    // Only a folder a merge wrote into is remembered; a refused or cancelled one leaves the next
    // run on the default.
    QCOMPARE(m_window->edtPath->text(), merged ? path : mergeDefault());
}

// The three-page source splits into three files, which the second attempt waits for.
void WindowSettingsTest::missingFolderOfASplitIsCreatedWhenAsked()
{
    const QString source = fixture(QStringLiteral("in/guide.pdf"), 3);
    m_window->btnPDFSplitter->click();
    m_dialogs->fileAnswers.enqueue({source});
    m_window->ui_split_page->btnPdfPathScan->click();
    QTRY_COMPARE(m_window->ui_split_page->leditPdfPath->text(), source);
    QVERIFY(waitForSplitSource(*m_window));
    const QString out = homePath(QStringLiteral("split/here"));
    typeOutputFolder(out);

    // Cancel: no folder, no split.
    m_window->btnSplit->click();
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].kind, QStringLiteral("question"));
    QVERIFY(!QFileInfo::exists(out));
    QVERIFY(!m_window->workingControlsBusy());

    // Create: the folder is made and the split writes into it.
    m_dialogs->actionAnswers.enqueue(QStringLiteral("Create"));
    // The question is asked again on the second click, so a cancelled answer is not remembered.
    m_window->btnSplit->click();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->workingControlsBusy() && filesIn(out).size() == 3, 60000);
    QCOMPARE(m_dialogs->messages[1].kind, QStringLiteral("question"));
    QCOMPARE(m_dialogs->messages[1].text,
             QStringLiteral("The output folder %1 does not exist. Create it?").arg(out));
    closeWindow();
    makeWindow();
    m_window->btnPDFSplitter->click();
    QCOMPARE(m_window->edtPath->text(), out);
}

// A folder typed into the bar, without the browse button, belongs to the merge page alone: the
// split page still shows its default.
void WindowSettingsTest::typedFolderStaysWithItsPage()
{
    const QString typed = folder(QStringLiteral("typed"));
    typeOutputFolder(typed);
    m_window->btnPDFSplitter->click();
    QCOMPARE(m_window->edtPath->text(), splitDefault());
    m_window->btnPDFMerger->click();
    QCOMPARE(m_window->edtPath->text(), typed);
    // The chooser starts there.
    m_window->btnScan->click();
    QCOMPARE(m_dialogs->folderDialogCalls.last().folder, typed);
    // While a job may take the folder, it cannot be changed.
    m_window->enable_btn(false);
    QVERIFY(m_window->edtPath->isReadOnly());
    m_window->enable_btn(true);
    QVERIFY(!m_window->edtPath->isReadOnly());
}

QTEST_MAIN(WindowSettingsTest)
#include "tst_window_settings.moc"
