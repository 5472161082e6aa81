// Files locked with a password, as the user meets them: the lock marker of a locked merge
// row opens the password dialog; a wrong password is said so and may be tried again; the
// right one opens every row of the file, and the merge uses it. A locked split source asks
// at once. Passwords are forgotten with their rows and sources, and a file whose password
// no longer opens it is locked again. The real tool makes and reads the files; a stand-in
// tool shows that no run of the window carries a password on its command line.
#include "app/info.h"
#include "app/main_window.h"
#include "pages/dlgPassword.h"
#include "pages/merge_flow.h"
#include "pages/pdf_merge_page.h"
#include "pages/pdf_split_page.h"
#include "pdf/background_jobs.h"
#include "support/fake_dialogs.h"
#include "support/fake_tool_control.h"
#include "support/fixture_pdf.h"
#include "support/window_waits.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

Q_DECLARE_METATYPE(FixturePdf::Cipher)

namespace {

const int jobTimeoutMs = 60000;
const QString lockedPassword = QStringLiteral("open sesame");
const QString wrongPasswordText = QStringLiteral("The password is not correct. Try again.");
const QString lockSkin =
    QStringLiteral("QPushButton#btnLock{border-image: url(:/images/lock.png);}");

} // namespace

class UnlockTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void lockedRowsOpenWithTheirPassword_data();
    void lockedRowsOpenWithTheirPassword();
    void unlockedFileKeepsTheOutlineOfALateRange();
    void cancelAndRefusalsLeaveTheRowLocked();
    void onlyTheLockOfALockedFileAsks();
    void passwordsAreForgottenWithTheirRows();
    void replacedFileIsLockedAgainAndLeftOut();
    void lockedSplitSourceAsksAtOnce();
    void cancelledSplitSourceIsRefusedAsProtected();
    void windowRunsNeverCarryThePassword();
    void heldTryLeavesTheWindowAnswering_data();
    void heldTryLeavesTheWindowAnswering();

private:
    QString workPath(const QString& name) const { return m_work->filePath(name); }
    QString outputFolder() const { return workPath(QStringLiteral("out")); }
    QString marked(const QString& label, int pages);
    QString locked(const QString& label, int pages, const QString& password,
                   FixturePdf::Cipher cipher = FixturePdf::Cipher::Aes256);
    void add(const QStringList& paths);
    QTableWidget* table() const { return m_window->ui_merge_page->tabwidgetMerge; }
    CellRowindex* indexCell(int row) const;
    CellControl* rangeCell(int row) const;
    // The state the merge flow keeps for the row, and whether its lock marker shows.
    ListedState rowState(int row) const
    {
        return listedState(m_window->mergeFlow()->rows().at(row));
    }
    bool showsLock(int row) const { return indexCell(row)->btnLock->styleSheet() == lockSkin; }
    bool showsDamaged(int row) const
    {
        return indexCell(row)->btnLock->styleSheet().contains(QLatin1String("damaged.png"));
    }
    void verifyLocked(int row);
    void verifyReadable(int row, const QString& pageCount);
    // Answers every password dialog: types the queued passwords one after the other, and
    // cancels when none is left.
    int answerPasswordDialog(QDialog* dialog);
    QStringList outputFiles() const;
    // Clicks Merge and checks that it wrote one file and said so, naming what went in
    // ("2 files (5 pages)"); *merged is the file's path.
    void mergeIntoOneFile(const QString& filesAndPages, QString* merged);

    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<MainWindow> m_window;
    QStringList m_typing;
    QStringList m_refusals;
    QStringList m_fileLabels;
};

void UnlockTest::init()
{
    m_dialogs = std::make_unique<FakeDialogs>();
    m_dialogs->onExec = [this](QDialog* dialog) { return answerPasswordDialog(dialog); };
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_work->isValid());
    QVERIFY(QDir(m_work->path()).mkpath(QStringLiteral("out")));
    QVERIFY(QDir(m_work->path()).mkpath(QStringLiteral("Quirevane")));
    qputenv("HOME", QFile::encodeName(m_work->path()));
    info::CMD_QPDF = FixturePdf::realToolPath();
    m_typing.clear();
    m_refusals.clear();
    m_fileLabels.clear();
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->edtPath->setText(outputFolder());
}

void UnlockTest::cleanup()
{
    BackgroundJobs::instance().waitForAll();
    m_window.reset();
    m_dialogs.reset();
    m_work.reset();
}

QString UnlockTest::marked(const QString& label, int pages)
{
    const QString path = workPath(label + QStringLiteral(".pdf"));
    if (!FixturePdf::writeMarkedPdf(path, pages, label))
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

QString UnlockTest::locked(const QString& label, int pages, const QString& password,
                           FixturePdf::Cipher cipher)
{
    const QString plain = workPath(QStringLiteral("plain-") + label + QStringLiteral(".pdf"));
    const QString path = workPath(QStringLiteral("locked ") + label + QStringLiteral(".pdf"));
    QFile::remove(path);
    if (!FixturePdf::writeMarkedPdf(plain, pages, label) ||
        !FixturePdf::writeUserPasswordCopy(plain, path, password, cipher))
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

void UnlockTest::add(const QStringList& paths)
{
    m_dialogs->fileAnswers.enqueue(paths);
    m_window->ui_merge_page->btnAdd->click();
    QVERIFY(waitForFileChecks(*m_window));
}

CellRowindex* UnlockTest::indexCell(int row) const
{
    return qobject_cast<CellRowindex*>(table()->cellWidget(row, IndexColumn));
}

CellControl* UnlockTest::rangeCell(int row) const
{
    return qobject_cast<CellControl*>(table()->cellWidget(row, RangeColumn));
}

void UnlockTest::verifyLocked(int row)
{
    QVERIFY(showsLock(row));
    QCOMPARE(rowState(row), ListedState::Locked);
    QCOMPARE(table()->item(row, PathColumn)->foreground().color(), QColor(Qt::red));
    QCOMPARE(table()->item(row, PagesColumn)->text(), QStringLiteral("0"));
    QVERIFY(!rangeCell(row)->pushButton->isEnabled());
}

void UnlockTest::verifyReadable(int row, const QString& pageCount)
{
    QVERIFY(!showsLock(row));
    QCOMPARE(rowState(row), ListedState::Readable);
    QCOMPARE(indexCell(row)->btnLock->styleSheet(),
             QStringLiteral("#btnLock{background-color: transparent;}"));
    for (int column : {PathColumn, SizeColumn, PagesColumn})
        QVERIFY(!table()->item(row, column)->data(Qt::ForegroundRole).isValid());
    QCOMPARE(table()->item(row, PagesColumn)->text(), pageCount);
    QVERIFY(rangeCell(row)->pushButton->isEnabled());
    QCOMPARE(rangeCell(row)->m_maxPage, pageCount.toInt());
}

int UnlockTest::answerPasswordDialog(QDialog* dialog)
{
    auto* passwordDialog = qobject_cast<CDlgPassword*>(dialog);
    if (!passwordDialog)
        return QDialog::Rejected;
    m_fileLabels << passwordDialog->ui.labFile->text();
    // The typed characters are never shown.
    if (passwordDialog->ui.editPassword->echoMode() != QLineEdit::Password)
        return QDialog::Rejected;
    while (!m_typing.isEmpty()) {
        passwordDialog->ui.editPassword->setText(m_typing.takeFirst());
        passwordDialog->ui.btnOK->click();
        // The try runs beside the window; its answer comes back later.
        if (!QTest::qWaitFor([&] { return !passwordDialog->isChecking(); }, jobTimeoutMs))
            return QDialog::Rejected;
        if (passwordDialog->result() == QDialog::Accepted)
            return QDialog::Accepted;
        m_refusals << passwordDialog->ui.labMessage->text();
    }
    passwordDialog->ui.btnCancel->click();
    return passwordDialog->result();
}

QStringList UnlockTest::outputFiles() const
{
    return QDir(outputFolder()).entryList(QDir::Files, QDir::Name);
}

void UnlockTest::mergeIntoOneFile(const QString& filesAndPages, QString* merged)
{
    m_dialogs->messages.clear();
    m_window->btnMerge->click();
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialogs->messages.isEmpty(), jobTimeoutMs);
    const QStringList files = outputFiles();
    QCOMPARE(files.size(), 1);
    QCOMPARE(
        m_dialogs->messages[0].text,
        QStringLiteral("Merged %1 into %2 in %3.").arg(filesAndPages, files[0], outputFolder()));
    *merged = QDir(outputFolder()).filePath(files[0]);
}

void UnlockTest::lockedRowsOpenWithTheirPassword_data()
{
    QTest::addColumn<FixturePdf::Cipher>("cipher");
    QTest::newRow("AES-256") << FixturePdf::Cipher::Aes256;
    QTest::newRow("RC4-128") << FixturePdf::Cipher::Rc4_128;
}

void UnlockTest::lockedRowsOpenWithTheirPassword()
{
    QFETCH(FixturePdf::Cipher, cipher);
    const QString ownerOnly = workPath("owner-only.pdf");
    QVERIFY(FixturePdf::writeOwnerPasswordOnlyCopy(marked("B", 2), ownerOnly));
    const QString lockedFile = locked("L", 4, lockedPassword, cipher);
    add({marked("A", 3), lockedFile, ownerOnly, lockedFile});

    // One warning for the Add; it tells how to open locked files.
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].kind, QStringLiteral("about"));
    const QString warning = m_dialogs->messages[0].text;
    QVERIFY(warning.contains(QLatin1String("click its lock")));
    QVERIFY(warning.contains(QLatin1String("DRM")));
    // The locked file is named once however often it is listed; the one with an owner
    // password only reads like any other file.
    QVERIFY(warning.contains(QStringLiteral("Locked with a password: <b>%1</b>.")
                                 .arg(QFileInfo(lockedFile).fileName())));
    QVERIFY(!warning.contains(QLatin1String("owner-only.pdf")));
    verifyLocked(1);
    verifyLocked(3);
    // An owner password alone asks for nothing.
    verifyReadable(2, QStringLiteral("2"));
    QVERIFY(m_fileLabels.isEmpty());

    m_typing = QStringList{QStringLiteral("open Sesame"), lockedPassword};
    indexCell(3)->btnLock->click();
    QCOMPARE(m_fileLabels, QStringList{QStringLiteral("File: locked L.pdf")});
    QCOMPARE(m_refusals, QStringList{wrongPasswordText});
    // Every row of the file opens at once.
    verifyReadable(1, QStringLiteral("4"));
    verifyReadable(3, QStringLiteral("4"));
    QCOMPARE(m_window->pdfTool().passwords().find(lockedFile), lockedPassword);

    // What a confirmed page-selection dialog leaves in the row.
    m_window->mergeFlow()->setRowRange(3, QStringLiteral("2-3"));
    QString merged;
    mergeIntoOneFile(QStringLiteral("4 files (11 pages)"), &merged);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(FixturePdf::readPageMarkers(merged),
             FixturePdf::markers("A", 1, 3) + FixturePdf::markers("L", 1, 4) +
                 FixturePdf::markers("B", 1, 2) + FixturePdf::markers("L", 2, 3));
    QCOMPARE(FixturePdf::protectionOf(merged), FixturePdf::Protection::None);
}

// A range of an unlocked file that starts past the merged file's length (11-16 makes a file
// of 6 pages) is read with the range's own bound, so the merged file keeps its outline.
void UnlockTest::unlockedFileKeepsTheOutlineOfALateRange()
{
    const QString lockedFile = locked("L", 20, lockedPassword);
    add({lockedFile});
    verifyLocked(0);
    m_typing = QStringList{lockedPassword};
    indexCell(0)->btnLock->click();
    verifyReadable(0, QStringLiteral("20"));

    m_window->mergeFlow()->setRowRange(0, QStringLiteral("11-16"));
    QString merged;
    mergeIntoOneFile(QStringLiteral("1 file (6 pages)"), &merged);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(FixturePdf::readPageMarkers(merged), FixturePdf::markers("L", 11, 16));
    QCOMPARE(FixturePdf::readOutline(merged), QStringList{QStringLiteral("locked L @1")});
}

void UnlockTest::cancelAndRefusalsLeaveTheRowLocked()
{
    const QString lockedFile = locked("L", 2, lockedPassword);
    add({lockedFile});

    m_typing = QStringList{QStringLiteral("wrong"), QStringLiteral("open\nsesame"),
                           QStringLiteral("open sesame\r")};
    indexCell(0)->btnLock->click();
    const QString lineBreak =
        QStringLiteral("A password cannot hold a line break. Type it on one line.");
    QCOMPARE(m_refusals, (QStringList{wrongPasswordText, lineBreak, lineBreak}));
    verifyLocked(0);
    QCOMPARE(m_window->pdfTool().passwords().count(), 0);

    // Another try later, after the Cancel.
    m_refusals.clear();
    m_typing = QStringList{lockedPassword};
    indexCell(0)->btnLock->click();
    QCOMPARE(m_refusals, QStringList());
    verifyReadable(0, QStringLiteral("2"));
}

void UnlockTest::onlyTheLockOfALockedFileAsks()
{
    const QString damaged = workPath("damaged.pdf");
    QFile file(damaged);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\nnothing more\n");
    file.close();
    add({damaged, marked("A", 2)});

    // A damaged file has a marker of its own, which no password opens.
    QVERIFY(showsDamaged(0) && !showsLock(0));
    QCOMPARE(rowState(0), ListedState::Damaged);
    m_typing = QStringList{lockedPassword};
    indexCell(0)->btnLock->click();
    indexCell(1)->btnLock->click();
    QCOMPARE(m_fileLabels, QStringList());
    QVERIFY(showsDamaged(0));
}

void UnlockTest::passwordsAreForgottenWithTheirRows()
{
    const QString lockedFile = locked("L", 2, lockedPassword);
    add({lockedFile, marked("A", 1), lockedFile});
    m_typing = QStringList{lockedPassword};
    indexCell(0)->btnLock->click();
    QCOMPARE(m_window->pdfTool().passwords().count(), 1);

    // A row of the same file is still listed.
    table()->selectRow(0);
    m_window->ui_merge_page->btnDel->click();
    QCOMPARE(m_window->pdfTool().passwords().count(), 1);
    // Rows listed later open with the password held.
    add({lockedFile});
    verifyReadable(2, QStringLiteral("2"));

    table()->clearSelection();
    table()->selectionModel()->select(table()->model()->index(1, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    table()->selectionModel()->select(table()->model()->index(2, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_window->ui_merge_page->btnDel->click();
    QCOMPARE(table()->rowCount(), 1);
    QCOMPARE(m_window->pdfTool().passwords().count(), 0);
    m_dialogs->messages.clear();
    add({lockedFile});
    verifyLocked(1);
}

void UnlockTest::replacedFileIsLockedAgainAndLeftOut()
{
    const QString lockedFile = locked("L", 2, lockedPassword);
    add({marked("A", 2), lockedFile});
    m_typing = QStringList{lockedPassword};
    indexCell(1)->btnLock->click();
    verifyReadable(1, QStringLiteral("2"));

    // Replaced by a file that this password does not open.
    locked("L", 3, QStringLiteral("another password"));
    m_dialogs->messages.clear();
    m_window->btnMerge->click();
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialogs->messages.isEmpty(), jobTimeoutMs);
    // Left out, named as locked, with how to bring it in.
    QVERIFY2(m_dialogs->messages[0].text.startsWith(QLatin1String("Merged 1 file (2 pages) into ")),
             qPrintable(m_dialogs->messages[0].text));
    QVERIFY2(m_dialogs->messages[0].text.endsWith(
                 QStringLiteral("\n1 listed file was left out.\nThis file is locked with a "
                                "password: click the lock in its row and type the password.\n") +
                 QDir::toNativeSeparators(lockedFile)),
             qPrintable(m_dialogs->messages[0].text));
    verifyLocked(1);
    QCOMPARE(m_window->pdfTool().passwords().count(), 0);
    const QStringList files = outputFiles();
    QCOMPARE(files.size(), 1);
    QCOMPARE(FixturePdf::readPageMarkers(QDir(outputFolder()).filePath(files[0])),
             FixturePdf::markers("A", 1, 2));

    // Its lock asks again.
    m_typing = QStringList{lockedPassword, QStringLiteral("another password")};
    indexCell(1)->btnLock->click();
    QCOMPARE(m_refusals, QStringList{wrongPasswordText});
    verifyReadable(1, QStringLiteral("3"));
}

void UnlockTest::lockedSplitSourceAsksAtOnce()
{
    const QString lockedFile = locked("S", 5, lockedPassword, FixturePdf::Cipher::Rc4_128);
    m_window->btnPDFSplitter->click();
    m_window->edtPath->setText(outputFolder());
    m_typing = QStringList{QStringLiteral("nope"), lockedPassword};
    m_dialogs->fileAnswers.enqueue({lockedFile});
    m_window->ui_split_page->btnPdfPathScan->click();
    QVERIFY(waitForSplitSource(*m_window));

    QCOMPARE(m_fileLabels, QStringList{QStringLiteral("File: locked S.pdf")});
    QCOMPARE(m_refusals, QStringList{wrongPasswordText});
    QVERIFY(m_dialogs->messages.isEmpty());
    QCOMPARE(m_window->ui_split_page->leditPdfPath->text(), lockedFile);
    QCOMPARE(m_window->ui_split_page->labPageCount->text(), QStringLiteral("Pages(5)"));

    m_window->ui_split_page->radioButton->setChecked(true);
    m_window->ui_split_page->spinBox->setValue(3);
    m_window->btnSplit->click();
    QVERIFY(waitForSplitSource(*m_window));
    QTRY_VERIFY_WITH_TIMEOUT(m_window->ui_split_page->progressBar->value() == 100 &&
                                 m_window->btnSplit->isEnabled(),
                             jobTimeoutMs);
    BackgroundJobs::instance().waitForAll();
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().text,
             QStringLiteral("Split locked S.pdf into 2 files in %1.").arg(outputFolder()));
    QCOMPARE(outputFiles(),
             (QStringList{QStringLiteral("locked S_1-3.pdf"), QStringLiteral("locked S_4-5.pdf")}));
    QCOMPARE(FixturePdf::readPageMarkers(QDir(outputFolder()).filePath("locked S_1-3.pdf")),
             FixturePdf::markers("S", 1, 3));
    QCOMPARE(FixturePdf::readPageMarkers(QDir(outputFolder()).filePath("locked S_4-5.pdf")),
             FixturePdf::markers("S", 4, 5));

    // Another source: the password is forgotten.
    m_dialogs->fileAnswers.enqueue({marked("P", 1)});
    m_window->ui_split_page->btnPdfPathScan->click();
    QVERIFY(waitForSplitSource(*m_window));
    QCOMPARE(m_window->pdfTool().passwords().count(), 0);
}

void UnlockTest::cancelledSplitSourceIsRefusedAsProtected()
{
    const QString readable = marked("P", 2);
    const QString lockedFile = locked("S", 2, lockedPassword);
    m_window->btnPDFSplitter->click();
    m_dialogs->fileAnswers.enqueue({readable});
    m_window->ui_split_page->btnPdfPathScan->click();
    QVERIFY(waitForSplitSource(*m_window));
    QCOMPARE(m_window->ui_split_page->leditPdfPath->text(), readable);

    m_typing = QStringList{QStringLiteral("wrong")};
    m_dialogs->fileAnswers.enqueue({lockedFile});
    m_window->ui_split_page->btnPdfPathScan->click();
    QVERIFY(waitForSplitSource(*m_window));
    QCOMPARE(m_fileLabels.size(), 1);
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].kind, QStringLiteral("information"));
    QCOMPARE(m_dialogs->messages[0].text,
             QStringLiteral("%1 is locked with a password and was not opened.\n"
                            "The source is still %2.")
                 .arg(QFileInfo(lockedFile).fileName(), QFileInfo(readable).fileName()));
    QCOMPARE(m_window->ui_split_page->leditPdfPath->text(), readable);
    QCOMPARE(m_window->pdfTool().passwords().count(), 0);
}

void UnlockTest::windowRunsNeverCarryThePassword()
{
    // A password the real tool cannot encrypt with: only a stand-in shows where it goes.
    const QString password = QStringLiteral("-v --decrypt \"x\"");
    FakeToolControl fake(m_work->path());
    const QString tool = FakeToolControl::path();
    m_window->setPdfTool(PdfTool(tool));
    const QString file = marked("F", 1);
    const QString plain = marked("G", 1);
    fake.setStdout("3\n");
    // Add: one query for each file, both at once; the locked file's says so.
    fake.setFileStdout(file, "qpdf: " + QFile::encodeName(file) + ": invalid password\n");

    add({file, plain});
    verifyLocked(0);
    QVERIFY(QFile::remove(file + QStringLiteral(".stdout")));
    m_typing = QStringList{password};
    indexCell(0)->btnLock->click(); // run 3
    verifyReadable(0, QStringLiteral("3"));
    // Runs 4 to 8: the re-test, both files at once, each a small file's check that reads
    // its bookmarks too and, since the stand-in's answer is no outline, then its page
    // count, and beside them the merge run started at the click; then the later runs
    // that write the merged file (the stand-in's answers hold no bookmarks). Every one of
    // them writes the bytes to its last argument; a query writes them over the file it
    // names, which no later run reads.
    for (int run = 4; run <= 18; ++run)
        fake.setOutput("%PDF-1.4 merged", run);
    m_dialogs->messages.clear();
    m_window->btnMerge->click();
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialogs->messages.isEmpty(), jobTimeoutMs);
    QVERIFY2(
        m_dialogs->messages[0].text.startsWith(QLatin1String("Merged 2 files (6 pages) into ")),
        qPrintable(m_dialogs->messages[0].text));

    const QList<QStringList> runs = fake.loggedRuns();
    const QList<QByteArray> inputs = fake.loggedInputs();
    QVERIFY(runs.size() >= 9);
    const QByteArray passwordLine = "--password=" + password.toUtf8() + '\n';
    // Each run with its standard input, as one text, for the runs whose order is not fixed.
    const auto runOf = [&](int run) {
        return runs[run].join(QLatin1Char(' ')) + QStringLiteral(" <") +
               QString::fromUtf8(inputs[run]);
    };
    const QString lockedQuery = QStringList{tool, "--show-npages", file}.join(' ') + " <";
    const QString plainQuery = QStringList{tool, "--show-npages", plain}.join(' ') + " <";
    const QString unlockedQuery = QStringList{tool, "--show-npages", "@-", file}.join(' ') + " <" +
                                  QString::fromUtf8(passwordLine);
    QStringList add{runOf(0), runOf(1)};
    add.sort();
    QStringList addExpected{lockedQuery, plainQuery};
    addExpected.sort();
    QCOMPARE(add, addExpected);
    QCOMPARE(runOf(2), unlockedQuery);
    const QStringList outlineQuery{"--json=2", "--json-key=pages", "--json-key=outlines"};
    const QString lockedOutline =
        (QStringList{tool} + outlineQuery + QStringList{"@-", file}).join(' ') + " <" +
        QString::fromUtf8(passwordLine);
    const QString plainOutline =
        (QStringList{tool} + outlineQuery + QStringList{plain}).join(' ') + " <";
    // The merge run goes beside the re-test, in any order with its runs.
    QStringList retest;
    for (int run = 3; run <= 7; ++run)
        if (!runs[run].contains(QStringLiteral("--pages")))
            retest << runOf(run);
    retest.sort();
    QStringList retestExpected{unlockedQuery, plainQuery, lockedOutline, plainOutline};
    retestExpected.sort();
    QCOMPARE(retest, retestExpected);
    int mergeRuns = 0;
    for (int run = 3; run < runs.size(); ++run)
        if (runs[run].contains(QStringLiteral("--pages"))) {
            ++mergeRuns;
            QCOMPARE(runs[run].mid(0, 6),
                     (QStringList{tool, "--empty", "--pages", file, "@-", "1-z"}));
        }
    QCOMPARE(mergeRuns, 1);
    // The merge run, and the bookmark step's runs that open the locked file, use it too.
    for (int run = 3; run < runs.size(); ++run) {
        const bool opensLockedFile = runs[run].contains(file);
        QCOMPARE(inputs[run], opensLockedFile ? passwordLine : QByteArray());
        QCOMPARE(runs[run].contains(QStringLiteral("@-")), opensLockedFile);
    }
    for (const QStringList& argv : runs)
        for (const QString& argument : argv)
            QVERIFY2(!argument.contains(QLatin1String("decrypt")), qPrintable(argument));
}

void UnlockTest::heldTryLeavesTheWindowAnswering_data()
{
    QTest::addColumn<bool>("split");
    // How the user gives up while the try runs; empty: the try's run is released.
    QTest::addColumn<QString>("giveUp");
    QTest::newRow("merge row, Cancel") << false << "Cancel";
    QTest::newRow("merge row, Escape") << false << "Escape";
    QTest::newRow("merge row, closed") << false << "close";
    QTest::newRow("merge row, released") << false << "";
    QTest::newRow("split source, Cancel") << true << "Cancel";
    QTest::newRow("split source, released") << true << "";
}

// A try of the password that takes long (its run held) leaves the window answering: a
// timer fires meanwhile, and the dialog says it is checking. Cancel, Escape or closing
// the dialog then kills the run and ends as a cancel does; a released run opens the file
// as a quick one does.
void UnlockTest::heldTryLeavesTheWindowAnswering()
{
    QFETCH(bool, split);
    QFETCH(QString, giveUp);
    const bool cancel = !giveUp.isEmpty();
    FakeToolControl fake(m_work->path());
    // The try is answered by the stand-in (the file's page count), whose killed runs can be
    // counted; every other run by the real tool.
    fake.passOnExcept(FixturePdf::realToolPath(),
                      {QStringLiteral("--show-npages"), QStringLiteral("@-")});
    fake.setStdout("4\n");
    fake.watchRunsAtOnce();
    m_window->setPdfTool(PdfTool(FakeToolControl::path()));
    const QString readable = marked("P", 2);
    const QString lockedFile = locked("L", 4, lockedPassword);

    bool timerFired = false;
    bool okEnabled = true;
    bool checkingShown = false;
    QString checkingText;
    QString checkingName;
    bool checkingFits = false;
    int runsGoing = -1;
    m_dialogs->onExec = [&](QDialog* shown) {
        auto* dialog = qobject_cast<CDlgPassword*>(shown);
        if (!dialog)
            return int(QDialog::Rejected);
        m_fileLabels << dialog->ui.labFile->text();
        const int runsBefore = fake.loggedRuns().size();
        fake.holdRuns();
        dialog->ui.editPassword->setText(lockedPassword);
        dialog->ui.btnOK->click();
        QTimer::singleShot(0, this, [&] { timerFired = true; });
        // The try's run has started, and is held.
        if (!QTest::qWaitFor([&] { return timerFired && fake.loggedRuns().size() > runsBefore; },
                             jobTimeoutMs))
            return int(QDialog::Rejected);
        okEnabled = dialog->ui.btnOK->isEnabled();
        QLabel* checking = dialog->ui.labChecking;
        checkingShown = !checking->isHidden() && dialog->ui.labMessage->isHidden();
        checkingText = checking->text();
        checkingName = checking->accessibleName();
        checkingFits = checking->sizeHint().width() <= checking->width() &&
                       checking->sizeHint().height() <= checking->height();
        runsGoing = fake.runsStillGoing();
        if (giveUp == QLatin1String("Cancel")) {
            dialog->ui.btnCancel->click();
        } else if (giveUp == QLatin1String("Escape")) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else if (giveUp == QLatin1String("close")) {
            // Only a dialog on the screen can be closed.
            dialog->show();
            dialog->close();
        } else {
            fake.releaseRuns();
            if (!QTest::qWaitFor([&] { return !dialog->isChecking(); }, jobTimeoutMs))
                return int(QDialog::Rejected);
        }
        return dialog->result();
    };

    if (split) {
        m_window->btnPDFSplitter->click();
        m_dialogs->fileAnswers.enqueue({readable});
        m_window->ui_split_page->btnPdfPathScan->click();
        QVERIFY(waitForSplitSource(*m_window));
        m_dialogs->messages.clear();
        m_dialogs->fileAnswers.enqueue({lockedFile});
        m_window->ui_split_page->btnPdfPathScan->click();
        QVERIFY(waitForSplitSource(*m_window));
    } else {
        add({lockedFile});
        verifyLocked(0);
        indexCell(0)->btnLock->click();
    }
    fake.releaseRuns();

    QCOMPARE(m_fileLabels, QStringList{QStringLiteral("File: locked L.pdf")});
    QVERIFY(timerFired);
    QVERIFY(!okEnabled);
    QVERIFY(checkingShown);
    QCOMPARE(checkingText, QStringLiteral("Checking the password\u2026"));
    QVERIFY(!checkingName.isEmpty());
    QVERIFY(checkingFits);
    QCOMPARE(runsGoing, 1);
    if (cancel) {
        // The run was killed, not waited for.
        QCOMPARE(fake.runsKilled(), 1);
        QCOMPARE(fake.runsStillGoing(), 0);
        QCOMPARE(m_window->pdfTool().passwords().count(), 0);
        if (split) {
            QCOMPARE(m_dialogs->messages.size(), 1);
            QCOMPARE(m_dialogs->messages[0].text,
                     QStringLiteral("%1 is locked with a password and was not opened.\n"
                                    "The source is still %2.")
                         .arg(QFileInfo(lockedFile).fileName(), QFileInfo(readable).fileName()));
            QCOMPARE(m_window->ui_split_page->leditPdfPath->text(), readable);
        } else {
            verifyLocked(0);
        }
        return;
    }
    QCOMPARE(fake.runsKilled(), 0);
    QCOMPARE(m_window->pdfTool().passwords().find(lockedFile), lockedPassword);
    if (split) {
        QVERIFY(m_dialogs->messages.isEmpty());
        QCOMPARE(m_window->ui_split_page->leditPdfPath->text(), lockedFile);
        QCOMPARE(m_window->ui_split_page->labPageCount->text(), QStringLiteral("Pages(4)"));
    } else {
        verifyReadable(0, QStringLiteral("4"));
    }
}

QTEST_MAIN(UnlockTest)
#include "tst_unlock.moc"
