/*
 * Shows a file's pages as a grid of pictures to choose from. The range text under the grid and the
 * grid's selection follow each other. PageGridView works out by arithmetic which pages are on
 * screen and which lie a screen either side, and PageTileDelegate paints each tile from the
 * model's roles. Scroll bar and model signals reach scheduleDrawing, its single-shot timer calls
 * drawVisiblePages, and DrawingPace decides there whether the model is told to draw those pages or
 * to pause. The page labels are asked for once, on a worker, when the window is first shown.
 */
#include "pages/page_view_window.h"

#include "app/dialogs.h"
#include "pages/page_thumbnails.h"
#include "pdf/page_selection.h"
#include "pdf/tool_commands.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QItemSelection>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace {

// Room around a picture and between tiles, in pixels.
const int tileMargin = 6;
const int tileGap = 8;
// A page of no known shape is drawn as a letter-size one.
const double pageAspect = 612.0 / 792.0;
// Each zoom step multiplies the picture size by this, so 160 becomes 200 one step up and 128 one
// step down.
const double zoomFactor = 1.25;
// The labels query of a damaged file is not waited for longer than this.
const int labelsQueryLimitMs = 20000;

// The keys that keyPressEvent handles itself when Shift is not held.
bool movesTheCurrentPage(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

// A page-shaped box as tall as the given box and centred across it: a box 160 high gives a width
// of int(160 * 0.7727) = 123, set in by (160 - 123) / 2 = 18.
QRect placeholderRect(const QRect& box)
{
    const int width = int(box.height() * pageAspect);
    return QRect(box.x() + (box.width() - width) / 2, box.y(), width, box.height());
}

// Scales the picture to fit the box without changing its shape, centred both ways: a 200 x 100
// picture in a 160 box becomes 160 x 80, 40 pixels down from the box's top.
QRect fitted(const QSize& picture, const QRect& box)
{
    const QSize size = picture.scaled(box.size(), Qt::KeepAspectRatio);
    return QRect(box.x() + (box.width() - size.width()) / 2,
                 box.y() + (box.height() - size.height()) / 2, size.width(), size.height());
}

} // namespace

// Wrapping icon mode with static, uniform tiles puts every page in an equal grid cell, row by row,
// which is what pagesToDraw counts on.
PageGridView::PageGridView(QWidget* parent) : QListView(parent)
{
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

PageGridView::PagesToDraw PageGridView::pagesToDraw() const
{
    const int pages = model() ? model()->rowCount() : 0;
    const QSize cell = gridSize();
    if (pages == 0 || cell.isEmpty())
        return {};
    // At least one column, even when the viewport is narrower than a cell.
    const int columns = qMax(1, viewport()->width() / cell.width());
    // Lines of the grid from the top of its content; the first tile's place tells how far
    // the content is scrolled.
    const int contentTop = visualRect(model()->index(0, 0)).top();
    // When scrolled, the first tile lies above the viewport and contentTop is negative. With cells
    // 200 high and contentTop -450, firstLine is 2; a viewport 600 high gives lastLine (599 + 450)
    // / 200 = 5, so screenLines is 4.
    const int firstLine = qMax(0, -contentTop / cell.height());
    const int lastLine = qMax(firstLine, (viewport()->height() - 1 - contentTop) / cell.height());
    const int screenLines = lastLine - firstLine + 1;
    // Rounded up: 10 pages in 3 columns make 4 lines, the last holding one page.
    const int lines = (pages + columns - 1) / columns;

    PagesToDraw wanted;
    // Lines are clamped to those that exist, and numbers past the last page in a short last line
    // are skipped; page numbers start at 1.
    const auto addLines = [&](QVector<int>& pageList, int from, int to) {
        for (int line = qMax(0, from); line <= qMin(lines - 1, to); ++line)
            for (int column = 0; column < columns; ++column) {
                const int page = line * columns + column + 1;
                if (page <= pages)
                    pageList << page;
            }
    };
    addLines(wanted.inView, firstLine, lastLine);
    // A screen ahead in the direction people read, then a screen back.
    addLines(wanted.ahead, lastLine + 1, lastLine + screenLines);
    addLines(wanted.ahead, firstLine - screenLines, firstLine - 1);
    return wanted;
}

void PageGridView::keyPressEvent(QKeyEvent* event)
{
    // Space changes the choice of the current page only, leaving the other chosen pages as they
    // are.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier &&
        currentIndex().isValid()) {
        selectionModel()->select(currentIndex(), QItemSelectionModel::Toggle);
        event->accept();
        return;
    }
    // Arrows only move the keyboard's place, so a choice of scattered pages survives
    // them; Shift and an arrow still choose a run.
    if (movesTheCurrentPage(event->key()) && !(event->modifiers() & Qt::ShiftModifier)) {
        // The view's own moveCursor finds the next place; the modifiers are passed on, so Ctrl
        // still changes how it moves.
        const QModelIndex next = moveCursor(event->key() == Qt::Key_Left     ? MoveLeft
                                            : event->key() == Qt::Key_Right  ? MoveRight
                                            : event->key() == Qt::Key_Up     ? MoveUp
                                            : event->key() == Qt::Key_Down   ? MoveDown
                                            : event->key() == Qt::Key_Home   ? MoveHome
                                            : event->key() == Qt::Key_End    ? MoveEnd
                                            : event->key() == Qt::Key_PageUp ? MovePageUp
                                                                             : MovePageDown,
                                            event->modifiers());
        if (next.isValid()) {
            selectionModel()->setCurrentIndex(next, QItemSelectionModel::NoUpdate);
            scrollTo(next);
        }
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void PageGridView::wheelEvent(QWheelEvent* event)
{
    // Only the sign of the vertical turn counts, one zoom step per event. An event with no
    // vertical turn is still accepted, so Ctrl and the wheel never scroll.
    if (event->modifiers() & Qt::ControlModifier) {
        const int delta = event->angleDelta().y();
        if (delta != 0)
            emit zoomRequested(delta > 0 ? 1 : -1);
        event->accept();
        return;
    }
    QListView::wheelEvent(event);
}

QSize PageTileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // A square picture box with a margin round it, plus one caption line: a long side of 160 and a
    // font 16 high give 172 x 194.
    const int captionHeight = option.fontMetrics.height() + tileMargin;
    return QSize(m_longSide + 2 * tileMargin, m_longSide + 2 * tileMargin + captionHeight);
}

void PageTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    painter->save();
    const QRect tile = option.rect;
    const QPalette& palette = option.palette;
    const bool chosen = option.state & QStyle::State_Selected;
    if (chosen)
        painter->fillRect(tile, palette.color(QPalette::Highlight).lighter(160));

    const int captionHeight = option.fontMetrics.height() + tileMargin;
    const QRect box(tile.x() + tileMargin, tile.y() + tileMargin, m_longSide, m_longSide);
    const auto state =
        PageThumbnailModel::PictureState(index.data(PageThumbnailModel::StateRole).toInt());
    // A drawn picture that is not decoded at the moment comes back null, and the tile then shows
    // the placeholder until dataChanged brings it.
    const QImage picture = index.data(PageThumbnailModel::PictureRole).value<QImage>();
    const QString number = index.data(PageThumbnailModel::PageRole).toString();
    if (state == PageThumbnailModel::PictureState::Drawn && !picture.isNull()) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        const QRect place = fitted(picture.size(), box);
        painter->drawImage(place, picture);
        painter->setPen(palette.color(QPalette::Mid));
        painter->drawRect(place.adjusted(0, 0, -1, -1));
    } else {
        const QRect place = placeholderRect(box);
        const bool failed = state == PageThumbnailModel::PictureState::Failed;
        // A page that failed is a darker grey with its number in large type; a page still waiting
        // is near white and unmarked.
        painter->fillRect(place, failed ? QColor(0xb0, 0xb0, 0xb0) : QColor(0xf4, 0xf4, 0xf4));
        painter->setPen(palette.color(QPalette::Mid));
        painter->drawRect(place.adjusted(0, 0, -1, -1));
        if (failed) {
            QFont big = option.font;
            big.setPointSizeF(big.pointSizeF() * 2);
            painter->setFont(big);
            painter->setPen(QColor(0x30, 0x30, 0x30));
            painter->drawText(place, Qt::AlignCenter, number);
            painter->setFont(option.font);
        }
    }

    const QRect caption(tile.x(), box.bottom() + tileMargin, tile.width(), captionHeight);
    painter->setPen(palette.color(chosen ? QPalette::HighlightedText : QPalette::Text));
    if (chosen)
        painter->setPen(palette.color(QPalette::Text));
    // The caption is cut short with an ellipsis to fit the tile's width.
    const QString text = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                                       Qt::ElideRight, caption.width());
    painter->drawText(caption, Qt::AlignHCenter | Qt::AlignTop, text);

    // The keyboard's place: a frame that shows in every colour scheme.
    if (option.state & QStyle::State_HasFocus) {
        QPen pen(palette.color(QPalette::Highlight), 2);
        painter->setPen(pen);
        painter->drawRect(tile.adjusted(1, 1, -1, -1));
    }
    painter->restore();
}

// A view at rest, or one never looked at, is looked at at once. Otherwise the look waits for an
// interval after the last one: with an interval of 80, a last look at 1000 and now at 1030, the
// wait is 50, never below 0 nor above the interval.
int DrawingPace::delayOfLook(qint64 nowMs) const
{
    if (!m_moving || m_lastLookMs < 0)
        return 0;
    return int(qBound<qint64>(0, m_lastLookMs + m_intervalMs - nowMs, m_intervalMs));
}

DrawingPace::Look DrawingPace::look(int scrollValue, int screenHeight, qint64 nowMs)
{
    const int moved = qAbs(scrollValue - m_value);
    // A view that moved at a look long ago has rested since.
    const bool wasMoving = m_moving && nowMs - m_lastLookMs <= 2 * qint64(m_intervalMs);
    m_value = scrollValue;
    m_moving = moved != 0;
    m_lastLookMs = nowMs;
    // Moving more than half a screen skips drawing: on a 600 pixel screen a move of 301 skips it,
    // a move of 300 does not. The products are widened so large scroll values cannot overflow.
    if (wasMoving && 2 * qint64(moved) > screenHeight)
        return {false, m_intervalMs};
    return {};
}

// The model is made before buildLayout, which hands it to the grid, and the clock starts before
// any look, so all of DrawingPace's times come from one clock.
PageViewWindow::PageViewWindow(PageViewSource source, QWidget* parent)
    : QDialog(parent), m_source(std::move(source)), m_labelsPool(new QThreadPool)
{
    setObjectName(QStringLiteral("dlgPageView"));
    setWindowTitle(tr("Pages of %1").arg(QFileInfo(m_source.path).fileName()));
    setSizeGripEnabled(true);
    if (!m_source.renderer)
        m_source.renderer = std::make_shared<PdftoppmRenderer>(m_source.tool, m_source.path);
    m_model = new PageThumbnailModel(m_source.renderer, m_source.pageCount, 2, this);
    // One thread, so at most one labels query runs, and the destructor has one thing to wait for.
    m_labelsPool->setMaxThreadCount(1);
    m_drawTimer = new QTimer(this);
    m_drawTimer->setSingleShot(true);
    m_clock.start();
    connect(m_drawTimer, &QTimer::timeout, this, &PageViewWindow::drawVisiblePages);
    buildLayout();
    // Sets the delegate's size, the grid cell and the model's picture size before any look at
    // which pages to draw.
    applyPictureSize();

    // Scrolling, resizing and zooming all move the scroll bar or change its range.
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &PageViewWindow::scheduleDrawing);
    connect(m_grid->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &PageViewWindow::scheduleDrawing);
    // A model reset also leads to a new look at which pages to draw.
    connect(m_model, &PageThumbnailModel::modelReset, this, &PageViewWindow::scheduleDrawing);
    connect(m_model, &PageThumbnailModel::rendererFailed, this,
            &PageViewWindow::showRendererProblem);
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PageViewWindow::selectionChanged);
    connect(m_range, &QLineEdit::textEdited, this, &PageViewWindow::rangeEdited);
    connect(m_grid, &PageGridView::zoomRequested, this, &PageViewWindow::zoomBy);

    // Ctrl and = as well as the platform's zoom-in keys, for keyboards where the plus sign needs
    // Shift.
    for (const QKeySequence& keys :
         {QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL + Qt::Key_Equal)}) {
        auto* zoomIn = new QShortcut(keys, this);
        connect(zoomIn, &QShortcut::activated, this, [this] { zoomBy(1); });
    }
    auto* zoomOut = new QShortcut(QKeySequence(QKeySequence::ZoomOut), this);
    connect(zoomOut, &QShortcut::activated, this, [this] { zoomBy(-1); });
}

PageViewWindow::~PageViewWindow()
{
    // The view goes before its model, and the model stops its runs before the window's
    // other parts go; the labels query is waited for.
    delete m_grid;
    delete m_model;
    m_labelsPool->waitForDone();
}

void PageViewWindow::buildLayout()
{
    m_grid = new PageGridView(this);
    m_grid->setObjectName(QStringLiteral("viewPages"));
    m_grid->setAccessibleName(tr("Pages"));
    m_grid->setAccessibleDescription(
        tr("Click a page to choose it, Ctrl and click to add or remove one, Shift and click "
           "for a run of pages; Space chooses or leaves the current page"));
    // The grid has a selection model only once its model is set; the constructor connects to it
    // after this runs.
    m_grid->setModel(m_model);
    m_delegate = new PageTileDelegate(m_grid);
    m_grid->setItemDelegate(m_delegate);

    auto* rangeLabel = new QLabel(tr("&Pages:"), this);
    rangeLabel->setObjectName(QStringLiteral("labPages"));
    m_range = new QLineEdit(this);
    m_range->setObjectName(QStringLiteral("leditPages"));
    m_range->setAccessibleName(tr("Chosen pages"));
    m_range->setPlaceholderText(tr("e.g. 1,3-5,7"));
    // The label's shortcut letter moves the focus to the range field.
    rangeLabel->setBuddy(m_range);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("labNote"));
    m_note->setWordWrap(true);
    // Plain text, so a refusal or a file name in the note is never read as markup.
    m_note->setTextFormat(Qt::PlainText);
    m_note->hide();
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    m_buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    m_buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    connect(m_buttons, &QDialogButtonBox::accepted, this, &PageViewWindow::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &PageViewWindow::reject);

    auto* rangeRow = new QHBoxLayout;
    rangeRow->addWidget(rangeLabel);
    rangeRow->addWidget(m_range, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(rangeRow);
    layout->addWidget(m_note);
    layout->addWidget(m_buttons);
    resize(780, 560);
    m_grid->setFocus();
}

void PageViewWindow::setRangeText(const QString& text)
{
    // setText does not emit textEdited, so the grid is made to follow the text here.
    m_range->setText(text);
    rangeEdited(text);
}

QString PageViewWindow::chosenText() const
{
    // Reads the typed text and writes it again from the pages it names, so the caller gets it in
    // the form rangeTextOfPages gives.
    return rangeTextOfPages(readPageSelection(m_range->text(), m_source.pageCount).pages);
}

void PageViewWindow::accept()
{
    // The window stays open while the text is refused or chooses no page; the warning says which.
    const PageSelectionReading reading = readPageSelection(m_range->text(), m_source.pageCount);
    if (!reading.refusal.isEmpty()) {
        Dialogs::current().warning(this, tr("Warning"), reading.refusal);
        return;
    }
    if (reading.pages.isEmpty()) {
        Dialogs::current().warning(this, tr("Warning"),
                                   tr("No page is chosen. Click the pages to take, or type "
                                      "their numbers under them."));
        return;
    }
    QDialog::accept();
}

void PageViewWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The flag makes the labels query run on the first show only; every show looks again at which
    // pages to draw.
    static const char* const queriedProperty = "labelsQueried";
    if (!property(queriedProperty).toBool()) {
        setProperty(queriedProperty, true);
        queryLabels();
    }
    drawVisiblePages();
}

void PageViewWindow::selectionChanged()
{
    // While the grid follows typed text, the text is not rewritten from the grid, so it stays as
    // typed.
    if (m_followingText)
        return;
    QVector<int> pages;
    for (const QModelIndex& index : m_grid->selectionModel()->selectedIndexes())
        pages << index.row() + 1;
    m_range->setText(rangeTextOfPages(pages));
    // A note about the typed text goes once the grid sets the text; while a renderer problem is
    // known, the note is left as it is.
    if (m_rendererProblem.isEmpty())
        m_note->hide();
}

void PageViewWindow::rangeEdited(const QString& text)
{
    // A refused text leaves the grid's choice as it was and shows why in the note.
    const PageSelectionReading reading = readPageSelection(text, m_source.pageCount);
    if (!reading.refusal.isEmpty()) {
        m_note->setText(reading.refusal);
        m_note->show();
        return;
    }
    // A text that reads well puts the note back to the renderer problem, or hides it when there is
    // none.
    m_note->setText(m_rendererProblem);
    m_note->setVisible(!m_rendererProblem.isEmpty());
    m_followingText = true;
    selectPages(reading.pages);
    m_followingText = false;
}

// Runs of following numbers become one range of the selection: 1, 3, 4, 5, 7 gives three ranges,
// [1], [3..5] and [7], not five.
void PageViewWindow::selectPages(const QVector<int>& pages)
{
    QItemSelection selection;
    int i = 0;
    while (i < pages.size()) {
        int last = i;
        while (last + 1 < pages.size() && pages.at(last + 1) == pages.at(last) + 1)
            ++last;
        selection.select(m_model->index(pages.at(i) - 1), m_model->index(pages.at(last) - 1));
        i = last + 1;
    }
    // The typed pages replace the choice. The keyboard's place moves to the first of them without
    // changing the choice, and that page is scrolled into view.
    m_grid->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!pages.isEmpty()) {
        const QModelIndex first = m_model->index(pages.first() - 1);
        m_grid->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        m_grid->scrollTo(first);
    }
}

void PageViewWindow::setDrawCheckInterval(int ms)
{
    m_pace.setInterval(ms);
    // A look that is waited for is set again, so it comes at the new interval.
    if (m_drawTimer->isActive()) {
        m_drawTimer->stop();
        scheduleDrawing();
    }
}

// A running timer is not restarted, so a burst of scroll signals leads to one look. A delay of 0
// still lets the events already queued be handled first.
void PageViewWindow::scheduleDrawing()
{
    if (!m_drawTimer->isActive())
        m_drawTimer->start(m_pace.delayOfLook(m_clock.elapsed()));
}

void PageViewWindow::drawVisiblePages()
{
    // A hidden window draws nothing; showEvent looks again when it shows.
    if (!isVisible())
        return;
    const DrawingPace::Look look = m_pace.look(m_grid->verticalScrollBar()->value(),
                                               m_grid->viewport()->height(), m_clock.elapsed());
    const PageGridView::PagesToDraw pages = m_grid->pagesToDraw();
    // While the view moves too fast, the runs for pages out of view are cancelled, and the timer
    // brings a look an interval later even when no scroll signal comes, so the pages are drawn
    // once the view slows or stops.
    if (!look.draw) {
        m_model->pauseDrawing(pages.inView);
        m_drawTimer->start(look.nextLookMs);
        return;
    }
    m_model->wantPages(pages.inView, pages.ahead);
}

void PageViewWindow::queryLabels()
{
    // Plain copies for the worker, so it never reads the window's members from its own thread.
    const PdfTool tool = m_source.tool;
    const QString path = m_source.path;
    const int pageCount = m_source.pageCount;
    PageViewWindow* window = this;
    // The window waits for this query before it goes, and queued calls to a window that
    // is gone are dropped.
    m_labelsPool->start([tool, path, pageCount, window] {
        QueryLimits limits;
        limits.timeLimitMs = labelsQueryLimitMs;
        const CapturedOutput answer = tool.boundedQuery(
            pageLabelsQueryCommand(tool.toolPath(), tool.passwords(), path), limits);
        // A query that fails, or labels that cannot be read, leave the captions as they are.
        if (!answer.succeeded)
            return;
        const QStringList labels = pageLabelsFromJson(answer.output, pageCount);
        if (labels.isEmpty())
            return;
        // Queued to the window, so setLabels runs on the window's thread, not the worker's.
        QMetaObject::invokeMethod(
            window, [window, labels] { window->m_model->setLabels(labels); }, Qt::QueuedConnection);
    });
}

void PageViewWindow::showRendererProblem(const QString& reason)
{
    m_rendererProblem =
        tr("The pages of %1 cannot be drawn (%2). Their numbers are shown instead; choosing "
           "pages works as before.")
            .arg(QFileInfo(m_source.path).fileName(), reason);
    m_note->setText(m_rendererProblem);
    m_note->show();
}

void PageViewWindow::zoomBy(int steps)
{
    // 160 one step up gives 200. The size stays between 80 and 640, so at 640 a step up gives 800,
    // is bounded back to 640 and changes nothing.
    const int size = int(std::lround(m_pictureSize * std::pow(zoomFactor, steps)));
    const int bounded = qBound(smallestPictureSize, size, largestPictureSize);
    if (bounded == m_pictureSize)
        return;
    m_pictureSize = bounded;
    applyPictureSize();
}

void PageViewWindow::applyPictureSize()
{
    // The delegate gets the size first, because sizeHint reads it.
    m_delegate->setPictureSize(m_pictureSize);
    QStyleOptionViewItem option;
    option.initFrom(m_grid);
    const QSize tile = m_delegate->sizeHint(option, QModelIndex());
    // A grid cell is a tile plus the gap between tiles.
    m_grid->setGridSize(tile + QSize(tileGap, tileGap));
    // One scroll step is a quarter of a tile: 48 pixels for a tile 194 high.
    m_grid->verticalScrollBar()->setSingleStep(qMax(1, tile.height() / 4));
    // Drawn at the size shown, in the screen's own pixels.
    m_model->setPictureSize(int(std::lround(m_pictureSize * devicePixelRatioF())));
    // The current page stays in view when the cells change size.
    if (m_grid->currentIndex().isValid())
        m_grid->scrollTo(m_grid->currentIndex());
    scheduleDrawing();
}
