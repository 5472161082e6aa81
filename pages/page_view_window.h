#pragma once

#include "pdf/page_render.h"
#include "pdf/pdf_tool.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QListView>
#include <QString>
#include <QStyledItemDelegate>

#include <memory>

class PageThumbnailModel;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QThreadPool;
class QTimer;

// The file whose pages the page window shows.
struct PageViewSource
{
    QString path;
    int pageCount = 0;
    // Opens a locked file with its password (and holds no other) and answers the labels
    // query.
    PdfTool tool;
    // Draws the pages; the program's renderer when empty.
    std::shared_ptr<PageRenderer> renderer;
};

// The grid of page pictures: Space toggles the current page, Ctrl and the wheel zoom.
class PageGridView : public QListView
{
    Q_OBJECT
public:
    explicit PageGridView(QWidget* parent = nullptr);

    // The pages shown now, and those of about one more screen below and above them.
    struct PagesToDraw
    {
        QVector<int> inView;
        QVector<int> ahead;
    };
    PagesToDraw pagesToDraw() const;

signals:
    // Ctrl and the wheel: steps up (positive) or down.
    void zoomRequested(int steps);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

// Paints one page: its picture (a grey tile with the number when it cannot be drawn), its
// caption under it, and the marks of a chosen page and of the keyboard's place.
class PageTileDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setPictureSize(int longSide) { m_longSide = longSide; }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    int m_longSide = 160;
};

// When the page window looks at which pages to draw while its view scrolls. A view at rest
// is looked at as soon as it moves; while it moves, at most once an interval. A look at a
// view that kept moving and went on by more than half a screen since the last look finds
// pages passing by, gone again before their pictures could be drawn: drawing them would
// only take the processor from the scroll, so nothing new is drawn and the next look comes
// an interval later, when the view may have slowed down or stopped. A view that was at
// rest (unmoved at the last look, or not looked at for two intervals) and moved jumped to
// where its user wants to look (a key, a click on the scroll bar, the first step of a
// scroll): its pages are drawn at once. Times are milliseconds of one
// clock, scroll positions pixels.
class DrawingPace
{
public:
    static constexpr int defaultIntervalMs = 80;

    void setInterval(int ms) { m_intervalMs = qMax(0, ms); }
    int interval() const { return m_intervalMs; }

    // How long after now a view that just moved is to be looked at.
    int delayOfLook(qint64 nowMs) const;

    struct Look
    {
        // Whether the pages in view (and ahead) are to be drawn now.
        bool draw = true;
        // When they are not, the milliseconds until the next look.
        int nextLookMs = 0;
    };
    Look look(int scrollValue, int screenHeight, qint64 nowMs);

private:
    int m_intervalMs = defaultIntervalMs;
    int m_value = 0;
    bool m_moving = false;
    qint64 m_lastLookMs = -1;
};

// "Pages of <file name>": the pages of a file as pictures to choose from. The range text
// of the chosen pages shows at the bottom as they are chosen and can be typed there, the
// grid following it. OK gives the text (chosenText); Cancel changes nothing.
class PageViewWindow : public QDialog
{
    Q_OBJECT
public:
    explicit PageViewWindow(PageViewSource source, QWidget* parent = nullptr);
    ~PageViewWindow() override;

    // The pages chosen when the window opens, as a range text; one that is refused is
    // shown as typed, choosing nothing.
    void setRangeText(const QString& text);
    // The range text of the chosen pages.
    QString chosenText() const;

    PageGridView* grid() const { return m_grid; }
    PageThumbnailModel* model() const { return m_model; }
    QLineEdit* rangeField() const { return m_range; }
    // Tells why a typed text chooses nothing, or why pages cannot be drawn.
    QLabel* noteLabel() const { return m_note; }
    QDialogButtonBox* buttons() const { return m_buttons; }

    // The longer side of a picture in pixels at the current zoom.
    int pictureSize() const { return m_pictureSize; }
    void zoomBy(int steps);

    // While the view moves, the pages to draw are worked out at most once in this many
    // milliseconds (DrawingPace); a test lengthens it to keep a scroll in motion however
    // slowly the machine runs it. A look that is due comes at the new time.
    void setDrawCheckInterval(int ms);

    static constexpr int smallestPictureSize = 80;
    static constexpr int largestPictureSize = 640;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildLayout();
    void selectionChanged();
    void rangeEdited(const QString& text);
    void selectPages(const QVector<int>& pages);
    void scheduleDrawing();
    void drawVisiblePages();
    void queryLabels();
    void showRendererProblem(const QString& reason);
    void applyPictureSize();

    PageViewSource m_source;
    PageThumbnailModel* m_model = nullptr;
    PageGridView* m_grid = nullptr;
    PageTileDelegate* m_delegate = nullptr;
    QLineEdit* m_range = nullptr;
    QLabel* m_note = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    std::unique_ptr<QThreadPool> m_labelsPool;
    // The pages to draw are worked out once the events of a scroll step are handled, at the
    // pace of m_pace (drawVisiblePages).
    QTimer* m_drawTimer = nullptr;
    QElapsedTimer m_clock;
    DrawingPace m_pace;
    int m_pictureSize = 160;
    bool m_followingText = false;
    QString m_rendererProblem;
};
