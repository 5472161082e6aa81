// The split page's third mode: one file per bookmark of a chosen level. The source's
// bookmarks are read once in the background when it is chosen; the mode's row is usable
// only when they are known, and says why not otherwise.
#include "app/dialogs.h"
#include "pages/bookmark_split_preview.h"
#include "pages/pdf_split_page.h"
#include "pages/split_flow.h"
#include "pdf/background_jobs.h"
#include "pdf/bookmark_split.h"
#include "pdf/job_reporter.h"
#include "pdf/job_stop.h"
#include "pdf/pdf_tool.h"

#include <QFileInfo>

// Drops any read still under way and clears the old outline before the new path and reading flag
// are set, so the row never shows an earlier file's bookmarks while this one is read. The answer
// comes back through m_outlineRead, which drops answers of sources no longer shown, so the
// callback ignores the generation it is given.
void SplitFlow::readOutline(const QString& path)
{
    forgetOutline();
    m_outlinePath = path;
    m_outlineReading = true;
    // Dropped when a later source has been chosen meanwhile.
    m_outlineRead.start<SplitOutline>(
        this, m_tool, [path](const PdfTool& tool) { return readSplitOutline(tool, path); },
        [this](quint64, const SplitOutline& outline) { takeOutline(outline); });
    // Until takeOutline runs, the row is disabled with a "being read" tip.
    showBookmarkRow();
}

void SplitFlow::takeOutline(const SplitOutline& outline)
{
    // Kept even when unreadable: showBookmarkRow reads failure and depth from it to say why the
    // row cannot be used.
    m_outline = outline;
    m_outlineReading = false;
    showBookmarkRow();
    emit outlineKnown();
}

void SplitFlow::forgetOutline()
{
    // A read under way is of no use any more.
    m_outlineRead.drop();
    m_outline = SplitOutline();
    m_outlinePath.clear();
    m_outlineReading = false;
    showBookmarkRow();
}

void SplitFlow::showBookmarkRow()
{
    // The checks run in order and the first that holds gives the reason; an empty reason means the
    // row is usable.
    const QString name = QFileInfo(m_outlinePath).fileName();
    QString reason;
    if (m_outlinePath.isEmpty())
        reason = tr("Choose a source PDF file to split it at its bookmarks.");
    else if (m_outlineReading)
        reason = tr("The bookmarks of %1 are being read.").arg(name);
    else if (!m_outline.readable)
        reason = tr("The bookmarks of %1 cannot be read: %2").arg(name, m_outline.failure);
    else if (m_outline.depth() == 0)
        reason = tr("%1 has no bookmarks.").arg(name);
    const bool usable = reason.isEmpty();
    // For a readable outline of depth 3, the spin box goes up to 3 and the tip ends "3 for the
    // deepest".
    if (usable)
        m_page->spinBoxLevel->setMaximum(m_outline.depth());
    const QString tip =
        usable ? tr("One file per bookmark of the chosen level: 1 for the top-level bookmarks, "
                    "%1 for the deepest.")
                     .arg(m_outline.depth())
               : reason;
    for (QWidget* widget :
         std::initializer_list<QWidget*>{m_page->radioBtnBookmarks, m_page->spinBoxLevel}) {
        widget->setEnabled(usable);
        widget->setToolTip(tip);
        widget->setAccessibleDescription(tip);
    }
    // Leaves no disabled mode chosen: the bookmark mode gives way to radioButton.
    if (!usable && m_page->radioBtnBookmarks->isChecked())
        m_page->radioButton->setChecked(true);
}

void SplitFlow::splitAtBookmarks(const QString& source, int pageCount, const QString& outputFolder)
{
    const QString name = QFileInfo(source).fileName();
    // The outline may belong to an earlier source or have failed to read; its parts would not fit
    // this file.
    if (source != m_outlinePath || !m_outline.readable) {
        Dialogs::current().information(m_dialogParent, tr("Warning"),
                                       tr("The bookmarks of %1 are not known.").arg(name));
        return;
    }
    // The parts were planned on the pages the read found.
    if (pageCount != m_outline.pageCount) {
        Dialogs::current().warning(
            m_dialogParent, tr("Warning"),
            tr("%1 has changed since its bookmarks were read. Choose it again to split it at "
               "its bookmarks.")
                .arg(name));
        return;
    }
    const int level = m_page->spinBoxLevel->value();
    // parts is empty when no bookmark down to the level chosen leads to a page.
    BookmarkSplitJob job = bookmarkSplitJob(m_outline, level, source, outputFolder);
    if (job.parts.isEmpty()) {
        Dialogs::current().information(
            m_dialogParent, tr("Warning"),
            tr("No bookmark of %1 down to level %2 leads to a page: there is nothing to split.")
                .arg(name)
                .arg(level));
        return;
    }
    // The preview comes first, then one question about names already taken, which may fill
    // job.existing; cancelling either one starts nothing.
    if (!previewAccepted(job, level) ||
        !askAboutExistingOutputs(job.outputPaths, outputFolder, &job.existing))
        return;
    startBookmarkJob(job);
}

bool SplitFlow::previewAccepted(const BookmarkSplitJob& job, int level)
{
    BookmarkSplitPreview preview(job, level, m_dialogParent);
    // Any answer but Accepted, closing included, counts as a refusal.
    return Dialogs::current().exec(&preview) == QDialog::Accepted;
}

void SplitFlow::startBookmarkJob(const BookmarkSplitJob& job)
{
    // The end message's folder is the folder of the first output path, and the bar counts one file
    // per part. The worker gets its own copy of the job, the job's adapter with its stop switch,
    // and a shared hold on the reporter.
    const std::shared_ptr<JobReporter> reporter =
        prepareJob(job.sourcePath, QFileInfo(job.outputPaths.value(0)).path(), job.parts.size());
    BackgroundJobs::instance().start(
        [job, tool = jobTool(), reporter] { runBookmarkSplit(job, tool, *reporter); });
}
