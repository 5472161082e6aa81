/*
 * Builds the preview dialog for a split at bookmarks. It has a summary naming the source file, the
 * level, the number of parts and the output folder; a read-only table with one row per part; and
 * Split and Cancel buttons wired to accept and reject. Rows pair job.parts with job.outputPaths by
 * index, and the folder is taken from the first output path.
 */
#include "pages/bookmark_split_preview.h"

#include "pdf/bookmark_split.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    // The flags leave out ItemIsEditable, so cells can be selected but never edited; the table
    // takes ownership of each item through setItem.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // The whole text when a column is too narrow for it.
    item->setToolTip(text);
    return item;
}

} // namespace

// The table is made with job.parts.size() rows and ColumnCount columns, the enum's last member
// counting the four before it.
BookmarkSplitPreview::BookmarkSplitPreview(const BookmarkSplitJob& job, int level, QWidget* parent)
    : QDialog(parent), m_table(new QTableWidget(job.parts.size(), ColumnCount, this))
{
    setObjectName(QStringLiteral("dlgBookmarkSplit"));
    setWindowTitle(tr("Split at bookmarks"));
    const QString source = QFileInfo(job.sourcePath).fileName();
    // Every part is taken to land in the folder of the first output path, shown with the
    // platform's separators.
    const QString folder =
        QDir::toNativeSeparators(QFileInfo(job.outputPaths.value(0)).absolutePath());
    // Each arg fills the lowest marker still open, so source, level, part count and folder must
    // stay in this order.
    auto* summary = new QLabel(tr("%1 will be split at its bookmarks of level %2 into %3 files "
                                  "in %4:")
                                   .arg(source)
                                   .arg(level)
                                   .arg(job.parts.size())
                                   .arg(folder),
                               this);
    summary->setObjectName(QStringLiteral("labPreviewSummary"));
    summary->setWordWrap(true);

    m_table->setObjectName(QStringLiteral("tabwidgetPreview"));
    m_table->setAccessibleName(tr("Files of the split"));
    m_table->setHorizontalHeaderLabels({tr("No."), tr("Title"), tr("Pages"), tr("File name")});
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list is one stop of the Tab key, which goes on to the buttons; the arrow keys
    // move between its rows.
    m_table->setTabKeyNavigation(false);
    for (int row = 0; row < job.parts.size(); ++row) {
        const BookmarkPart& part = job.parts.at(row);
        // The shown number starts at 1 while rows start at 0.
        m_table->setItem(row, NumberColumn, cell(QString::number(row + 1)));
        m_table->setItem(row, TitleColumn, cell(partTitle(part)));
        m_table->setItem(row, PagesColumn, cell(part.range()));
        // value(row) gives an empty path when there are fewer output paths than parts, which
        // leaves that name cell empty.
        m_table->setItem(row, FileColumn, cell(QFileInfo(job.outputPaths.value(row)).fileName()));
    }
    // Columns first fit their contents, and then the last one takes the remaining width.
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setStretchLastSection(true);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* split = buttons->addButton(tr("Split"), QDialogButtonBox::AcceptRole);
    split->setObjectName(QStringLiteral("btnPreviewSplit"));
    // As the default button, Split is what Enter triggers.
    split->setDefault(true);
    QPushButton* cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnPreviewCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary);
    layout->addWidget(m_table);
    layout->addWidget(buttons);
    // Room for a chapter list without scrolling sideways at the usual title lengths; the
    // layout grows it for larger fonts.
    resize(720, 420);
    // Focus starts in the table, so the arrow keys move between parts at once.
    m_table->setFocus();
}
