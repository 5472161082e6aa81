// Files dragged from a file manager onto the window, as offscreen drag-enter, drag-move
// and drop events sent to the pages (and their child widgets) the way the window system's
// events reach them: the merge page adds the files as Add does, the split page takes the
// first PDF as its source; drags without local files are not taken, and the merge page
// takes none during the busy state.
#include "app/main_window.h"
#include "pages/pdf_merge_page.h"
#include "pages/pdf_split_page.h"
#include "pages/split_flow.h"
#include "pdf/file_names.h"
#include "support/fake_tool_control.h"
#include "support/fixture_pdf.h"
#include "support/main_window_fixture.h"
#include "support/window_waits.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

QList<QUrl> fileUrls(const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    return urls;
}

// What the drag of a file manager carries: the files' URLs and their paths as text.
std::unique_ptr<QMimeData> filesDrag(const QList<QUrl>& urls)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    QStringList text;
    for (const QUrl& url : urls)
        text << url.toString();
    data->setText(text.join(QLatin1Char('\n')));
    return data;
}

} // namespace

class DropTest : public QObject, private MainWindowFixture
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void mergeDropAddsInDropOrderAfterTheRows();
    void droppedFoldersAddTheirPdfsInNaturalOrderAndSkippedFilesAreNamedOnce();
    void protectedWarningOncePerDrop();
    void mergePageTakesFileDragsEverywhere_data();
    void mergePageTakesFileDragsEverywhere();
    void dropsOnTheWordsOfThePageAreAdded_data();
    void dropsOnTheWordsOfThePageAreAdded();
    void mergePageRefusesDropsWhileBusy();
    void dragsWithoutLocalFilesAreNotTaken_data();
    void dragsWithoutLocalFilesAreNotTaken();
    void splitDropUsesTheFirstPdf_data();
    void splitDropUsesTheFirstPdf();
    void splitDropWithoutPdfChangesNothing();

private:
    QString plain(const QString& relative);
    // Enters, moves over and drops on target; returns whether each step was accepted.
    QList<bool> dragAndDrop(QWidget* target, const QMimeData* data);
    QWidget* mergeList() const { return m_window->ui_merge_page->tabwidgetMerge->viewport(); }
    // The widget a drag over point of the merge page goes to first, found as the window
    // system's drag delivery finds it: the child under the point that takes drops, or the
    // nearest of its parents that does (widgets transparent to the mouse are passed by).
    QWidget* dropTargetAt(const QPoint& point) const;
};

void DropTest::init()
{
    QVERIFY(openWindow());
}

void DropTest::cleanup()
{
    closeWindow();
}

QString DropTest::plain(const QString& relative)
{
    const QString path = m_dir->filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("not a PDF\n") < 0)
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

QList<bool> DropTest::dragAndDrop(QWidget* target, const QMimeData* data)
{
    const QPoint point(20, 20);
    QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(point + QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(point + QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    const QList<bool> accepted{enter.isAccepted(), move.isAccepted(), drop.isAccepted()};
    // The page acts on a drop once the drop has ended: the queued call is made here.
    QCoreApplication::sendPostedEvents();
    // A taken drop moves nothing: the files are read, never moved away.
    if (drop.isAccepted() && drop.dropAction() != Qt::CopyAction)
        qWarning("the drop was taken as another action than a copy");
    return accepted;
}

QWidget* DropTest::dropTargetAt(const QPoint& point) const
{
    QWidget* page = m_window->merge_page;
    QWidget* target = page->childAt(point);
    if (!target)
        target = page;
    while (target != page && !target->acceptDrops())
        target = target->parentWidget();
    return target;
}

void DropTest::mergeDropAddsInDropOrderAfterTheRows()
{
    QVERIFY(m_window->appendRow(pdf(QStringLiteral("first.pdf"), 1)));
    const auto data =
        filesDrag(fileUrls({pdf(QStringLiteral("zeta.pdf"), 3), pdf(QStringLiteral("alpha.PDF"), 2),
                            pdf(QStringLiteral("mid.pdf"), 1)}));
    // Over the list itself: the drop reaches the page through the table's viewport.
    QCOMPARE(dragAndDrop(mergeList(), data.get()), (QList<bool>{true, true, true}));
    QVERIFY(waitForFileChecks(*m_window));

    QCOMPARE(listedNames(), (QStringList{"first.pdf", "zeta.pdf", "alpha.PDF", "mid.pdf"}));
    const QTableWidget* table = m_window->ui_merge_page->tabwidgetMerge;
    QCOMPARE(table->item(1, PagesColumn)->text(), QStringLiteral("3"));
    QCOMPARE(table->item(2, PagesColumn)->text(), QStringLiteral("2"));
    QVERIFY(m_dialogs->messages.isEmpty());
    // The working controls are back, as after an Add.
    QVERIFY(m_window->ui_merge_page->btnAdd->isEnabled());
    QVERIFY(m_window->btnMerge->isEnabled());

    // The empty space of the page beside the list takes drops as well.
    const auto more = filesDrag(fileUrls({pdf(QStringLiteral("last.pdf"), 1)}));
    QCOMPARE(dragAndDrop(m_window->merge_page, more.get()), (QList<bool>{true, true, true}));
    QVERIFY(waitForFileChecks(*m_window));
    QCOMPARE(listedNames().last(), QStringLiteral("last.pdf"));
    // So does a row's range field, which takes no drops of its own.
    auto* range = qobject_cast<CellControl*>(
        m_window->ui_merge_page->tabwidgetMerge->cellWidget(0, RangeColumn));
    QVERIFY(range);
    const auto onRow = filesDrag(fileUrls({pdf(QStringLiteral("row.pdf"), 1)}));
    QCOMPARE(dragAndDrop(range->lineEdit, onRow.get()), (QList<bool>{true, true, true}));
    QVERIFY(waitForFileChecks(*m_window));
    QCOMPARE(listedNames().last(), QStringLiteral("row.pdf"));
    QCOMPARE(range->lineEdit->text(), QStringLiteral("All Pages"));
}

void DropTest::droppedFoldersAddTheirPdfsInNaturalOrderAndSkippedFilesAreNamedOnce()
{
    const QString folder = m_dir->filePath(QStringLiteral("scans"));
    pdf(QStringLiteral("scans/page10.pdf"), 1);
    pdf(QStringLiteral("scans/Page2.PDF"), 1);
    pdf(QStringLiteral("scans/page1.pdf"), 1);
    pdf(QStringLiteral("scans/inner/deep.pdf"), 1);
    const QString notes = plain(QStringLiteral("scans/notes.txt"));
    const QString photo = plain(QStringLiteral("photo.jpg"));
    const QString loose = pdf(QStringLiteral("loose.pdf"), 2);
    const auto data = filesDrag(fileUrls({photo, folder, loose}));
    QCOMPARE(dragAndDrop(m_window->merge_page, data.get()), (QList<bool>{true, true, true}));
    QVERIFY(waitForFileChecks(*m_window));

    QCOMPARE(listedNames(), (QStringList{"page1.pdf", "Page2.PDF", "page10.pdf", "loose.pdf"}));
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].kind, QStringLiteral("information"));
    QCOMPARE(m_dialogs->messages[0].title, QStringLiteral("Warning"));
    QCOMPARE(m_dialogs->messages[0].text,
             QStringLiteral("These dropped files are not PDF files and were not added:\n") + photo +
                 QLatin1Char('\n') + notes);
}

void DropTest::protectedWarningOncePerDrop()
{
    const QString readable = pdf(QStringLiteral("open.pdf"), 2);
    const QString locked = m_dir->filePath(QStringLiteral("locked.pdf"));
    const QString locked2 = m_dir->filePath(QStringLiteral("locked2.pdf"));
    QVERIFY(FixturePdf::writeUserPasswordCopy(readable, locked));
    QVERIFY(FixturePdf::writeUserPasswordCopy(readable, locked2));
    // A name that is not valid UTF-8, as a file manager hands it over.
    const QUrl undecodable = QUrl::fromEncoded(QUrl::fromLocalFile(m_dir->path()).toEncoded() +
                                               QByteArray("/caf%E9.pdf"));
    const auto data = filesDrag(fileUrls({locked, readable, locked2}) + QList<QUrl>{undecodable});
    QCOMPARE(dragAndDrop(m_window->merge_page, data.get()), (QList<bool>{true, true, true}));
    QVERIFY(waitForFileChecks(*m_window));

    QCOMPARE(listedNames(), (QStringList{"locked.pdf", "open.pdf", "locked2.pdf"}));
    QCOMPARE(m_dialogs->messages.size(), 2);
    QCOMPARE(m_dialogs->messages[0].kind, QStringLiteral("about"));
    QVERIFY(m_dialogs->messages[0].text.contains(
        QStringLiteral("Locked with a password: <b>locked.pdf</b>, <b>locked2.pdf</b>.")));
    QCOMPARE(m_dialogs->messages[1].kind, QStringLiteral("warning"));
    QVERIFY(m_dialogs->messages[1].text.contains(QChar::ReplacementCharacter));

    // The next drop warns again.
    const auto again = filesDrag(fileUrls({locked}));
    dragAndDrop(m_window->merge_page, again.get());
    QVERIFY(waitForFileChecks(*m_window));
    QCOMPARE(m_dialogs->messages.size(), 3);
    QVERIFY(m_dialogs->messages[2].text.contains(
        QStringLiteral("Locked with a password: <b>locked.pdf</b>.")));
}

void DropTest::mergePageTakesFileDragsEverywhere_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("empty list, with its hint") << 0;
    QTest::newRow("two rows") << 2;
}

// A drag of files is taken over every spot of the merge page: the list (empty, under its
// hint, or over its rows and their cells), the side buttons, enabled or not, their words
// and the space between them.
void DropTest::mergePageTakesFileDragsEverywhere()
{
    QFETCH(int, rows);
    for (int row = 0; row < rows; ++row)
        QVERIFY(m_window->appendRow(pdf(QStringLiteral("row%1.pdf").arg(row), 1)));
    QCOMPARE(m_window->merge_page->findChild<QLabel*>("labEmptyListHint")->isVisible(), rows == 0);
    const auto data = filesDrag(fileUrls({pdf(QStringLiteral("dragged.pdf"), 1)}));
    QWidget* page = m_window->merge_page;
    QStringList refused;
    int spots = 0;
    for (int y = 2; y < page->height(); y += 12) {
        for (int x = 2; x < page->width(); x += 12) {
            QWidget* target = dropTargetAt(QPoint(x, y));
            const QPoint at = target->mapFrom(page, QPoint(x, y));
            QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                                Qt::NoModifier);
            QApplication::sendEvent(target, &move);
            QDragLeaveEvent leave;
            QApplication::sendEvent(target, &leave);
            ++spots;
            if (!enter.isAccepted() || !move.isAccepted())
                refused << QStringLiteral("%1,%2 (%3)").arg(x).arg(y).arg(target->objectName());
        }
    }
    QVERIFY(spots > 1000);
    QVERIFY2(refused.isEmpty(), qPrintable(refused.join(QStringLiteral(", "))));
    QCOMPARE(m_window->listedRowCount(), rows);
}

void DropTest::dropsOnTheWordsOfThePageAreAdded_data()
{
    QTest::addColumn<QString>("words");
    QTest::newRow("empty list's hint") << "labEmptyListHint";
    QTest::newRow("Add") << "label";
    QTest::newRow("Delete") << "label_2";
    QTest::newRow("Down") << "label_4";
}

void DropTest::dropsOnTheWordsOfThePageAreAdded()
{
    QFETCH(QString, words);
    auto* label = m_window->merge_page->findChild<QLabel*>(words);
    QVERIFY(label);
    QVERIFY(label->isVisible());
    const QPoint centre =
        label->mapTo(m_window->merge_page, QPoint(label->width() / 2, label->height() / 2));
    QWidget* target = dropTargetAt(centre);
    // The words themselves take nothing: the drop goes by them to the page.
    QVERIFY(target != label);
    const auto data = filesDrag(fileUrls({pdf(QStringLiteral("dropped.pdf"), 2)}));
    const QPoint at = target->mapFrom(m_window->merge_page, centre);
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
    QCoreApplication::sendPostedEvents();
    QVERIFY(waitForFileChecks(*m_window));
    QCOMPARE(listedNames(), QStringList{"dropped.pdf"});
    // With a row listed the hint is gone.
    QVERIFY(!m_window->merge_page->findChild<QLabel*>("labEmptyListHint")->isVisible());
}

void DropTest::mergePageRefusesDropsWhileBusy()
{
    QTemporaryDir control;
    FakeToolControl fake(control.path());
    fake.setStdout("2\n");
    fake.setSleepMs(400);
    m_window->setPdfTool(PdfTool(FakeToolControl::path()));
    const QString first = pdf(QStringLiteral("first.pdf"), 1);
    m_dialogs->fileAnswers.enqueue({first});
    m_window->ui_merge_page->btnAdd->click();
    QVERIFY(m_window->checkingFiles());

    const auto data = filesDrag(fileUrls({pdf(QStringLiteral("second.pdf"), 1)}));
    QCOMPARE(dragAndDrop(m_window->merge_page, data.get()), (QList<bool>{false, false, false}));
    QCOMPARE(dragAndDrop(mergeList(), data.get()), (QList<bool>{false, false, false}));
    // The split page, whose open button stays usable, takes it meanwhile.
    m_window->on_btnPDFSplitter_clicked();
    QCOMPARE(dragAndDrop(m_window->split_page, data.get()), (QList<bool>{true, true, true}));
    QTRY_COMPARE(m_window->ui_split_page->leditPdfPath->text(), m_dir->filePath("second.pdf"));
    QVERIFY(waitForSplitSource(*m_window));

    QVERIFY(waitForFileChecks(*m_window));
    QCOMPARE(listedNames(), QStringList{"first.pdf"});
    QTRY_VERIFY(!m_window->splitFlow()->isReadingOutline());
    // The Add's query, the split source's, and the read of the source's bookmarks.
    QCOMPARE(fake.loggedRuns().size(), 3);
    // Open again once the busy state is over.
    m_window->on_btnPDFMerger_clicked();
    QCOMPARE(dragAndDrop(m_window->merge_page, data.get()), (QList<bool>{true, true, true}));
    QVERIFY(waitForFileChecks(*m_window));
    QCOMPARE(listedNames(), (QStringList{"first.pdf", "second.pdf"}));
}

void DropTest::dragsWithoutLocalFilesAreNotTaken_data()
{
    QTest::addColumn<bool>("mergePage");
    QTest::addColumn<bool>("textOnly");
    QTest::newRow("merge page, text") << true << true;
    QTest::newRow("merge page, web link") << true << false;
    QTest::newRow("split page, text") << false << true;
    QTest::newRow("split page, web link") << false << false;
}

void DropTest::dragsWithoutLocalFilesAreNotTaken()
{
    QFETCH(bool, mergePage);
    QFETCH(bool, textOnly);
    const QString file = pdf(QStringLiteral("any.pdf"), 1);
    QMimeData data;
    if (textOnly)
        data.setText(file);
    else
        data.setUrls({QUrl(QStringLiteral("https://example.org/report.pdf"))});
    if (!mergePage)
        m_window->on_btnPDFSplitter_clicked();
    QWidget* page = mergePage ? m_window->merge_page : m_window->split_page;
    QCOMPARE(dragAndDrop(page, &data), (QList<bool>{false, false, false}));
    QCoreApplication::processEvents();
    QCOMPARE(m_window->listedRowCount(), 0);
    QVERIFY(m_window->ui_split_page->leditPdfPath->text().isEmpty());
    QVERIFY(m_dialogs->messages.isEmpty());
    // A text drag still reaches the split page's text field, as before.
    if (!mergePage && textOnly) {
        QLineEdit* pages = m_window->ui_split_page->leditPages;
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pages, &enter);
        QVERIFY(enter.isAccepted());
        // The drag leaves again, so no later drag meets this one's target.
        QDragLeaveEvent leave;
        QApplication::sendEvent(pages, &leave);
    }
}

void DropTest::splitDropUsesTheFirstPdf_data()
{
    QTest::addColumn<bool>("severalFiles");
    QTest::addColumn<QString>("over"); // the widget the drag is over
    QTest::newRow("one PDF on the page") << false << "page";
    QTest::newRow("several files on the page") << true << "page";
    QTest::newRow("several files on the pages field") << true << "field";
}

void DropTest::splitDropUsesTheFirstPdf()
{
    QFETCH(bool, severalFiles);
    QFETCH(QString, over);
    m_window->on_btnPDFSplitter_clicked();
    const QString source = pdf(QStringLiteral("report.pdf"), 12);
    QStringList dropped{source};
    if (severalFiles)
        dropped = QStringList{plain(QStringLiteral("notes.txt")), m_dir->filePath("home"), source,
                              pdf(QStringLiteral("other.pdf"), 3)};
    const auto data = filesDrag(fileUrls(dropped));
    QWidget* target =
        over == QLatin1String("field") ? m_window->ui_split_page->leditPages : m_window->split_page;
    QCOMPARE(dragAndDrop(target, data.get()), (QList<bool>{true, true, true}));
    QTRY_COMPARE(m_window->ui_split_page->leditPdfPath->text(), source);
    QVERIFY(waitForSplitSource(*m_window));

    QCOMPARE(m_window->ui_split_page->labPageCount->text(), QStringLiteral("Pages(12)"));
    QVERIFY(!m_window->ui_split_page->labPageCount->isHidden());
    QVERIFY(m_window->ui_split_page->leditPages->text().isEmpty());
    QCOMPARE(m_dialogs->messages.size(), severalFiles ? 1 : 0);
    if (severalFiles) {
        QCOMPARE(m_dialogs->messages[0].kind, QStringLiteral("information"));
        QCOMPARE(m_dialogs->messages[0].text,
                 QStringLiteral("Several files were dropped; the first PDF file is used:\n") +
                     source);
    }
}

void DropTest::splitDropWithoutPdfChangesNothing()
{
    m_window->on_btnPDFSplitter_clicked();
    const QString source = pdf(QStringLiteral("report.pdf"), 4);
    m_dialogs->fileAnswers.enqueue({source});
    m_window->ui_split_page->btnPdfPathScan->click();
    QVERIFY(waitForSplitSource(*m_window));
    QCOMPARE(m_window->ui_split_page->leditPdfPath->text(), source);

    // A folder full of PDFs is still no PDF file.
    pdf(QStringLiteral("folder/inside.pdf"), 1);
    const auto data = filesDrag(
        fileUrls({m_dir->filePath(QStringLiteral("folder")), plain(QStringLiteral("a.txt"))}));
    QCOMPARE(dragAndDrop(m_window->split_page, data.get()), (QList<bool>{true, true, true}));
    QTRY_COMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].kind, QStringLiteral("information"));
    QCOMPARE(m_dialogs->messages[0].text,
             QStringLiteral("No PDF file was dropped; the source PDF file is unchanged."));
    QCOMPARE(m_window->ui_split_page->leditPdfPath->text(), source);
    QCOMPARE(m_window->ui_split_page->labPageCount->text(), QStringLiteral("Pages(4)"));
}

QTEST_MAIN(DropTest)
#include "tst_drop.moc"
