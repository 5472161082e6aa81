#include "app/main_window.h"

#include "app/command_line.h"
#include "app/dialogs.h"
#include "app/info.h"
#include "app/output_folder.h"
#include "app/product.h"
#include "app/skins.h"
#include "app/window_drag.h"
#include "app/window_keys.h"
#include "app/window_settings.h"
#include "pages/file_drop_target.h"
#include "pages/merge_flow.h"
#include "pages/pdf_merge_page.h"
#include "pages/pdf_split_page.h"
#include "pages/split_flow.h"
#include "pdf/file_names.h"
#include "pdf/job_reporter.h"
#include "pdf/leftover_removal.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QUrl>

namespace {

QString protectedFileWarning()
{
    const QString link = QStringLiteral(
        "<p><a href=\"%1\"><span style=\" text-decoration: underline; color:#0000ff;\">%1</span>"
        "</a></p>");
    return QStringLiteral(
               "<html><head/><body>"
               "<p align=\"center\"><span style=\" font-size:14pt; font-weight:792; "
               "color:#892027;\">Your PDF is Protected!</span></p>"
               "<p>We detect some of your PDF files are protected by Password or DRM: the "
               "protection stops the program from dealing with the PDF. We've marked the "
               "protected files as red.</p>"
               "<p><span style=\" font-weight:600;\">Solution:</span> If your PDF is locked with "
               "a Password, click its lock in the list (or choose it again as the source of a "
               "split) and type the password.</p>") +
           QStringLiteral("<p>If your PDF is encrypted by DRM, please use %1 to strip the DRM "
                          "first:</p>")
               .arg(QLatin1String(product::drmToolName)) +
           link.arg(QLatin1String(product::drmToolPage)) + QStringLiteral("</body></html>");
}

QString aboutRow(const QString& label, const QString& value)
{
    return QStringLiteral("<tr><td align=\"right\">%1&nbsp;&nbsp;</td><td>%2</td></tr>")
        .arg(label, value);
}

QString link(const QString& target, const QString& text)
{
    return QStringLiteral("<a href=\"%1\">%2</a>")
        .arg(target.toHtmlEscaped(), text.toHtmlEscaped());
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent
#if !defined(Q_OS_WIN)
                  ,
                  Qt::FramelessWindowHint | Qt::WindowTitleHint
#endif
      )
{
    home = QDir::toNativeSeparators(QDir::homePath());
    // Before the pages are built: the merge page's workflow shows it.
    html = protectedFileWarning();
    setupUi(this);
    extendUI();
    // The remembered folders first: their leftovers go too.
    takeRememberedFolders();
    removeLeftoversOfKilledRuns();
    ui_split_page->progressBar->setValue(0);
    ui_split_page->labPageCount->hide();

    connect(ui_split_page->btnPdfPathScan, &QPushButton::clicked, this,
            &MainWindow::slotBtnPdfPathScan);
    connect(btnSplit, &QPushButton::clicked, this, &MainWindow::slotSplit);
    connect(btnMerge, &QPushButton::clicked, this, &MainWindow::slotMerge);
    connect(ui_merge_page->btnAdd, &QPushButton::clicked, this, &MainWindow::OnAdd);
    connect(ui_merge_page->btnDel, &QPushButton::clicked, this, &MainWindow::OnDel);
    connect(ui_merge_page->btnUp, &QPushButton::clicked, this, &MainWindow::OnUp);
    connect(ui_merge_page->btnDown, &QPushButton::clicked, this, &MainWindow::OnDown);
    connect(this, &MainWindow::mergeThread, this, &MainWindow::slotMergeTherad,
            Qt::QueuedConnection);
    connect(this, &MainWindow::splitThread, this, &MainWindow::slotSplitUpdateProgress,
            Qt::QueuedConnection);
    connect(this, &MainWindow::signalBtnIsEnable, this, &MainWindow::slotBtnIsEnable,
            Qt::QueuedConnection);
    connect(btnScan, &QPushButton::clicked, this, &MainWindow::slotBtnScan);
    // A typed or pasted folder is the page's folder from then on; it is checked when a job
    // starts.
    connect(edtPath, &QLineEdit::textEdited, this, &MainWindow::outputFolderTyped);
    connect(btnAbout, &QPushButton::clicked, this, &MainWindow::slotBtnAbout);
    m_keys = new WindowKeys(this);
}

MainWindow::~MainWindow()
{
    // A job does not outlive its window: closing asked the user; a window destroyed
    // otherwise stops its job as well, silently.
    if (m_mergeFlow)
        m_mergeFlow->cancelMerge();
    if (m_splitFlow)
        m_splitFlow->cancelSplit(SplitFlow::CancelTold::Silently);
    // The merge flow stops the file checks still running and waits for them before
    // anything they report to goes; their answers then reach nobody.
    delete m_mergeFlow;
    m_mergeFlow = nullptr;
}

QString MainWindow::mergeDefaultFolder() const
{
    const QChar separator = QDir::separator();
    return home + separator + QStringLiteral("Quirevane") + separator + QStringLiteral("PDFMerger");
}

QString MainWindow::splitDefaultFolder() const
{
    const QChar separator = QDir::separator();
    return home + separator + QStringLiteral("Quirevane") + separator +
           QStringLiteral("PDFSplitter");
}

QStringList MainWindow::outputFolders() const
{
    return {beNewOutPath_merger ? strNewOutPath_merger : mergeDefaultFolder(),
            beNewOutPath_splitter ? strNewOutPath_splitter : splitDefaultFolder()};
}

void MainWindow::removeLeftoversOfKilledRuns() const
{
    // Beside the window, not before it shows: a killed merge can leave thousands of files.
    LeftoverRemoval::instance().start(outputFolders());
}

void MainWindow::extendUI()
{
    setBackground();
    initMergeBtn();
    initSplitBtn();
    initSplitPage();
    initMergePage();
    QIcon icon;
    icon.addFile(QStringLiteral(":/images/icon.png"), QSize(), QIcon::Normal, QIcon::On);
    setWindowIcon(icon);
    edtPath->setCursorPosition(0);
}

void MainWindow::setBackground()
{
    QPalette palette = this->palette();
    palette.setBrush(QPalette::Window, QBrush(skin::pixmap(QStringLiteral("bg.png"))));
    setPalette(palette);
    setAutoFillBackground(true);
    // A mask counts the window's own pixels whatever the screen's scale, so the shape comes
    // from the image at the window's size, never from its twin; the platform scales it.
    const QPixmap shape(QStringLiteral(":/images/bg.png"));
    // Without the image there is no shape to cut; an empty mask would hide the window.
    if (!shape.isNull())
        setMask(shape.mask());
}

QPushButton* MainWindow::makeActionButton(const char* objectName, const QString& word,
                                          const skin::ButtonImages& images)
{
    auto* button = new QPushButton(this);
    button->setObjectName(QLatin1String(objectName));
    button->setGeometry(590, 407, 171, 58);
    button->setAccessibleName(word);
    button->setStyleSheet(skin::threeState(images));
    return button;
}

void MainWindow::initMergeBtn()
{
    btnMerge = makeActionButton("btnMerge", tr("Merge"), skin::merge);
}

void MainWindow::initSplitBtn()
{
    btnSplit = makeActionButton("btnSplit", tr("Split"), skin::split);
    btnSplit->hide();
}

QWidget* MainWindow::makePageArea(const char* objectName)
{
    auto* area = new QWidget(this);
    area->setGeometry(10, 67, 781, 318);
    area->setObjectName(QLatin1String(objectName));
    return area;
}

// The form names its host only when the host has no name yet, and the form's style sheet
// selects the host by the form's name; so the area gives up its own name first.
template <typename Form> static void applyForm(Form* form, QWidget* area)
{
    form->hide();
    area->setObjectName(QString());
    form->setupUi(area);
}

void MainWindow::initSplitPage()
{
    split_page = makePageArea("split_page");
    split_page->hide();
    ui_split_page = new PDFSplitPage(this);
    applyForm(ui_split_page, split_page);
    ui_split_page->progressBar->hide();
    setUpSplitFlow();
    // Open to drops at all times, as the open button stays usable during a job. Queued:
    // the drop has ended before any message box comes up.
    auto* drops = new FileDropTarget(split_page);
    drops->takeFileDragsFromChildren();
    connect(drops, &FileDropTarget::filesDropped, m_splitFlow, &SplitFlow::filesDropped,
            Qt::QueuedConnection);
    showOutputFolder(splitDefaultFolder());
    makeDefaultFolder(splitDefaultFolder());
}

void MainWindow::initMergePage()
{
    merge_page = makePageArea("merge_page");
    merge_page->show();
    ui_merge_page = new PDFMergePage(this);
    applyForm(ui_merge_page, merge_page);
    makeMergeFlow();
    showOutputFolder(mergeDefaultFolder());
    makeDefaultFolder(mergeDefaultFolder());
}

void MainWindow::makeDefaultFolder(const QString& folder)
{
    const QString problem = info::ensureFolder(folder);
    if (!problem.isEmpty())
        m_folderProblems.append(problem);
}

void MainWindow::reportFolderProblems(const QStringList& startUpProblems)
{
    const QStringList problems = startUpProblems + m_folderProblems;
    if (!problems.isEmpty())
        Dialogs::current().warning(this, tr("Warning"), problems.join(QStringLiteral("\n\n")));
}

void MainWindow::openGivenFiles(StartPage page, const QStringList& files)
{
    const bool split = page == StartPage::Split;
    if (page != StartPage::Unchanged || !files.isEmpty())
        showPage(!split);
    if (files.isEmpty())
        return;
    if (split)
        m_splitFlow->openGivenFile(files.first());
    else
        m_mergeFlow->addGivenFiles(files);
}

void MainWindow::takeRememberedFolders()
{
    // A remembered folder that no longer exists is not offered: the default stands.
    const QString merger = WindowSettings::folder(WindowSettings::Folder::MergeOutput);
    if (!merger.isEmpty() && merger != mergeDefaultFolder()) {
        beNewOutPath_merger = true;
        strNewOutPath_merger = merger;
    }
    const QString splitter = WindowSettings::folder(WindowSettings::Folder::SplitOutput);
    if (!splitter.isEmpty() && splitter != splitDefaultFolder()) {
        beNewOutPath_splitter = true;
        strNewOutPath_splitter = splitter;
    }
    m_dialogFolder = WindowSettings::folder(WindowSettings::Folder::FileDialogs);
    if (m_dialogFolder.isEmpty())
        m_dialogFolder = home;
    showOutputFolder(isMergerPage ? pageOutputFolder(true) : pageOutputFolder(false));
}

QString MainWindow::pageOutputFolder(bool mergerPage) const
{
    if (mergerPage)
        return beNewOutPath_merger ? strNewOutPath_merger : mergeDefaultFolder();
    return beNewOutPath_splitter ? strNewOutPath_splitter : splitDefaultFolder();
}

void MainWindow::outputFolderTyped(const QString& folder)
{
    if (isMergerPage) {
        beNewOutPath_merger = folder != mergeDefaultFolder();
        strNewOutPath_merger = folder;
    } else {
        beNewOutPath_splitter = folder != splitDefaultFolder();
        strNewOutPath_splitter = folder;
    }
}

bool MainWindow::outputFolderReadyForJob()
{
    const QString folder = edtPath->text();
    if (!outputFolderReady(this, folder))
        return false;
    rememberPageFolder();
    return true;
}

void MainWindow::rememberPageFolder()
{
    // What the page shows when it is entered, so the next run starts as this one goes on.
    const QString folder = pageOutputFolder(isMergerPage);
    if (!folder.isEmpty())
        WindowSettings::setFolder(isMergerPage ? WindowSettings::Folder::MergeOutput
                                               : WindowSettings::Folder::SplitOutput,
                                  folder);
}

QString MainWindow::fileDialogFolder() const
{
    // The folder may have gone since it was last opened.
    return QFileInfo(m_dialogFolder).isDir() ? m_dialogFolder : home;
}

void MainWindow::fileDialogOpened(const QString& folder)
{
    if (folder.isEmpty())
        return;
    m_dialogFolder = folder;
    WindowSettings::setFolder(WindowSettings::Folder::FileDialogs, folder);
}

void MainWindow::showOutputFolder(const QString& folder)
{
    edtPath->setText(folder);
    edtPath->setCursorPosition(0);
}

void MainWindow::on_btnPDFMerger_clicked()
{
    showPage(true);
}

void MainWindow::on_btnPDFSplitter_clicked()
{
    showPage(false);
}

// The tab of the page on show has its active image in both rules; the other tab shows
// its plain image, and the active one when hovered.
void MainWindow::showPage(bool mergerPage)
{
    isMergerPage = mergerPage;
    btnPDFSplitter->setStyleSheet(skin::tab(QStringLiteral("btnPDFSplitter"),
                                            mergerPage ? QStringLiteral("PDF-Splitter_normal.png")
                                                       : QStringLiteral("PDF-Splitter_active.png"),
                                            QStringLiteral("PDF-Splitter_active.png")));
    btnPDFMerger->setStyleSheet(skin::tab(QStringLiteral("btnPDFMerger"),
                                          mergerPage ? QStringLiteral("PDF-Merger_active.png")
                                                     : QStringLiteral("PDF-Merger_nomal.png"),
                                          QStringLiteral("PDF-Merger_active.png")));
    btnSplit->setVisible(!mergerPage);
    btnMerge->setVisible(mergerPage);
    split_page->setVisible(!mergerPage);
    merge_page->setVisible(mergerPage);
    showOutputFolder(pageOutputFolder(mergerPage));
}

void MainWindow::slotBtnScan()
{
    // The chooser starts at the folder on show, when it is there.
    const QString current = edtPath->text();
    const QString start = !current.isEmpty() && QFileInfo(current).isDir() ? current : home;
    const QString chosen =
        Dialogs::current().getExistingDirectory(this, tr("Select Directory"), start);
    if (chosen.isEmpty())
        return;
    // Such a name leads to another folder or none; the jobs would write elsewhere.
    if (isUndecodableName(chosen)) {
        Dialogs::current().warning(this, tr("Warning"), undecodableNameText(chosen));
        return;
    }
    // An exact comparison: a folder that only looks like the default (other separators,
    // a trailing separator) is remembered as a folder of its own.
    if (isMergerPage && chosen != mergeDefaultFolder()) {
        beNewOutPath_merger = true;
        strNewOutPath_merger = chosen;
    } else if (!isMergerPage && chosen != splitDefaultFolder()) {
        beNewOutPath_splitter = true;
        strNewOutPath_splitter = chosen;
    }
    rememberPageFolder();
    // Left with the cursor at the end, so a long path shows its last folders.
    edtPath->setText(chosen);
}

void MainWindow::on_btnOpen_clicked()
{
    const QString folder = edtPath->text();
    // The file manager would fail silently (or open something else) on a folder that was
    // removed or could never be created; the user is told instead.
    if (!QFileInfo(folder).isDir()) {
        Dialogs::current().warning(
            this, tr("Warning"),
            tr("The folder %1 does not exist.").arg(QDir::toNativeSeparators(folder)));
        return;
    }
    // A file URL built from the path, so folder names holding "#", "?" or "%" open as
    // they are instead of being read as URL syntax.
    Dialogs::current().openUrl(QUrl::fromLocalFile(folder));
}

void MainWindow::slotBtnAbout()
{
    const QString version = Remover::VERSION;
    const QString homePage = QLatin1String(product::makerHomePage);
    const QString tracking =
        homePage +
        QStringLiteral("?utm_source=soft&utm_medium=soft&utm_campaign=soft&utm_content=") +
        QStringLiteral("Quirevane v") + version;
    const QString support = QLatin1String(product::supportEmail);
    const QString help = QLatin1String(product::helpPage);
    const QString folder = edtPath->text();
    const QString text =
        QStringLiteral("<table>") +
        QStringLiteral("<tr><td colspan=\"2\"><b>Ostrelle Quirevane</b></td></tr>") +
        aboutRow(tr("Version:"), version) +
        aboutRow(QLatin1String(product::makerLabel), link(tracking, homePage)) +
        aboutRow(QLatin1String(product::supportLabel),
                 link(QStringLiteral("mailto:") + support, support)) +
        aboutRow(tr("Help:"), link(help, help)) +
        aboutRow(QStringLiteral("Output&nbsp;path:"),
                 link(QUrl::fromLocalFile(folder).toString(), folder)) +
        QStringLiteral("</table>");
    Dialogs::current().about(this, tr("About"), text);
}

// A running job is not left to run on behind a window that is gone: the user chooses to
// stop it or to keep the window. The file checks of an Add or a merge are no job: they stop
// with the window, unasked.
void MainWindow::closeEvent(QCloseEvent* event)
{
    const bool merging = m_mergeFlow && m_mergeFlow->jobRunning();
    const bool splitting = m_splitFlow && m_splitFlow->jobRunning();
    if (merging || splitting) {
        const QString text = merging ? tr("A merge is running. Stop it and close?")
                                     : tr("A split is running. Stop it and close?");
        if (!Dialogs::current().stopJobAndClose(this, text)) {
            event->ignore();
            return;
        }
        // The job may have ended while the question was open; then nothing is stopped.
        m_mergeFlow->cancelMerge();
        m_splitFlow->cancelSplit(SplitFlow::CancelTold::Silently);
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    event->accept();
    // The window system moves the window for the rest of this drag.
    if (startSystemMove(windowHandle())) {
        bool_left = false;
        return;
    }
    bool_left = true;
    drag_position = event->globalPos() - frameGeometry().topLeft();
}

void MainWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!bool_left)
        return;
    move(event->globalPos() - drag_position);
    event->accept();
}

void MainWindow::mouseReleaseEvent(QMouseEvent* event)
{
    bool_left = false;
    event->accept();
}

std::shared_ptr<JobReporter> MainWindow::newJobReporter()
{
    auto reporter = std::make_shared<JobReporter>();
    // Queued: the worker emits from its own thread, and the slots must run here. When
    // this window is destroyed first, Qt drops these connections with it.
    // A merge's outcome (mergeOutcome) goes to the merge flow, which connects it itself.
    // A job the flow has cancelled is withdrawn: what it still sends is dropped here.
    const auto heard = reporter->heard();
    connect(
        reporter.get(), &JobReporter::mergeThread, this,
        [this, heard] {
            if (*heard)
                emit mergeThread();
        },
        Qt::QueuedConnection);
    connect(
        reporter.get(), &JobReporter::splitThread, this,
        [this, heard](int percent) {
            if (*heard)
                emit splitThread(percent);
        },
        Qt::QueuedConnection);
    connect(
        reporter.get(), &JobReporter::signalBtnIsEnable, this,
        [this, heard](bool enable) {
            if (*heard)
                emit signalBtnIsEnable(enable);
        },
        Qt::QueuedConnection);
    // The reporter is used and finally destroyed on the worker's thread. Without a thread
    // of its own it never receives events, so it may be destroyed there safely.
    reporter->moveToThread(nullptr);
    return reporter;
}
