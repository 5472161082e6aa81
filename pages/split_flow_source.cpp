// Choosing the split page's source: by the open button, a drop or a file given at start.
// The file's page-count query runs in the background, so that a slow or huge file does
// not hold up the window; the page shows the file as being read until the answer comes.
#include "app/dialogs.h"
#include "pages/pdf_split_page.h"
#include "pages/split_flow.h"
#include "pdf/dropped_files.h"
#include "pdf/file_check.h"
#include "pdf/file_names.h"
#include "pdf/job_stop.h"
#include "pdf/pdf_tool.h"
#include "pdf/tool_error.h"

#include <QDir>
#include <QFileInfo>

void SplitFlow::chooseSourceByDialog()
{
    const QStringList chosen = Dialogs::current().getOpenFileNames(
        m_dialogParent, tr("Select Files"), m_startFolder, QStringLiteral("PDF(*.pdf)"));
    if (chosen.isEmpty())
        return;
    emit fileDialogOpened(QFileInfo(chosen.first()).absolutePath());
    // Several files may be chosen; a split has one source.
    chooseSource(chosen.first());
}

void SplitFlow::chooseSource(const QString& path)
{
    // The file chosen before this one is of no use any more, whatever this one is.
    stopReadingSource();
    // Such a name leads to another file or none: refused like a file that cannot be used.
    if (isUndecodableName(path)) {
        Dialogs::current().warning(m_dialogParent, tr("Warning"), undecodableNameText(path));
        clearSource();
        return;
    }
    showSourceBeingRead(path);
    countSourceInBackground(path);
}

// The file's path in its field and "Reading…" for its count; the source shown before is
// kept to be shown again if this one is refused.
void SplitFlow::showSourceBeingRead(const QString& path)
{
    m_earlierPath = m_page->leditPdfPath->text();
    m_earlierCount = m_page->labPageCount->text();
    m_earlierCountHidden = m_page->labPageCount->isHidden();
    m_countPath = path;
    const QString reading = tr("Reading %1\u2026").arg(QFileInfo(path).fileName());
    m_page->leditPdfPath->setText(path);
    m_page->labPageCount->setText(tr("Reading\u2026"));
    m_page->labPageCount->setToolTip(reading);
    m_page->labPageCount->setAccessibleName(reading);
    m_page->labPageCount->show();
}

void SplitFlow::countSourceInBackground(const QString& path)
{
    const quint64 generation = ++m_countGeneration;
    m_countStop = std::make_shared<JobStop>();
    PdfTool tool = m_tool;
    tool.setStop(m_countStop);
    // One query gives both the protection test and the page count. The query gets copies
    // only; its answer comes back as a queued call, dropped when another file has been
    // chosen meanwhile. The flow stops the query and waits for it when it goes.
    m_countPool.start([this, generation, path, tool] {
        const FileCheck check = checkFile(tool, path);
        QMetaObject::invokeMethod(
            this, [this, generation, check] { takeSourceCount(generation, check); },
            Qt::QueuedConnection);
    });
}

void SplitFlow::takeSourceCount(quint64 generation, const FileCheck& check)
{
    if (generation != m_countGeneration)
        return;
    m_countStop.reset();
    if (m_click != Click::None) {
        takeClickCount(check);
        return;
    }
    const QString path = m_countPath;
    if (!check.toolStarted()) {
        endReadingSource(true);
        showToolStartFailure();
        emit sourceRead();
        return;
    }
    // A file locked with a password asks for it now; the try that opens it gives the
    // page count.
    QString pageCount = check.pageCountText;
    if (check.isLocked()) {
        const bool opened = m_askForPassword && m_askForPassword(path, &pageCount);
        // While the prompt was open, a file handed over by a second start may have taken
        // this one's place.
        if (generation != m_countGeneration)
            return;
        if (!opened) {
            endReadingSource(true);
            refuseSource(m_askForPassword
                             ? tr("%1 is locked with a password and was not opened.")
                                   .arg(QFileInfo(path).fileName())
                             : (m_protectedWarning ? m_protectedWarning() : QString()));
            emit sourceRead();
            return;
        }
    }
    if (!check.isReadable() && !check.isLocked()) {
        endReadingSource(true);
        // Bounds the query reached say more than the tool's last words.
        const QString line = check.errorLine.isEmpty() ? check.pageCountText : check.errorLine;
        const QString reason =
            check.damagedReason.isEmpty() ? toolReasonAbout(path, line) : check.damagedReason;
        refuseSource(unreadableSourceText(path, reason));
        emit sourceRead();
        return;
    }
    acceptSource(path, pageCount);
    emit sourceRead();
}

void SplitFlow::acceptSource(const QString& path, const QString& pageCount)
{
    endReadingSource(false);
    m_page->labPageCount->setText(QStringLiteral("Pages(") + pageCount + QStringLiteral(")"));
    m_page->leditPdfPath->setText(path);
    m_page->labPageCount->show();
    readOutline(path);
    emit sourceChanged();
}

// The source shown is counted as a chosen file is, but its answer goes to the click: the
// field and its label show what they showed before the click again.
void SplitFlow::countSourceForClick(Click click, const QString& outputFolder)
{
    m_click = click;
    m_clickFolder = outputFolder;
    const QString source = m_page->leditPdfPath->text();
    showSourceBeingRead(source);
    countSourceInBackground(source);
}

void SplitFlow::takeClickCount(const FileCheck& check)
{
    const Click click = m_click;
    const QString source = m_countPath;
    const QString outputFolder = m_clickFolder;
    m_click = Click::None;
    m_clickFolder.clear();
    endReadingSource(true);
    if (click == Click::Split)
        splitWithCount(source, outputFolder, check);
    else
        showPagesWithCount(source, check);
}

void SplitFlow::stopReadingSource()
{
    // A click waiting for its count is dropped with it.
    m_click = Click::None;
    m_clickFolder.clear();
    if (!isReadingSource())
        return;
    // Kills the query's run at once; its late answer is dropped by its generation.
    if (m_countStop)
        m_countStop->stop();
    m_countStop.reset();
    ++m_countGeneration;
    endReadingSource(true);
}

void SplitFlow::endReadingSource(bool keepEarlier)
{
    m_countPath.clear();
    m_page->labPageCount->setToolTip(QString());
    // The label's own text is its name again.
    m_page->labPageCount->setAccessibleName(QString());
    if (keepEarlier) {
        m_page->leditPdfPath->setText(m_earlierPath);
        m_page->labPageCount->setText(m_earlierCount);
        m_page->labPageCount->setHidden(m_earlierCountHidden);
    }
    m_earlierPath.clear();
    m_earlierCount.clear();
}

bool SplitFlow::refusedWhileReading(const QString& text)
{
    if (!isReadingSource())
        return false;
    Dialogs::current().information(m_dialogParent, tr("Warning"),
                                   text.arg(QFileInfo(m_countPath).fileName()));
    return true;
}

QStringList SplitFlow::namedSources() const
{
    QStringList named;
    for (const QString& path : {m_page->leditPdfPath->text(), m_earlierPath})
        if (!path.isEmpty())
            named << path;
    return named;
}

// A source that was not taken leaves the one chosen before in place; the message says
// what happened and what the page still holds.
void SplitFlow::refuseSource(const QString& why)
{
    const QString earlier = m_page->leditPdfPath->text();
    const QString text = earlier.isEmpty()
                             ? why
                             : why + QStringLiteral("\n") +
                                   tr("The source is still %1.").arg(QFileInfo(earlier).fileName());
    Dialogs::current().information(m_dialogParent, tr("Warning"), text);
}

// The label keeps its visibility: it shows nothing until another file is chosen.
void SplitFlow::clearSource()
{
    m_page->leditPdfPath->clear();
    m_page->labPageCount->clear();
    forgetOutline();
    emit sourceChanged();
}

void SplitFlow::filesDropped(const QStringList& paths)
{
    QStringList pdfs;
    for (const QString& path : paths)
        if (hasPdfExtension(path) && !QFileInfo(path).isDir())
            pdfs << path;
    if (pdfs.isEmpty()) {
        Dialogs::current().information(
            m_dialogParent, tr("Warning"),
            tr("No PDF file was dropped; the source PDF file is unchanged."));
        return;
    }
    // A split has one source.
    if (paths.size() > 1)
        Dialogs::current().information(
            m_dialogParent, tr("Warning"),
            tr("Several files were dropped; the first PDF file is used:\n%1")
                .arg(QDir::toNativeSeparators(pdfs.first())));
    chooseSource(pdfs.first());
}

void SplitFlow::openGivenFile(const QString& path)
{
    const QFileInfo file(path);
    QString problem;
    if (!file.exists())
        problem = tr("%1 does not exist; the source PDF file is unchanged.");
    else if (file.isDir() || !hasPdfExtension(path))
        problem = tr("%1 is not a PDF file; the source PDF file is unchanged.");
    if (!problem.isEmpty()) {
        Dialogs::current().information(m_dialogParent, tr("Warning"),
                                       problem.arg(QDir::toNativeSeparators(path)));
        return;
    }
    chooseSource(path);
}
