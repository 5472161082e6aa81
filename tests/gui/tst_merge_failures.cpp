// Merges that fail on one of their files, and files without pages, with the real PDF tool.
// A file whose page tree loops back on itself reads a page count but breaks the merge; the
// warning must name that file (not another one the tool only warned about), show its row,
// and offer to merge the others without it. A file without pages is left out and named.
#include "app/info.h"
#include "app/main_window.h"
#include "pages/merge_flow.h"
#include "pages/pdf_merge_page.h"
#include "pdf/background_jobs.h"
#include "pdf/merge_plan.h"
#include "support/bad_files.h"
#include "support/fake_dialogs.h"
#include "support/fixture_pdf.h"
#include "support/window_waits.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <memory>

namespace {

const int jobTimeoutMs = 120000;
const QString mergeWithoutIt = QStringLiteral("Merge without it");
// Exit status of the tool: 2 for an error, 3 for success with warnings.
const int toolError = 2;
const int toolWarnings = 3;

// One file of a case: "good", "loop", "repairable" or "zero" (a file without pages).
struct CaseFile
{
    QString kind;
    QString label;
    int pages;
};

FixturePdf::Extras loopingPageTree()
{
    FixturePdf::Extras extras;
    extras.pageTreeLoop = true;
    return extras;
}

} // namespace

Q_DECLARE_METATYPE(QList<CaseFile>)

class MergeFailuresTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void fixturesAreWhatTheyClaim();
    void mergeWithoutTheFileAtFault_data();
    void mergeWithoutTheFileAtFault();
    void leftOutUntilItsPagesAreChosenAgain();
    void fileWithoutPagesIsLeftOutAndNamed();
    void nothingLeftToMerge();
    void realWarningBoxShowsDetailsAndActions_data();
    void realWarningBoxShowsDetailsAndActions();

private:
    QString workPath(const QString& name) const { return m_dir->filePath(name); }
    QString outputFolder() const { return workPath(QStringLiteral("out")); }
    QString sourcePath(const QString& label) const
    {
        return workPath(QStringLiteral("in/%1.pdf").arg(label));
    }
    // Writes the file of the case (once per label) and returns its path.
    QString write(const CaseFile& file);
    void makeWindow();
    void add(const QStringList& paths);
    void waitForMessages(int count);
    void chooseAllPagesAgain(int row);
    QTableWidget* table() const { return m_window->ui_merge_page->tabwidgetMerge; }
    CellControl* rangeCell(int row) const
    {
        return qobject_cast<CellControl*>(table()->cellWidget(row, RangeColumn));
    }
    QList<int> selectedRows() const;
    // Everything in the output folder, hidden part files included.
    QStringList outputEntries() const;
    void verifyShownLeftOut(int row, const QString& reasonPiece);
    void verifyShownMerged(int row);
    // The end message of a merge of files (pages in all) into name in the output folder,
    // with the files told left out.
    QString mergedText(int files, int pages, const QString& name, const MergePlan& told) const;

    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MainWindow> m_window;
};

void MergeFailuresTest::init()
{
    m_dialogs = std::make_unique<FakeDialogs>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("out")));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("in")));
    qputenv("HOME", QFile::encodeName(m_dir->path()));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Quirevane")));
    info::CMD_QPDF = FixturePdf::realToolPath();
}

void MergeFailuresTest::cleanup()
{
    BackgroundJobs::instance().waitForAll();
    m_window.reset();
    m_dialogs.reset();
    m_dir.reset();
}

QString MergeFailuresTest::write(const CaseFile& file)
{
    const QString path = sourcePath(file.label);
    if (QFile::exists(path))
        return path;
    bool written = false;
    if (file.kind == QLatin1String("good") || file.kind == QLatin1String("zero"))
        written = FixturePdf::writeMarkedPdf(path, file.pages, file.label);
    else if (file.kind == QLatin1String("loop"))
        written = FixturePdf::writeMarkedPdf(path, file.pages, file.label, loopingPageTree());
    else if (file.kind == QLatin1String("repairable"))
        written = BadFiles::writeRepairablePdf(path, file.pages, file.label);
    if (!written)
        qWarning("cannot write the %s file %s", qPrintable(file.kind), qPrintable(path));
    return path;
}

QString MergeFailuresTest::mergedText(int files, int pages, const QString& name,
                                      const MergePlan& told) const
{
    const auto counted = [](int count, const QString& one, const QString& several) {
        return QString::number(count) + QLatin1Char(' ') + (count == 1 ? one : several);
    };
    QString text = QStringLiteral("Merged %1 (%2) into %3 in %4.")
                       .arg(counted(files, "file", "files"), counted(pages, "page", "pages"), name,
                            outputFolder());
    if (!told.leftOut.isEmpty())
        text += QLatin1Char('\n') +
                counted(told.leftOut.size(), "listed file was left out.",
                        "listed files were left out.") +
                QLatin1Char('\n') + leftOutText(told);
    return text;
}

void MergeFailuresTest::makeWindow()
{
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->edtPath->setText(outputFolder());
}

void MergeFailuresTest::add(const QStringList& paths)
{
    m_dialogs->fileAnswers.enqueue(paths);
    m_window->ui_merge_page->btnAdd->click();
    QVERIFY(waitForFileChecks(*m_window));
}

// Waits for the messages and for the end of every job they started.
void MergeFailuresTest::waitForMessages(int count)
{
    QTRY_VERIFY_WITH_TIMEOUT(m_dialogs->messages.size() >= count &&
                                 BackgroundJobs::instance().runningCount() == 0 &&
                                 m_window->btnMerge->isEnabled(),
                             jobTimeoutMs);
    QCoreApplication::processEvents();
    QCOMPARE(m_dialogs->messages.size(), count);
}

void MergeFailuresTest::chooseAllPagesAgain(int row)
{
    m_dialogs->onExec = [](QDialog* dialog) {
        dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click(); // all pages
        return dialog->result();
    };
    QTest::mouseClick(rangeCell(row)->pushButton, Qt::LeftButton);
    m_dialogs->onExec = nullptr;
}

QList<int> MergeFailuresTest::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : table()->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

QStringList MergeFailuresTest::outputEntries() const
{
    return QDir(outputFolder())
        .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

void MergeFailuresTest::verifyShownLeftOut(int row, const QString& reasonPiece)
{
    const QColor red(QStringLiteral("red"));
    for (int column : {PathColumn, SizeColumn, PagesColumn}) {
        QCOMPARE(table()->item(row, column)->foreground().color(), red);
        QVERIFY2(table()->item(row, column)->toolTip().contains(reasonPiece),
                 qPrintable(table()->item(row, column)->toolTip()));
    }
    QCOMPARE(listedState(m_window->mergeFlow()->rows().at(row)), ListedState::LeftOut);
    QVERIFY(rangeCell(row)->lineEdit->toolTip().contains(reasonPiece));
    QVERIFY(rangeCell(row)->lineEdit->styleSheet().contains(QStringLiteral("color:red")));
    // Not protected: its pages can be chosen again, and no lock is shown.
    QVERIFY(rangeCell(row)->pushButton->isEnabled());
    QCOMPARE(
        qobject_cast<CellRowindex*>(table()->cellWidget(row, IndexColumn))->btnLock->styleSheet(),
        QStringLiteral("#btnLock{background-color: transparent;}"));
}

void MergeFailuresTest::verifyShownMerged(int row)
{
    for (int column : {PathColumn, SizeColumn, PagesColumn})
        QVERIFY(!table()->item(row, column)->data(Qt::ForegroundRole).isValid());
    // No reason left in the tips: the name's tip is the whole path alone.
    const QString path = QDir::toNativeSeparators(m_window->mergeFlow()->rows().at(row).path);
    QCOMPARE(table()->item(row, PathColumn)->toolTip(), path);
    QCOMPARE(table()->item(row, SizeColumn)->toolTip(), QString());
    QCOMPARE(table()->item(row, PagesColumn)->toolTip(), QString());
    QCOMPARE(listedState(m_window->mergeFlow()->rows().at(row)), ListedState::Readable);
    QVERIFY(!rangeCell(row)->lineEdit->styleSheet().contains(QStringLiteral("red")));
}

void MergeFailuresTest::fixturesAreWhatTheyClaim()
{
    const QString loop = write({"loop", "L", 2});
    const QString zero = write({"zero", "Z", 0});
    const QString repairable = write({"repairable", "R", 3});
    const QString good = write({"good", "G", 2});
    const PdfTool tool(FixturePdf::realToolPath());
    // The loop reads its page count, so it is listed as readable...
    QCOMPARE(tool.getPageCount(loop), QStringLiteral("2"));
    QCOMPARE(BadFiles::toolExitStatus({QStringLiteral("--show-npages"), loop}), 0);
    // ...and breaks every merge it is part of.
    const QString out = workPath(QStringLiteral("probe.pdf"));
    QCOMPARE(BadFiles::toolExitStatus({"--empty", "--pages", good, "1-z", loop, "1-z", "--", out}),
             toolError);
    QCOMPARE(tool.getPageCount(zero), QStringLiteral("0"));
    QCOMPARE(BadFiles::toolExitStatus({"--empty", "--pages", good, "1-z", zero, "1-z", "--", out}),
             toolError);
    // The damaged file is read with warnings, alone and in a merge.
    QCOMPARE(tool.getPageCount(repairable), QStringLiteral("3"));
    QCOMPARE(BadFiles::toolExitStatus({QStringLiteral("--show-npages"), repairable}), toolWarnings);
    // What the merge of all three tells: warnings about the damaged file first.
    const JobResult result =
        tool.mergePDF({{repairable, "1-z"}, {loop, "1-z"}, {good, "1-z"}}, out);
    QVERIFY(!result.succeeded);
    QVERIFY2(result.errorOutput.startsWith(QStringLiteral("WARNING: ") + repairable),
             qPrintable(result.errorOutput));
    QVERIFY2(result.firstError.startsWith(QStringLiteral("qpdf: ") + loop),
             qPrintable(result.firstError));
    QVERIFY(!QFile::exists(out));
}

void MergeFailuresTest::mergeWithoutTheFileAtFault_data()
{
    QTest::addColumn<QList<CaseFile>>("files");
    // Labels of the files the merges fail on, in the order they are found.
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QStringList>("merged");

    QTest::newRow("damaged, broken, good")
        << QList<CaseFile>{{"repairable", "R", 3}, {"loop", "L", 2}, {"good", "G", 2}}
        << QStringList{"L"} << FixturePdf::markers("R", 1, 3) + FixturePdf::markers("G", 1, 2);
    QTest::newRow("two broken files, found one after the other")
        << QList<CaseFile>{{"loop", "L1", 1}, {"good", "G", 2}, {"loop", "L2", 1}}
        << QStringList{"L1", "L2"} << FixturePdf::markers("G", 1, 2);
    QTest::newRow("a broken file listed twice")
        << QList<CaseFile>{{"good", "A", 1}, {"loop", "L", 2}, {"good", "B", 1}, {"loop", "L", 2}}
        << QStringList{"L"} << FixturePdf::markers("A", 1, 1) + FixturePdf::markers("B", 1, 1);
    // The row at fault is out of sight until the list scrolls to it.
    QList<CaseFile> longList;
    QStringList firstPages;
    for (int i = 1; i <= 24; ++i) {
        longList << CaseFile{"good", QStringLiteral("G%1").arg(i), 1};
        firstPages << FixturePdf::marker(QStringLiteral("G%1").arg(i), 1);
    }
    longList << CaseFile{"loop", "L", 1};
    QTest::newRow("the broken file at the end of a long list")
        << longList << QStringList{"L"} << firstPages;
}

void MergeFailuresTest::mergeWithoutTheFileAtFault()
{
    QFETCH(QList<CaseFile>, files);
    QFETCH(QStringList, faults);
    QFETCH(QStringList, merged);
    QStringList paths;
    for (const CaseFile& file : files)
        paths << write(file);
    makeWindow();
    add(paths);
    QVERIFY(m_dialogs->messages.isEmpty());

    // At each warning: which rows are selected, and whether the output folder is empty.
    QList<QList<int>> selectedAtWarning;
    QList<QStringList> outputAtWarning;
    QList<bool> shownAtWarning;
    m_dialogs->onMessage = [&](const FakeDialogs::Message&) {
        selectedAtWarning << selectedRows();
        const QRect selected = table()->visualRect(table()->currentIndex());
        shownAtWarning << (selected.isValid() && table()->viewport()->rect().contains(selected));
        outputAtWarning << outputEntries();
    };
    for (int i = 0; i < faults.size(); ++i)
        m_dialogs->actionAnswers.enqueue(mergeWithoutIt);
    m_window->btnMerge->click();
    QVERIFY(waitForFileChecks(*m_window));
    waitForMessages(faults.size() + 1);

    for (int i = 0; i < faults.size(); ++i) {
        const FakeDialogs::Message& warning = m_dialogs->messages.at(i);
        const QString faultPath = sourcePath(faults.at(i));
        QCOMPARE(warning.kind, QStringLiteral("warning"));
        QCOMPARE(warning.title, QStringLiteral("Warning"));
        QCOMPARE(warning.actions, QStringList{mergeWithoutIt});
        const QStringList lines = warning.text.split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), QStringLiteral("Merge pdf failed."));
        for (const QString& line : lines)
            QVERIFY2(!line.startsWith(QStringLiteral("WARNING:")), qPrintable(warning.text));
        // Its name and its folder, and why; no other listed file is named.
        QVERIFY2(warning.text.contains(QStringLiteral("\"%1.pdf\"").arg(faults.at(i))),
                 qPrintable(warning.text));
        QVERIFY2(warning.text.contains(QDir::toNativeSeparators(workPath(QStringLiteral("in")))),
                 qPrintable(warning.text));
        QVERIFY2(warning.text.contains(QStringLiteral("Loop detected")), qPrintable(warning.text));
        for (const CaseFile& file : files)
            if (file.label != faults.at(i))
                QVERIFY2(!warning.text.contains(file.label + QStringLiteral(".pdf")),
                         qPrintable(warning.text));
        // The tool's whole report is in the details, its error line among it.
        QVERIFY2(warning.details.contains(QStringLiteral("qpdf: ") + faultPath),
                 qPrintable(warning.details));
        // The first row of the file is selected; the failed run left nothing behind.
        QCOMPARE(selectedAtWarning.at(i), QList<int>{int(paths.indexOf(faultPath))});
        QVERIFY(shownAtWarning.at(i));
        QCOMPARE(outputAtWarning.at(i), QStringList());
    }

    // Every row of every file at fault is shown left out.
    MergePlan told;
    for (int row = 0; row < paths.size(); ++row) {
        const QString label = files.at(row).label;
        if (faults.contains(label)) {
            verifyShownLeftOut(row, QStringLiteral("Loop detected"));
            if (!told.failedEarlier.contains(paths.at(row)))
                told.failedEarlier << paths.at(row);
            told.leftOut = told.failedEarlier;
        } else {
            verifyShownMerged(row);
        }
    }
    const FakeDialogs::Message& done = m_dialogs->messages.last();
    QCOMPARE(done.kind, QStringLiteral("information"));
    const QStringList entries = outputEntries();
    QCOMPARE(entries.size(), 1);
    // The files merged, each of one or more pages; every file at fault named once.
    const int rowsMerged = int(std::count_if(files.cbegin(), files.cend(), [&](const CaseFile& f) {
        return !faults.contains(f.label);
    }));
    QCOMPARE(done.text, mergedText(rowsMerged, merged.size(), entries.first(), told));
    QCOMPARE(FixturePdf::readPageMarkers(QDir(outputFolder()).filePath(entries.first())), merged);
}

void MergeFailuresTest::leftOutUntilItsPagesAreChosenAgain()
{
    const QString loop = write({"loop", "L", 2});
    const QString good = write({"good", "G", 3});
    makeWindow();
    add({good, loop});

    // The user closes the warning instead of merging without the file.
    m_window->btnMerge->click();
    QVERIFY(waitForFileChecks(*m_window));
    waitForMessages(1);
    QCOMPARE(m_dialogs->messages.first().actions, QStringList{mergeWithoutIt});
    QCOMPARE(selectedRows(), QList<int>{1});
    verifyShownLeftOut(1, QStringLiteral("Loop detected"));
    QCOMPARE(outputEntries(), QStringList());

    // The state travels with the row.
    table()->setCurrentCell(1, PathColumn);
    m_window->ui_merge_page->btnUp->click();
    QCOMPARE(table()->item(0, PathColumn)->text(), loop);
    verifyShownLeftOut(0, QStringLiteral("Loop detected"));
    verifyShownMerged(1);

    // A later merge leaves it out and says so.
    m_window->btnMerge->click();
    QVERIFY(waitForFileChecks(*m_window));
    waitForMessages(2);
    MergePlan told;
    told.failedEarlier = QStringList{loop};
    told.leftOut = told.failedEarlier;
    QStringList entries = outputEntries();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(m_dialogs->messages.at(1).text, mergedText(1, 3, entries.first(), told));
    QCOMPARE(FixturePdf::readPageMarkers(QDir(outputFolder()).filePath(entries.first())),
             FixturePdf::markers("G", 1, 3));

    // Its pages chosen again, it is merged again: and fails again, told the same way.
    chooseAllPagesAgain(0);
    verifyShownMerged(0);
    m_window->btnMerge->click();
    QVERIFY(waitForFileChecks(*m_window));
    waitForMessages(3);
    const FakeDialogs::Message& again = m_dialogs->messages.at(2);
    QCOMPARE(again.kind, QStringLiteral("warning"));
    QVERIFY2(again.text.contains(QStringLiteral("\"L.pdf\"")), qPrintable(again.text));
    verifyShownLeftOut(0, QStringLiteral("Loop detected"));
    QCOMPARE(outputEntries(), entries);
}

void MergeFailuresTest::fileWithoutPagesIsLeftOutAndNamed()
{
    const QString first = write({"good", "A", 2});
    const QString zero = write({"zero", "Z", 0});
    const QString last = write({"good", "B", 3});
    makeWindow();
    add({first, zero, last});
    QVERIFY(m_dialogs->messages.isEmpty());
    QCOMPARE(table()->item(1, PagesColumn)->text(), QStringLiteral("0"));

    m_window->btnMerge->click();
    QVERIFY(waitForFileChecks(*m_window));
    waitForMessages(1);
    const FakeDialogs::Message& done = m_dialogs->messages.first();
    QCOMPARE(done.kind, QStringLiteral("information"));
    const QStringList entries = outputEntries();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(done.text, QStringLiteral("Merged 2 files (5 pages) into %1 in %2.\n"
                                       "1 listed file was left out.\n"
                                       "This file has no pages: delete it from the list.\n")
                                .arg(entries.first(), outputFolder()) +
                            QDir::toNativeSeparators(zero));
    QCOMPARE(FixturePdf::readPageMarkers(QDir(outputFolder()).filePath(entries.first())),
             FixturePdf::markers("A", 1, 2) + FixturePdf::markers("B", 1, 3));
}

void MergeFailuresTest::nothingLeftToMerge()
{
    const QString zero = write({"zero", "Z", 0});
    const QString loop = write({"loop", "L", 1});
    makeWindow();
    add({loop, zero});

    // The merge of the loop alone fails; there is nothing to merge without it.
    m_window->btnMerge->click();
    QVERIFY(waitForFileChecks(*m_window));
    waitForMessages(1);
    QCOMPARE(m_dialogs->messages.first().kind, QStringLiteral("warning"));
    QCOMPARE(m_dialogs->messages.first().actions, QStringList());
    QVERIFY(m_dialogs->messages.first().text.contains(QStringLiteral("\"L.pdf\"")));

    // Now nothing is left: a warning says so and why, and no job starts.
    QProgressDialog* progress = m_window->dlgMergeProgress;
    m_window->btnMerge->click();
    QVERIFY(waitForFileChecks(*m_window));
    QCOMPARE(m_dialogs->messages.size(), 2);
    const FakeDialogs::Message& nothing = m_dialogs->messages.at(1);
    QCOMPARE(nothing.kind, QStringLiteral("warning"));
    QCOMPARE(nothing.title, QStringLiteral("Warning"));
    // Each file named with how to bring it in.
    QCOMPARE(nothing.text,
             QStringLiteral("Nothing was merged: none of the listed files can be merged now.\n"
                            "This file has no pages: delete it from the list.\n") +
                 QDir::toNativeSeparators(zero) +
                 QStringLiteral("\nAn earlier merge failed on this file: choose its pages again "
                                "to try it once more, or delete it from the list.\n") +
                 QDir::toNativeSeparators(loop));
    QCOMPARE(m_window->dlgMergeProgress, progress);
    QCOMPARE(BackgroundJobs::instance().runningCount(), 0);
    QVERIFY(m_window->btnMerge->isEnabled());
    QCOMPARE(outputEntries(), QStringList());
}

void MergeFailuresTest::realWarningBoxShowsDetailsAndActions_data()
{
    QTest::addColumn<QString>("details");
    QTest::addColumn<QStringList>("actions");
    // The text of the button to click; empty for the one that closes the box.
    QTest::addColumn<QString>("click");
    QTest::addColumn<int>("answer");

    const QString report = QStringLiteral("WARNING: a.pdf: damaged\nqpdf: b.pdf: Loop detected\n");
    QTest::newRow("the action chosen")
        << report << QStringList{mergeWithoutIt} << mergeWithoutIt << 0;
    QTest::newRow("closed instead") << report << QStringList{mergeWithoutIt} << "" << -1;
    QTest::newRow("without actions or details") << "" << QStringList() << "" << -1;
}

// The seam's real message box, as the user sees it: the tool's report under its details
// button, and the offered action beside the button that closes it.
void MergeFailuresTest::realWarningBoxShowsDetailsAndActions()
{
    QFETCH(QString, details);
    QFETCH(QStringList, actions);
    QFETCH(QString, click);
    QFETCH(int, answer);
    Dialogs::install(nullptr);
    QString shownDetails = QStringLiteral("<not shown>");
    QStringList buttonTexts;
    bool clicked = false;
    // Failures are noted, not verified, here: the box must close whatever happens.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        shownDetails = box->detailedText();
        QAbstractButton* toClick = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            if (box->buttonRole(button) == QMessageBox::ActionRole)
                continue; // "Show Details..."
            buttonTexts << button->text().remove(QLatin1Char('&'));
            if (click.isEmpty() ? box->buttonRole(button) == QMessageBox::RejectRole ||
                                      box->standardButton(button) == QMessageBox::Ok
                                : button->text() == click)
                toClick = button;
        }
        if (toClick) {
            toClick->click();
            clicked = true;
        } else {
            box->reject();
        }
    });
    const int chosen = Dialogs::current().warningWithDetails(
        nullptr, QStringLiteral("Warning"), QStringLiteral("Merge pdf failed."), details, actions);
    Dialogs::install(m_dialogs.get());
    QVERIFY(clicked);
    QCOMPARE(chosen, answer);
    QCOMPARE(shownDetails, details);
    QCOMPARE(buttonTexts.size(), actions.size() + 1);
    for (const QString& action : actions)
        QVERIFY2(buttonTexts.contains(action), qPrintable(buttonTexts.join(", ")));
}

QTEST_MAIN(MergeFailuresTest)
#include "tst_merge_failures.moc"
