// Renders the main screens to PNG files, for the README and for checking the look by eye:
// the merge page empty (with its hint) and with readable and protected rows, the split page
// during a job with its Cancel and file count, the page-selection dialog and its page window,
// the question about a missing output folder, the messages at the end of a merge and of a
// split, the busy state during a merge, the merge's progress dialog, the question when the
// window is closed during a job, and the keyboard focus ring on a button, the list and a
// field, and on a button of the page-selection dialog.
//
// Usage: render_pictures <output folder> [merge]. Runs on any Qt platform (offscreen or
// Xvfb). With "merge" only the merge page and its focus rings are rendered. On a screen scaled
// beyond 100 % (QT_SCALE_FACTOR=2) the pictures have the screen's pixels and their names end in
// "@2x". The real tool lists the files; a stand-in tool that answers slowly keeps the split and
// merge jobs running long enough to be pictured mid-way.
#include "app/dialogs.h"
#include "app/fonts.h"
#include "app/info.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "pages/dlgMerge.h"
#include "pages/page_thumbnails.h"
#include "pages/page_view_window.h"
#include "pages/pdf_merge_page.h"
#include "pages/pdf_split_page.h"
#include "pages/split_flow.h"
#include "pdf/background_jobs.h"
#include "support/fake_dialogs.h"
#include "support/fake_tool_control.h"
#include "support/fixture_pdf.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

namespace {

bool waitFor(const std::function<bool()>& condition, int milliseconds = 20000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

// "merge.png" at 100 %, "merge@2x.png" on a screen scaled to 200 %.
QString pictureName(const QString& name)
{
    const int ratio = qRound(qApp->devicePixelRatio());
    if (ratio <= 1)
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return name.left(dot) + QStringLiteral("@%1x").arg(ratio) + name.mid(dot);
}

bool save(QWidget* widget, const QString& folder, const QString& name)
{
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(pictureName(name));
    if (!widget->grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// A dialog with its window title over it: offscreen there is no window system to draw the
// title bar, so a plain strip with the title stands in for it.
bool saveWithTitle(QWidget* dialog, const QString& folder, const QString& name)
{
    QApplication::processEvents();
    const QPixmap body = dialog->grab();
    const qreal ratio = body.devicePixelRatio();
    const int strip = dialog->fontMetrics().height() + 12;
    QPixmap picture(body.width(), body.height() + qRound(strip * ratio));
    picture.setDevicePixelRatio(ratio);
    picture.fill(QColor(0xe8, 0xe8, 0xe8));
    QPainter painter(&picture);
    painter.setFont(dialog->font());
    painter.setPen(Qt::black);
    const int width = qRound(body.width() / ratio);
    painter.drawText(QRect(0, 0, width, strip), Qt::AlignCenter, dialog->windowTitle());
    painter.drawPixmap(0, strip, body);
    painter.end();
    const QString path = QDir(folder).filePath(pictureName(name));
    if (!picture.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// Answers the program's dialogs as the tests do; the end message of a job, when a picture of
// it is asked for, is the real box, pictured and then closed.
class PictureDialogs : public FakeDialogs
{
public:
    explicit PictureDialogs(QString folder) : m_folder(std::move(folder)) {}

    // The next end message is saved under name.
    void pictureNextEndMessage(const QString& name)
    {
        m_name = name;
        m_done = false;
    }
    bool pictureDone() const { return m_done; }
    bool saved() const { return m_saved; }

    int informationWithActions(QWidget* parent, const QString& title, const QString& text,
                               const QString& details, const QStringList& actions) override
    {
        FakeDialogs::informationWithActions(parent, title, text, details, actions);
        if (m_name.isEmpty())
            return -1;
        const QString name = m_name;
        m_name.clear();
        // Once the box is shown and laid out: its picture, then it is closed unanswered.
        QTimer::singleShot(100, [this, name] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            m_saved &= box && save(box, m_folder, name);
            if (box)
                box->reject();
            m_done = true;
        });
        return Dialogs::informationWithActions(parent, title, text, details, actions);
    }

private:
    QString m_folder;
    QString m_name;
    bool m_done = true;
    bool m_saved = true;
};

// Confirms a row's page-selection dialog with a typed range.
int typeRange(QDialog* dialog, const QString& range)
{
    auto* pages = static_cast<CDlgMerge*>(dialog);
    pages->ui.radioBtnSpecified->click();
    pages->ui.editPages->setText(range);
    pages->slotOK();
    return pages->result();
}

void fillMergeList(MainWindow& window, FakeDialogs& dialogs, const QDir& files)
{
    dialogs.fileAnswers.enqueue(
        {files.filePath("Annual report 2026.pdf"), files.filePath("Invoice March.pdf"),
         files.filePath("Scanned contract.pdf"), files.filePath("Product sheet.pdf")});
    window.ui_merge_page->btnAdd->click();
    waitFor([&] { return !window.checkingFiles(); });
    dialogs.onExec = [](QDialog* dialog) { return typeRange(dialog, QStringLiteral("1-3,7")); };
    auto* range =
        qobject_cast<CellControl*>(window.ui_merge_page->tabwidgetMerge->cellWidget(0, 4));
    range->pushButton->click();
    dialogs.onExec = nullptr;
}

// The focus ring as a keyboard user sees it: focus moved to the control by the Tab key.
bool saveFocus(MainWindow& window, QWidget* control, const QString& folder, const QString& name)
{
    QApplication::setActiveWindow(&window);
    waitFor([&] { return window.isActiveWindow(); }, 2000);
    control->setFocus(Qt::TabFocusReason);
    return save(&window, folder, name);
}

bool saveFocusPictures(MainWindow& window, const QString& folder)
{
    window.ui_merge_page->tabwidgetMerge->setCurrentCell(1, 1);
    bool saved = saveFocus(window, window.btnMerge, folder, "focus-button.png");
    saved &= saveFocus(window, window.ui_merge_page->tabwidgetMerge, folder, "focus-list.png");
    saved &= saveFocus(window, window.edtPath, folder, "focus-field.png");
    return saved;
}

// The page window over a typeset-looking handbook with labelled front matter, pages 3 to 5
// and 8 chosen, every page in view drawn by the real renderer.
bool savePageView(const QDir& files, const QString& folder)
{
    PageViewSource source;
    source.path = files.filePath(QStringLiteral("Handbook.pdf"));
    source.pageCount = 40;
    source.tool = PdfTool(FixturePdf::realToolPath());
    PageViewWindow window(source);
    window.resize(760, 540);
    window.show();
    window.setRangeText(QStringLiteral("3-5,8"));
    window.grid()->scrollToTop();
    const auto drawn = [&] {
        for (int row = 0; row < 12; ++row) {
            const QModelIndex index = window.model()->index(row);
            if (index.data(PageThumbnailModel::StateRole).toInt() ==
                    int(PageThumbnailModel::PictureState::Waiting) ||
                index.data(Qt::DisplayRole).toString() == QLatin1String("1"))
                return false;
        }
        return true;
    };
    if (!waitFor(drawn)) {
        std::fprintf(stderr, "the pages of the handbook were not drawn\n");
        return false;
    }
    return save(&window, folder, "page-view.png");
}

// The question a merge into a typed folder that does not exist asks, drawn as the
// program's question boxes are (Dialogs::question) with the words the window gave.
bool saveCreateFolderQuestion(MainWindow& window, FakeDialogs& dialogs, const QDir& home,
                              const QString& folder)
{
    window.edtPath->setText(home.filePath(QStringLiteral("Documents/Merged")));
    const int before = dialogs.messages.size();
    window.btnMerge->click();
    if (dialogs.messages.size() != before + 1) {
        std::fprintf(stderr, "the merge asked nothing about the missing folder\n");
        return false;
    }
    const FakeDialogs::Message asked = dialogs.messages.last();
    std::unique_ptr<QMessageBox> box(
        Dialogs::makeQuestionBox(&window, asked.title, asked.text, asked.actions));
    box->show();
    const bool saved = save(box.get(), folder, "create-folder.png");
    box->hide();
    window.edtPath->setText(window.mergeDefaultFolder());
    return saved;
}

bool makeFixtures(const QDir& files)
{
    FixturePdf::Extras handbook;
    handbook.textBytesPerPage = 2500;
    handbook.pageLabels = "<< /Nums [0 << /S /r >> 4 << /S /D >>] >>";
    return FixturePdf::writeMarkedPdf(files.filePath("Handbook.pdf"), 40, "handbook", handbook) &&
           FixturePdf::writeMarkedPdf(files.filePath("Annual report 2026.pdf"), 12, "report") &&
           FixturePdf::writeMarkedPdf(files.filePath("Invoice March.pdf"), 2, "invoice") &&
           FixturePdf::writeMarkedPdf(files.filePath("plain.pdf"), 3, "contract") &&
           FixturePdf::writeUserPasswordCopy(files.filePath("plain.pdf"),
                                             files.filePath("Scanned contract.pdf")) &&
           FixturePdf::writeMarkedPdf(files.filePath("Product sheet.pdf"), 4, "sheet");
}

} // namespace

int main(int argc, char** argv)
{
    const bool mergeOnly = argc == 3 && qstrcmp(argv[2], "merge") == 0;
    if (argc != 2 && !mergeOnly) {
        std::fprintf(stderr, "usage: %s <output folder> [merge]\n", argv[0]);
        return 2;
    }
    const QString output = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    // A home folder with a plain name, since the pictures show its paths.
    QDir home(QDir::temp().filePath(QStringLiteral("home/sam")));
    home.removeRecursively();
    qputenv("HOME", QFile::encodeName(home.path()));
    home.mkpath(QStringLiteral("Quirevane"));
    home.mkpath(QStringLiteral("Documents"));
    const QDir files(home.filePath(QStringLiteral("Documents")));
    info::CMD_QPDF = FixturePdf::realToolPath();
    if (!QDir().mkpath(output) || !makeFixtures(files)) {
        std::fprintf(stderr, "cannot prepare the fixture files\n");
        return 1;
    }

    Q_INIT_RESOURCE(rc_main_window_rc);
    useHighDensityImages();
    QApplication app(argc, argv);
    installFontFallback();
    PictureDialogs dialogs(output);

    bool saved = true;
    {
        MainWindow window;
        window.show();
        // The empty list with its hint.
        saved &= save(&window, output, "merge-empty.png");
        fillMergeList(window, dialogs, files);
        saved &= save(&window, output, "merge.png");
        saved &= saveFocusPictures(window, output);
        if (mergeOnly) {
            BackgroundJobs::instance().waitForAll();
            home.removeRecursively();
            return saved ? 0 : 1;
        }

        // The page-selection dialog as a pointer user opens it: no ring until a key is used.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&window, &press);
        CDlgMerge dialog(&window);
        dialog.setMaxPage(12);
        dialog.setFileName(QStringLiteral("Annual report 2026.pdf"));
        dialog.setEditPage(QStringLiteral("2-4"));
        PageViewSource report;
        report.path = files.filePath(QStringLiteral("Annual report 2026.pdf"));
        dialog.setPageSource(report);
        dialog.show();
        saved &= saveWithTitle(&dialog, output, "page-selection.png");
        // Tab moved the focus from the range field to Cancel: the ring, not the default
        // button's look, says where the focus is.
        QApplication::setActiveWindow(&dialog);
        waitFor([&] { return dialog.isActiveWindow(); }, 2000);
        dialog.ui.btnCancel->setFocus(Qt::TabFocusReason);
        saved &= saveWithTitle(&dialog, output, "focus-dialog.png");
        dialog.hide();
        saved &= savePageView(files, output);
        saved &= saveCreateFolderQuestion(window, dialogs, home, output);

        // The end messages: a merge with a locked file left out, then a split.
        dialogs.pictureNextEndMessage(QStringLiteral("merge-done.png"));
        window.btnMerge->click();
        saved &= waitFor([&] { return dialogs.pictureDone() && window.btnMerge->isEnabled(); });
        window.btnPDFSplitter->click();
        dialogs.fileAnswers.enqueue({files.filePath("Annual report 2026.pdf")});
        window.ui_split_page->btnPdfPathScan->click();
        // The source's page count is read in the background; Split waits for it.
        waitFor([&] { return !window.splitFlow()->isReadingSource(); });
        window.ui_split_page->spinBox->setValue(3);
        dialogs.pictureNextEndMessage(QStringLiteral("split-done.png"));
        window.btnSplit->click();
        saved &= waitFor([&] { return dialogs.pictureDone() && window.btnSplit->isEnabled(); });
        saved &= dialogs.saved();

        // From here on a stand-in tool answers slowly, so the jobs can be pictured running.
        MainWindow running;
        running.show();
        fillMergeList(running, dialogs, files);
        QTemporaryDir control;
        FakeToolControl tool(control.path());
        tool.setStdout("12\n");
        tool.setSleepMs(150);
        tool.setOutput("%PDF-1.4\n%stand-in output\n");
        // The merged file is written slowly, with the tool's percentages.
        tool.setWriteStepMs(400);
        tool.setSplitPageCount(12);
        tool.setSplitDelayMs(600);
        running.setPdfTool(PdfTool(FakeToolControl::path()));
        running.btnMerge->click();
        // The rows are tested again first; then the merge's tool run is under way.
        waitFor([&] { return BackgroundJobs::instance().runningCount() == 1; });
        saved &= save(&running, output, "busy.png");
        const auto writing = [&] {
            QProgressDialog* progress = running.dlgMergeProgress;
            return progress && progress->labelText().startsWith(QLatin1String("Writing")) &&
                   progress->value() >= 40;
        };
        waitFor(writing);
        saved &= save(running.dlgMergeProgress, output, "merge-progress.png");
        // Closing now asks first.
        std::unique_ptr<QMessageBox> question(Dialogs::makeQuestionBox(
            &running, QStringLiteral("Quirevane"),
            QCoreApplication::translate("MainWindow", "A merge is running. Stop it and close?"),
            Dialogs::stopJobButtons()));
        question->show();
        saved &= save(question.get(), output, "close-question.png");
        question->hide();
        waitFor([&] { return running.btnMerge->isEnabled(); });

        running.btnPDFSplitter->click();
        dialogs.fileAnswers.enqueue({files.filePath("Annual report 2026.pdf")});
        running.ui_split_page->btnPdfPathScan->click();
        waitFor([&] { return !running.splitFlow()->isReadingSource(); });
        running.ui_split_page->spinBox->setValue(2);
        running.btnSplit->click();
        waitFor([&] { return running.ui_split_page->progressBar->value() >= 30; });
        saved &= save(&running, output, "split.png");
        // The split's Cancel keeps the files finished so far.
        running.ui_split_page->btnCancelSplit->click();
        waitFor([&] { return running.btnSplit->isEnabled(); });
    }
    BackgroundJobs::instance().waitForAll();
    home.removeRecursively();
    return saved ? 0 : 1;
}
