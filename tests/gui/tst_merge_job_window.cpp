// The merge job as the user sees it: the checks before it starts, the busy state of the
// working controls and the progress dialog while it runs, and what the user is told at
// its end, with the real PDF tool.
#include "app/info.h"
#include "app/main_window.h"
#include "pages/merge_flow.h"
#include "pages/pdf_merge_page.h"
#include "pdf/background_jobs.h"
#include "pdf/merge_plan.h"
#include "support/fake_dialogs.h"
#include "support/fake_tool_control.h"
#include "support/fixture_pdf.h"
#include "support/window_waits.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

const int jobTimeoutMs = 60000;

const QString progressBarStyle = QStringLiteral(
    "QProgressBar { border: 1px solid #98cdf1; text-align: center; width: 100px; height: 20px; "
    "} QProgressBar::chunk { background-color: rgb(0, 153, 255); width: 10px; margin: 0.5px; }");

struct Skin
{
    const char* button;
    QString enabled;
    QString disabled;
};

// The six buttons that change their face with the busy state, as the skin defines them.
const Skin workingSkins[] = {
    {"btnMerge",
     "QPushButton#btnMerge{border-image: url(:/images/merge-normal-button.png);}"
     "QPushButton#btnMerge:hover{border-image: url(:/images/merge-hover-button.png);}"
     "QPushButton#btnMerge:pressed{border-image: url(:/images/merge-pressed-button.png);}",
     "QPushButton#btnMerge{border-image: url(:/images/merge-disabled-button.png);}"},
    {"btnSplit",
     "QPushButton#btnSplit{border-image: url(:/images/split-normal-button.png);}"
     "QPushButton#btnSplit:hover{border-image: url(:/images/split-hover-button.png);}"
     "QPushButton#btnSplit:pressed{border-image: url(:/images/split-pressed-button.png);}",
     "QPushButton#btnSplit{border-image: url(:/images/split-disabled-button.png);}"},
    {"btnAdd",
     "QPushButton#btnAdd {border-image: url(:/images/add-normal.png);}"
     "QPushButton#btnAdd:hover {border-image: url(:/images/add-hover.png);}"
     "QPushButton#btnAdd:pressed {border-image: url(:/images/add-pressed.png);}",
     "QPushButton#btnAdd {border-image: url(:/images/add-disabled.png);}"},
    {"btnDel",
     "QPushButton#btnDel {border-image: url(:/images/delete-normal.png);}"
     "QPushButton#btnDel:hover {border-image: url(:/images/delete-hover.png);}"
     "QPushButton#btnDel:pressed {border-image: url(:/images/delete-pressed.png);}",
     "QPushButton#btnDel {border-image: url(:/images/delete-diabled.png);}"},
    {"btnUp",
     "QPushButton#btnUp {border-image: url(:/images/up-normal.png);}"
     "QPushButton#btnUp:hover {border-image: url(:/images/Up-hover.png);}"
     "QPushButton#btnUp:pressed {border-image: url(:/images/Up-pressed.png);}",
     "QPushButton#btnUp {border-image: url(:/images/up-disabled.png);}"},
    {"btnDown",
     "QPushButton#btnDown {border-image: url(:/images/down-normal.png);}"
     "QPushButton#btnDown:hover {border-image: url(:/images/Down-hover.png);}"
     "QPushButton#btnDown:pressed {border-image: url(:/images/Down-pressed.png);}",
     "QPushButton#btnDown {border-image: url(:/images/down-disabled.png);}"},
};

const QRegularExpression mergeFileName(QStringLiteral("^merge\\d{14}(-\\d+)?\\.pdf$"));

} // namespace

class MergeJobWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void emptyOutputFolderIsRefused();
    void nothingToMergeSaysWhy();
    void mergesChosenPagesInListOrder();
    void fileProtectedSinceItWasAddedIsLeftOut();
    void busyStateWhileTheJobRuns();
    void progressEndsOnlyWithTheFileInPlace();
    void failedMergeIsReportedAsFailure();
    void folderGoneBeforeTheJobIsToldInTheSystemsWords();
    void existingFilesOfThatSecondAreNotOverwritten();
    void toolGoneAtMergeTimeIsReported();
    void lostBookmarksAreToldWithTheSuccess();
    void endMessageOpensTheResult_data();
    void endMessageOpensTheResult();
    void realEndMessageBox_data();
    void realEndMessageBox();

private:
    std::unique_ptr<FakeDialogs> dialogs;
    std::unique_ptr<QTemporaryDir> work;
    std::unique_ptr<MainWindow> window;

    void makeWindow();
    QString workPath(const QString& relative) const { return work->filePath(relative); }
    QString outputFolder() const { return workPath(QStringLiteral("out")); }
    QString fixture(const QString& label, int pages);
    // Adds files through the Add button, as the user does.
    void add(const QStringList& paths);
    // Clicks Merge and waits until the files have been tested again and the merge has
    // started, or not. atStart, when given, runs at the moment the merge starts (or
    // would have), before the event loop turns again.
    void merge(const std::function<void()>& atStart = {});
    void setRange(int row, const QString& range);
    QPushButton* button(const char* name) const;
    QStringList outputFiles() const;
    void waitForMessage();
    void verifyIdle();
    // Checks that the one message shown tells a failed merge, in two lines, and gives its
    // second line: the reason.
    void verifyFailureMessage(QString* reason);
    // The first line of the end message of a merge that wrote name into the output folder.
    QString mergedLine(const QString& filesAndPages, const QString& name) const;
    // Checks the message at the end of a merge that wrote one file, the first one shown,
    // and returns the file's name.
    QString verifyMergeDoneMessage();
};

void MergeJobWindowTest::init()
{
    dialogs = std::make_unique<FakeDialogs>();
    work = std::make_unique<QTemporaryDir>();
    QVERIFY(work->isValid());
    QVERIFY(QDir(work->path()).mkdir(QStringLiteral("out")));
    // The window makes its default folders in the home folder.
    qputenv("HOME", QFile::encodeName(work->path()));
    qunsetenv("XDG_DATA_HOME");
    QVERIFY(QDir(work->path()).mkdir(QStringLiteral("Quirevane")));
    info::CMD_QPDF = qEnvironmentVariable("QUIREVANE_TEST_QPDF");
}

void MergeJobWindowTest::cleanup()
{
    BackgroundJobs::instance().waitForAll();
    window.reset();
    dialogs.reset();
    work.reset();
}

void MergeJobWindowTest::makeWindow()
{
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->edtPath->setText(outputFolder());
}

QString MergeJobWindowTest::fixture(const QString& label, int pages)
{
    const QString path = workPath(label + QStringLiteral(".pdf"));
    if (!FixturePdf::writeMarkedPdf(path, pages, label))
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

void MergeJobWindowTest::add(const QStringList& paths)
{
    dialogs->fileAnswers.enqueue(paths);
    window->ui_merge_page->btnAdd->click();
    QVERIFY(waitForFileChecks(*window));
}

void MergeJobWindowTest::merge(const std::function<void()>& atStart)
{
    QMetaObject::Connection hook;
    if (atStart)
        hook = connect(window.get(), &MainWindow::fileChecksFinished, this, atStart);
    window->btnMerge->click();
    QVERIFY(waitForFileChecks(*window));
    disconnect(hook);
}

void MergeJobWindowTest::setRange(int row, const QString& range)
{
    // What a confirmed page-selection dialog leaves in the row.
    window->mergeFlow()->setRowRange(row, range);
}

QPushButton* MergeJobWindowTest::button(const char* name) const
{
    return window->findChild<QPushButton*>(QLatin1String(name));
}

QStringList MergeJobWindowTest::outputFiles() const
{
    return QDir(outputFolder()).entryList(QDir::Files, QDir::Name);
}

void MergeJobWindowTest::waitForMessage()
{
    QTRY_VERIFY_WITH_TIMEOUT(!dialogs->messages.isEmpty(), jobTimeoutMs);
}

QString MergeJobWindowTest::mergedLine(const QString& filesAndPages, const QString& name) const
{
    return QStringLiteral("Merged %1 into %2 in %3.").arg(filesAndPages, name, outputFolder());
}

QString MergeJobWindowTest::verifyMergeDoneMessage()
{
    waitForMessage();
    const QStringList files = outputFiles();
    // An action chosen in it may have led to another message.
    if (dialogs->messages.isEmpty() || files.size() != 1)
        return QString();
    const FakeDialogs::Message& message = dialogs->messages[0];
    if (message.kind != QLatin1String("information") ||
        message.title != QLatin1String("Information") ||
        message.actions != QStringList{"Open file", "Show in folder"})
        return QString();
    return files[0];
}

// The working controls are usable again, with their enabled faces; Delete, Up and Down
// where the selection gives them something to do (the list's own tests go through every
// case).
void MergeJobWindowTest::verifyFailureMessage(QString* reason)
{
    QCOMPARE(dialogs->messages.size(), 1);
    const FakeDialogs::Message& message = dialogs->messages[0];
    QCOMPARE(message.kind, QStringLiteral("warning"));
    QCOMPARE(message.title, QStringLiteral("Warning"));
    const QStringList lines = message.text.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].contains(QStringLiteral("failed")), qPrintable(message.text));
    QVERIFY2(!message.text.contains(QStringLiteral("Merged")), qPrintable(message.text));
    *reason = lines[1];
}

void MergeJobWindowTest::verifyIdle()
{
    QTRY_VERIFY_WITH_TIMEOUT(window->btnMerge->isEnabled(), jobTimeoutMs);
    const QTableWidget* list = window->ui_merge_page->tabwidgetMerge;
    const bool selected = list->selectionModel()->hasSelection();
    const int current = list->currentRow();
    const QMap<QString, bool> listButtons{
        {QStringLiteral("btnDel"), selected},
        {QStringLiteral("btnUp"), selected && current > 0},
        {QStringLiteral("btnDown"), selected && current >= 0 && current < list->rowCount() - 1}};
    for (const Skin& skin : workingSkins) {
        const bool enabled = listButtons.value(QLatin1String(skin.button), true);
        QVERIFY2(button(skin.button)->isEnabled() == enabled, skin.button);
        QCOMPARE(button(skin.button)->styleSheet(), enabled ? skin.enabled : skin.disabled);
    }
    QVERIFY(window->btnScan->isEnabled());
}

void MergeJobWindowTest::emptyOutputFolderIsRefused()
{
    makeWindow();
    add({fixture(QStringLiteral("A"), 2)});
    window->edtPath->clear();
    merge();

    QCOMPARE(dialogs->messages.size(), 1);
    QCOMPARE(dialogs->messages[0].kind, QStringLiteral("information"));
    QCOMPARE(dialogs->messages[0].title, QStringLiteral("Warning"));
    QCOMPARE(dialogs->messages[0].text, QStringLiteral("Output Folder is empty"));
    QVERIFY(!window->dlgMergeProgress);
    QVERIFY(window->btnMerge->isEnabled());
}

// A click that merges nothing says why, and how to mend it.
void MergeJobWindowTest::nothingToMergeSaysWhy()
{
    makeWindow();
    merge();
    QCOMPARE(dialogs->messages.size(), 1);
    QCOMPARE(dialogs->messages[0].kind, QStringLiteral("information"));
    QCOMPARE(dialogs->messages[0].title, QStringLiteral("Warning"));
    QCOMPARE(dialogs->messages[0].text,
             QStringLiteral("There is nothing to merge: the list is empty. Add PDF files with "
                            "Add, or drop them on the list."));

    // Only a locked file (shown so since it was listed) and a file without a range.
    const QString locked = workPath(QStringLiteral("locked.pdf"));
    QVERIFY(FixturePdf::writeUserPasswordCopy(fixture(QStringLiteral("L"), 2), locked));
    add({locked, fixture(QStringLiteral("B"), 2)});
    setRange(1, QStringLiteral("  "));
    dialogs->messages.clear(); // the protected-file warning of Add
    merge();

    QCOMPARE(dialogs->messages.size(), 1);
    QCOMPARE(dialogs->messages[0].kind, QStringLiteral("warning"));
    QCOMPARE(dialogs->messages[0].title, QStringLiteral("Warning"));
    QCOMPARE(dialogs->messages[0].text,
             QStringLiteral("Nothing was merged: none of the listed files can be merged now.\n"
                            "This file is locked with a password: click the lock in its row and "
                            "type the password.\n") +
                 locked);
    QVERIFY(!window->dlgMergeProgress);
    QCOMPARE(BackgroundJobs::instance().runningCount(), 0);
    QVERIFY(window->btnMerge->isEnabled());
    QVERIFY(outputFiles().isEmpty());
}

void MergeJobWindowTest::mergesChosenPagesInListOrder()
{
    makeWindow();
    add({fixture(QStringLiteral("A"), 3), fixture(QStringLiteral("B"), 5),
         fixture(QStringLiteral("C"), 4), fixture(QStringLiteral("D"), 2)});
    // Row 0 keeps "All Pages".
    setRange(1, QStringLiteral("2,4-5"));
    setRange(2, QStringLiteral("1-z"));
    setRange(3, QStringLiteral("2"));
    merge();
    const QStringList files{verifyMergeDoneMessage()};
    QCOMPARE(dialogs->messages.size(), 1);
    QVERIFY2(mergeFileName.match(files[0]).hasMatch(), qPrintable(files[0]));
    // 3 + 3 + 4 + 1 pages.
    QCOMPARE(dialogs->messages[0].text, mergedLine(QStringLiteral("4 files (11 pages)"), files[0]));
    QCOMPARE(dialogs->messages[0].details, QString());

    QString error;
    const QStringList pages =
        FixturePdf::readPageMarkers(QDir(outputFolder()).filePath(files[0]), &error);
    const QStringList expected = FixturePdf::markers(QStringLiteral("A"), 1, 3) +
                                 QStringList{FixturePdf::marker(QStringLiteral("B"), 2),
                                             FixturePdf::marker(QStringLiteral("B"), 4),
                                             FixturePdf::marker(QStringLiteral("B"), 5)} +
                                 FixturePdf::markers(QStringLiteral("C"), 1, 4) +
                                 QStringList{FixturePdf::marker(QStringLiteral("D"), 2)};
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(pages, expected);
    verifyIdle();
    // File choosers list the merged file under "Recent".
    QFile recent(QDir(work->path()).filePath(QStringLiteral(".local/share/recently-used.xbel")));
    QVERIFY(recent.open(QIODevice::ReadOnly));
    QVERIFY(recent.readAll().contains(
        QUrl::fromLocalFile(QDir(outputFolder()).filePath(files[0])).toEncoded()));
}

void MergeJobWindowTest::fileProtectedSinceItWasAddedIsLeftOut()
{
    makeWindow();
    const QString second = fixture(QStringLiteral("B"), 2);
    add({fixture(QStringLiteral("A"), 1), second, fixture(QStringLiteral("C"), 1)});
    // Between Add and Merge the second file is replaced by a locked one.
    const QString locked = workPath(QStringLiteral("locked.pdf"));
    QVERIFY(FixturePdf::writeUserPasswordCopy(second, locked));
    QVERIFY(QFile::remove(second));
    QVERIFY(QFile::rename(locked, second));
    merge();
    const QStringList files{verifyMergeDoneMessage()};
    QCOMPARE(dialogs->messages.size(), 1);
    QVERIFY(!files[0].isEmpty());

    // The result lacks pages the user asked for, so the message names the file and how to
    // bring it in.
    QCOMPARE(dialogs->messages[0].text,
             mergedLine(QStringLiteral("2 files (2 pages)"), files[0]) +
                 QStringLiteral("\n1 listed file was left out.\n"
                                "This file is locked with a password: click the lock in its row "
                                "and type the password.\n") +
                 second);
    QCOMPARE(FixturePdf::readPageMarkers(QDir(outputFolder()).filePath(files[0])),
             (QStringList{FixturePdf::marker(QStringLiteral("A"), 1),
                          FixturePdf::marker(QStringLiteral("C"), 1)}));
}

void MergeJobWindowTest::busyStateWhileTheJobRuns()
{
    makeWindow();
    add({fixture(QStringLiteral("A"), 2)});
    // One row, selected: Delete is enabled, Up and Down are not.
    window->ui_merge_page->tabwidgetMerge->selectRow(0);
    QVERIFY(window->ui_merge_page->btnDel->isEnabled());
    QVERIFY(!window->ui_merge_page->btnUp->isEnabled());
    QVERIFY(!window->ui_merge_page->btnDown->isEnabled());
    const QString scanSkin = window->btnScan->styleSheet();

    // The state the user sees while the tool runs, taken as the merge starts: the worker
    // reports through queued calls, so nothing has ended yet.
    QMap<QString, QPair<bool, QString>> faces;
    bool scanEnabled = true;
    QString scanFace;
    QPointer<QProgressDialog> progress;
    merge([&] {
        for (const Skin& skin : workingSkins)
            faces[skin.button] = {button(skin.button)->isEnabled(),
                                  button(skin.button)->styleSheet()};
        scanEnabled = window->btnScan->isEnabled();
        scanFace = window->btnScan->styleSheet();
        progress = window->dlgMergeProgress;
        QVERIFY(progress);
        // Reading the files prints nothing: the bar is busy, without values.
        QCOMPARE(progress->labelText(), QStringLiteral("Reading 1 file\u2026"));
        QCOMPARE(progress->minimum(), 0);
        QCOMPARE(progress->maximum(), 0);
    });
    for (const Skin& skin : workingSkins)
        QCOMPARE(faces.value(skin.button), qMakePair(false, skin.disabled));
    QVERIFY(!scanEnabled);
    QCOMPARE(scanFace, scanSkin);

    QVERIFY(progress);
    QCOMPARE(progress->parentWidget(), window.get());
    QVERIFY(!progress->isModal());
    QCOMPARE(progress->windowTitle(), QStringLiteral("Merge"));
    const auto* bar = progress->findChild<QProgressBar*>();
    QVERIFY(bar);
    QCOMPARE(bar->styleSheet(), progressBarStyle);
    const auto* cancel = progress->findChild<QPushButton*>();
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));

    waitForMessage();
    // At 100 the dialog resets and closes.
    QVERIFY(!progress->isVisible());
    // After the job the row is still selected: Delete is enabled again, Up and Down are not,
    // as there is nowhere to move it.
    verifyIdle();
    QVERIFY(window->ui_merge_page->btnDel->isEnabled());
    QVERIFY(!window->ui_merge_page->btnUp->isEnabled());
    QCOMPARE(window->btnScan->styleSheet(), scanSkin);
}

// With the real tool: the bar follows the tool's percentages while it writes, never moves
// back, and reaches its end only once the merged file stands under its name.
void MergeJobWindowTest::progressEndsOnlyWithTheFileInPlace()
{
    makeWindow();
    add({fixture(QStringLiteral("A"), 40), fixture(QStringLiteral("B"), 30)});
    QVector<QPair<int, bool>> values;
    QPointer<QProgressDialog> progress;
    merge([&] {
        progress = window->dlgMergeProgress;
        QVERIFY(progress);
        connect(progress->findChild<QProgressBar*>(), &QProgressBar::valueChanged, this,
                [&](int value) {
                    values.append({value, outputFiles().size() == 1});
                });
    });
    QVERIFY(progress);
    const QString file = verifyMergeDoneMessage();
    QVERIFY(!file.isEmpty());
    QCOMPARE(outputFiles().size(), 1);
    int highest = 0;
    bool ended = false;
    for (const auto& value : values) {
        // The dialog resets itself to its start once it has shown its end.
        if (ended)
            break;
        QVERIFY2(value.first >= highest, qPrintable(QString::number(value.first)));
        highest = value.first;
        ended = value.first == 100;
        if (ended)
            QVERIFY(value.second);
    }
    QVERIFY(ended);
    QVERIFY(!progress->isVisible());
    verifyIdle();
}

void MergeJobWindowTest::failedMergeIsReportedAsFailure()
{
    makeWindow();
    add({fixture(QStringLiteral("A"), 2)});
    // The real tool does everything, except that each run that writes the merged file fails
    // as on a full disk: the stand-in answers them with the tool's words, naming the file.
    // The plain merge run fails so, and the run that would add the outline to its file.
    FakeToolControl tool(work->path());
    tool.passOnExcept(FixturePdf::realToolPath(), {QStringLiteral("--update-from-json=*")});
    tool.setStderr("qpdf: " + QFile::encodeName(outputFolder()) +
                   "/.merge.pdf.part: write failed: No space left on device\n");
    tool.setExitStatus(2);
    QVERIFY(QDir(work->path()).mkpath(QStringLiteral("disk/full")));
    tool.setNoRoomWhile(workPath(QStringLiteral("disk")), QStringLiteral("full"));
    window->setPdfTool(PdfTool(FakeToolControl::path()));
    merge();
    waitForMessage();

    QString reason;
    verifyFailureMessage(&reason);
    if (QTest::currentTestFailed())
        return;
    const FakeDialogs::Message& message = dialogs->messages[0];
    // The tool's own reason names the output it could not write.
    QVERIFY2(reason.contains(outputFolder()), qPrintable(message.text));
    QVERIFY2(reason.contains(QStringLiteral("No space left on device")), qPrintable(message.text));
    // The tool's whole report stays at hand under the box's details.
    QVERIFY2(message.details.contains(reason), qPrintable(message.details));
    QCOMPARE(message.actions, QStringList());
    QVERIFY(!window->dlgMergeProgress->isVisible());
    // Nothing is left of the failed write, not even a part file.
    QVERIFY(QDir(outputFolder())
                .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)
                .isEmpty());
    // The last try was the plain merge into the output folder.
    QVERIFY(tool.loggedRuns().last().last().startsWith(outputFolder() + QLatin1Char('/')));
    verifyIdle();
}

// The output folder is there when Merge is clicked (a missing one is offered to be created
// first) but goes while the files are tested again.
void MergeJobWindowTest::folderGoneBeforeTheJobIsToldInTheSystemsWords()
{
    makeWindow();
    add({fixture(QStringLiteral("A"), 2)});
    FakeToolControl tool(work->path());
    tool.passOnExcept(FixturePdf::realToolPath(), {QStringLiteral("--answered-by-the-stand-in")});
    tool.holdRuns();
    window->setPdfTool(PdfTool(FakeToolControl::path()));
    window->btnMerge->click();
    QVERIFY(QTest::qWaitFor([&] { return !tool.loggedRuns().isEmpty(); }, jobTimeoutMs));
    QVERIFY(QDir(outputFolder()).removeRecursively());
    tool.releaseRuns();
    QVERIFY(waitForFileChecks(*window));
    waitForMessage();

    QString reason;
    verifyFailureMessage(&reason);
    if (QTest::currentTestFailed())
        return;
    const FakeDialogs::Message& message = dialogs->messages[0];
    // The job's private folder cannot be made there, so the tool does not run: the reason
    // names the folder in the system's words, and there are no details from the tool.
    QVERIFY2(reason.contains(outputFolder()), qPrintable(message.text));
    QVERIFY2(reason.contains(QStringLiteral("No such file or directory")),
             qPrintable(message.text));
    QVERIFY2(message.details.isEmpty(), qPrintable(message.details));
    QCOMPARE(message.actions, QStringList());
    QVERIFY(!window->dlgMergeProgress->isVisible());
    QVERIFY(!QFileInfo::exists(outputFolder()));
    // The re-test, and the merge run started beside it at the click when it made its
    // private folder before the output folder went, were the only runs: the job, which
    // found no folder, started none.
    int mergeRuns = 0;
    for (const QStringList& run : tool.loggedRuns())
        mergeRuns += run.contains(QStringLiteral("--pages")) ? 1 : 0;
    QVERIFY(mergeRuns <= 1);
    QCOMPARE(tool.loggedRuns().size(), 1 + mergeRuns);
    verifyIdle();
}

void MergeJobWindowTest::existingFilesOfThatSecondAreNotOverwritten()
{
    makeWindow();
    add({fixture(QStringLiteral("A"), 2)});
    // Earlier results under every name the next minute could give.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList earlier;
    for (int second = 0; second < 60; ++second) {
        const QString name = QStringLiteral("merge") +
                             now.addSecs(second).toString(QStringLiteral("yyyyMMddHHmmss")) +
                             QStringLiteral(".pdf");
        QFile file(QDir(outputFolder()).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("earlier result");
        earlier << name;
    }
    merge();
    waitForMessage();
    QCOMPARE(dialogs->messages.size(), 1);
    QVERIFY2(dialogs->messages[0].text.startsWith(QStringLiteral("Merged 1 file (2 pages) into ")),
             qPrintable(dialogs->messages[0].text));

    for (const QString& name : qAsConst(earlier)) {
        QFile file(QDir(outputFolder()).filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("earlier result"));
    }
    QStringList added = outputFiles();
    for (const QString& name : qAsConst(earlier))
        added.removeOne(name);
    QCOMPARE(added.size(), 1);
    QVERIFY2(added[0].endsWith(QStringLiteral("-2.pdf")), qPrintable(added[0]));
    // The message names the file that was written, not the name that was taken.
    QCOMPARE(dialogs->messages[0].text, mergedLine(QStringLiteral("1 file (2 pages)"), added[0]));
    QCOMPARE(FixturePdf::readPageMarkers(QDir(outputFolder()).filePath(added[0])),
             FixturePdf::markers(QStringLiteral("A"), 1, 2));
}

void MergeJobWindowTest::toolGoneAtMergeTimeIsReported()
{
    const QString toolLink = workPath(QStringLiteral("qpdf"));
    QVERIFY(QFile::link(info::CMD_QPDF, toolLink));
    info::CMD_QPDF = toolLink;
    makeWindow();
    add({fixture(QStringLiteral("A"), 2)});
    QCOMPARE(window->listedRowCount(), 1);
    QVERIFY(QFile::remove(toolLink));

    merge();
    QCOMPARE(dialogs->messages.size(), 1);
    QCOMPARE(dialogs->messages[0].kind, QStringLiteral("warning"));
    QCOMPARE(dialogs->messages[0].title, QStringLiteral("Warning"));
    QCOMPARE(dialogs->messages[0].text, toolStartFailureText(toolLink));
    QVERIFY(!window->dlgMergeProgress);
    QCOMPARE(BackgroundJobs::instance().runningCount(), 0);
    QVERIFY(window->btnMerge->isEnabled());
}

// A file whose outline cannot be read (a loop the memory limit stops) is merged all the
// same; the success message adds one line that names it, and its details say why.
void MergeJobWindowTest::lostBookmarksAreToldWithTheSuccess()
{
    makeWindow();
    FixturePdf::Extras damaged;
    damaged.outlineLoop = true;
    const QString looped = workPath(QStringLiteral("looped.pdf"));
    QVERIFY(FixturePdf::writeMarkedPdf(looped, 2, QStringLiteral("L"), damaged));
    add({fixture(QStringLiteral("A"), 2), looped});
    window->btnMerge->click();
    const QString file = verifyMergeDoneMessage();
    QVERIFY(!file.isEmpty());
    QCOMPARE(dialogs->messages[0].text,
             mergedLine(QStringLiteral("2 files (4 pages)"), file) +
                 QStringLiteral("\nThe bookmarks of looped.pdf could not be kept."));
    const QRegularExpression why(QStringLiteral(
        "^looped\\.pdf: reading its bookmarks needed more than the \\d+ MiB of memory a query "
        "may take\\.$"));
    QVERIFY2(why.match(dialogs->messages[0].details).hasMatch(),
             qPrintable(dialogs->messages[0].details));
    const QStringList files = outputFiles();
    QCOMPARE(files.size(), 1);
    QCOMPARE(FixturePdf::readPageMarkers(QDir(outputFolder()).filePath(files[0])),
             FixturePdf::markers(QStringLiteral("A"), 1, 2) +
                 FixturePdf::markers(QStringLiteral("L"), 1, 2));
    verifyIdle();
}

void MergeJobWindowTest::endMessageOpensTheResult_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("desktopTakesIt");
    // "file", "folder" or nothing.
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("warning");

    QTest::newRow("open file") << "Open file" << true << "file" << QString();
    QTest::newRow("show in folder") << "Show in folder" << true << "folder" << QString();
    QTest::newRow("close") << QString() << true << QString() << QString();
    QTest::newRow("no program for PDF files")
        << "Open file" << false << "file"
        << "<file> could not be opened: no program to show PDF "
           "files was found.";
    QTest::newRow("no file manager")
        << "Show in folder" << false << "folder"
        << "The folder <folder> could not be opened: no file manager was "
           "found.";
}

void MergeJobWindowTest::endMessageOpensTheResult()
{
    QFETCH(QString, answer);
    QFETCH(bool, desktopTakesIt);
    QFETCH(QString, opened);
    QFETCH(QString, warning);
    makeWindow();
    add({fixture(QStringLiteral("A"), 2)});
    if (!answer.isEmpty())
        dialogs->actionAnswers.enqueue(answer);
    dialogs->openUrlAnswer = desktopTakesIt;
    merge();
    const QString file = verifyMergeDoneMessage();
    QVERIFY(!file.isEmpty());
    const QString path = QDir(outputFolder()).filePath(file);

    QList<QUrl> urls;
    if (opened == QLatin1String("file"))
        urls << QUrl::fromLocalFile(path);
    else if (opened == QLatin1String("folder"))
        urls << QUrl::fromLocalFile(outputFolder());
    QTRY_COMPARE(dialogs->openedUrls, urls);
    if (warning.isEmpty()) {
        QCOMPARE(dialogs->messages.size(), 1);
    } else {
        QCOMPARE(dialogs->messages.size(), 2);
        QCOMPARE(dialogs->messages[1].kind, QStringLiteral("warning"));
        QCOMPARE(dialogs->messages[1].text,
                 warning.replace(QStringLiteral("<file>"), file)
                     .replace(QStringLiteral("<folder>"), outputFolder()));
    }
    verifyIdle();
}

void MergeJobWindowTest::realEndMessageBox_data()
{
    // The button to click by its text, or "Escape" for the key.
    QTest::addColumn<QString>("click");
    QTest::addColumn<QString>("details");
    QTest::addColumn<int>("answer");

    QTest::newRow("open file") << "Open file" << QString() << 0;
    QTest::newRow("show in folder") << "Show in folder" << QString() << 1;
    QTest::newRow("close") << "Close" << QString() << -1;
    QTest::newRow("escape, with details")
        << "Escape"
        << "a.pdf: reading its bookmarks needed more memory" << -1;
}

// The seam's real box: an information with the actions and a Close button, Close the default
// and what Escape does, the details under their button.
void MergeJobWindowTest::realEndMessageBox()
{
    QFETCH(QString, click);
    QFETCH(QString, details);
    QFETCH(int, answer);
    Dialogs::install(nullptr);
    QStringList buttonTexts;
    QString shownDetails = QStringLiteral("<not shown>");
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool closeIsDefault = false;
    bool closeIsEscape = false;
    bool closed = false;
    // Noted, not verified, here: the box must close whatever happens.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        icon = box->icon();
        shownDetails = box->detailedText();
        QAbstractButton* toClick = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            if (box->buttonRole(button) == QMessageBox::ActionRole)
                continue; // "Show Details..."
            const QString text = button->text().remove(QLatin1Char('&'));
            buttonTexts << text;
            if (text == click)
                toClick = button;
        }
        QAbstractButton* close = box->button(QMessageBox::Close);
        closeIsDefault = close && box->defaultButton() == close;
        closeIsEscape = close && box->escapeButton() == close;
        if (toClick)
            toClick->click();
        else if (click == QLatin1String("Escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        closed = !box->isVisible();
        if (!closed)
            box->reject();
    });
    const int chosen = Dialogs::current().informationWithActions(
        nullptr, QStringLiteral("Information"), QStringLiteral("Merged 1 file (2 pages) into x."),
        details, {QStringLiteral("Open file"), QStringLiteral("Show in folder")});
    Dialogs::install(dialogs.get());
    QVERIFY(closed);
    QCOMPARE(chosen, answer);
    QCOMPARE(icon, QMessageBox::Information);
    QCOMPARE(buttonTexts, (QStringList{"Open file", "Show in folder", "Close"}));
    QVERIFY(closeIsDefault);
    QVERIFY(closeIsEscape);
    QCOMPARE(shownDetails, details);
}

QTEST_MAIN(MergeJobWindowTest)
#include "tst_merge_job_window.moc"
