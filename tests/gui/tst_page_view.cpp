// The page window: which pages it has drawn and in which order (those in view first, a
// screen ahead next), runs cancelled when their pages scroll away or the window closes,
// pages passed over by a quick scroll left undrawn, pictures decoded again off the
// window's thread, a renderer that draws nothing or is missing, choosing pages by mouse,
// keyboard and typing, OK and Cancel, zooming, and the page labels of a real file.
#include "pages/page_thumbnails.h"
#include "pages/page_view_window.h"
#include "pdf/page_selection.h"
#include "support/fake_dialogs.h"
#include "support/fixture_pdf.h"
#include "support/stand_in_renderer.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Behaviour = StandInRenderer::Behaviour;
using PictureState = PageThumbnailModel::PictureState;
// QTest::addColumn and QFETCH accept only types known to the meta-type system, so the vector and
// behaviour columns below need these declarations.
Q_DECLARE_METATYPE(QVector<int>)
Q_DECLARE_METATYPE(StandInRenderer::Behaviour)

namespace {

// Each wait stops as soon as its condition holds, so this long bound only costs time when a check
// fails.
const int waitMs = 20000;

// A move of the view at movedAt, the delay the pace gives the look, and what the look
// finds with the view at value then.
struct PaceStep
{
    // When the view moved, in milliseconds on the pace's own clock; rows begin at 0.
    qint64 movedAt;
    // The scroll bar's value in pixels at that move.
    int value;
    // The delay that delayOfLook is expected to give for this move.
    int delay;
    // Whether the look made at movedAt plus delay is expected to draw.
    bool draws;
};

} // namespace

// Declared after the struct because the meta-type needs the complete PaceStep.
Q_DECLARE_METATYPE(QVector<PaceStep>)

namespace {

// Repeated pages collapse into one entry, so callers can compare against sets of asked pages.
QSet<int> setOf(const QVector<int>& pages)
{
    return QSet<int>(pages.cbegin(), pages.cend());
}

// The run is inclusive at both ends: first 7 and last 12 give the six pages 7 to 12.
QSet<int> pagesOf(const PageRenderRequest& request)
{
    QSet<int> pages;
    for (int page = request.first; page <= request.last; ++page)
        pages.insert(page);
    return pages;
}

} // namespace

// Each test opens its own window or model, and cleanup discards it together with its renderer, so
// no calls or state carry over between tests.
class PageViewTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void windowParts();
    void pagesInViewAreDrawnFirst();
    void runsOfPagesScrolledAwayAreCancelled();
    void closingEndsEveryRun();
    void drawingPace_data();
    void drawingPace();
    void quickScrollDrawsNoPagePassedOver();
    void slowScrollDrawsAsItGoes();
    void pausedDrawingKeepsOnlyRunsInView();
    void picturesLeavingTheDecodedCacheAreDecodedOffTheWindowThread();
    void pagesThatCannotBeDrawn_data();
    void pagesThatCannotBeDrawn();
    void choosingWithTheMouse();
    void choosingWithTheKeyboard();
    void typedTextMovesTheChoice_data();
    void typedTextMovesTheChoice();
    void okAndCancel_data();
    void okAndCancel();
    void zoomDrawsAtTheSizeShown();
    void labelsOfARealFile();

private:
    void open(int pageCount, Behaviour behaviour = Behaviour::Draw, bool holding = false);
    PictureState stateOf(int page) const;
    // The pages whose tiles are at least partly in view, from the view's own geometry.
    QSet<int> pagesInView() const;
    QRect tileOf(int page) const;
    bool allDrawn(const QVector<int>& pages) const;
    // Every page asked of the renderer in the calls from the first'th on.
    QSet<int> askedSince(int first) const;
    void click(int page, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // Made afresh in init so that the warnings a test expects are counted from zero.
    std::unique_ptr<FakeDialogs> dialogs;
    // Shared with the window through its source, and kept here so its calls can still be read
    // after the window is gone.
    std::shared_ptr<StandInRenderer> renderer;
    std::unique_ptr<PageViewWindow> window;
};

void PageViewTest::init()
{
    dialogs = std::make_unique<FakeDialogs>();
}

// Held runs are let go first, then the window goes before the renderer and dialogs it was given.
void PageViewTest::cleanup()
{
    if (renderer)
        renderer->release();
    window.reset();
    renderer.reset();
    dialogs.reset();
}

void PageViewTest::open(int pageCount, Behaviour behaviour, bool holding)
{
    // The renderer is set to hold before the window exists, so even the first runs the window
    // starts are held.
    renderer = std::make_shared<StandInRenderer>(behaviour);
    renderer->setHolding(holding);
    PageViewSource source;
    // The path does not exist; only its file name shows, in the title and in notes.
    source.path = QStringLiteral("/nowhere/report.pdf");
    source.pageCount = pageCount;
    source.tool = PdfTool(FixturePdf::realToolPath());
    source.renderer = renderer;
    window = std::make_unique<PageViewWindow>(source);
    // A fixed size keeps the number of pages in view the same from test to test.
    window->resize(700, 500);
    window->show();
    window->activateWindow();
    // Key clicks and focus checks only reach an active window, so each test waits for activation
    // first.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

PictureState PageViewTest::stateOf(int page) const
{
    // Pages are counted from 1 and rows from 0, so page 5 is row 4.
    const QModelIndex index = window->model()->index(page - 1);
    return PictureState(index.data(PageThumbnailModel::StateRole).toInt());
}

QSet<int> PageViewTest::pagesInView() const
{
    QSet<int> pages;
    // Tiles and the viewport rect share viewport coordinates, so a tile cut by the edge still
    // counts as in view.
    const QRect viewport = window->grid()->viewport()->rect();
    for (int row = 0; row < window->model()->rowCount(); ++row)
        if (tileOf(row + 1).intersects(viewport))
            pages.insert(row + 1);
    return pages;
}

QRect PageViewTest::tileOf(int page) const
{
    // The rect moves with scrolling and lies outside the viewport for pages scrolled away.
    return window->grid()->visualRect(window->model()->index(page - 1));
}

bool PageViewTest::allDrawn(const QVector<int>& pages) const
{
    for (int page : pages)
        if (stateOf(page) != PictureState::Drawn)
            return false;
    return true;
}

// Callers first note the size of the call list and then pass it here, to see only what was asked
// after some action.
QSet<int> PageViewTest::askedSince(int first) const
{
    QSet<int> asked;
    const QVector<StandInRenderer::Call> calls = renderer->calls();
    for (int i = first; i < calls.size(); ++i)
        asked += pagesOf(calls.at(i).request);
    return asked;
}

void PageViewTest::click(int page, Qt::KeyboardModifiers modifiers)
{
    // The tile is brought into view first; otherwise its centre would lie outside the viewport and
    // the click would miss it.
    window->grid()->scrollTo(window->model()->index(page - 1));
    QTest::mouseClick(window->grid()->viewport(), Qt::LeftButton, modifiers, tileOf(page).center());
}

void PageViewTest::windowParts()
{
    open(12);
    // The title is built from the file name alone, without the folder.
    QCOMPARE(window->windowTitle(), QString("Pages of report.pdf"));
    QVERIFY(window->isSizeGripEnabled());
    QPushButton* ok = window->buttons()->button(QDialogButtonBox::Ok);
    QPushButton* cancel = window->buttons()->button(QDialogButtonBox::Cancel);
    QVERIFY(ok && cancel);
    QVERIFY(ok->isDefault());
    for (QWidget* part :
         {static_cast<QWidget*>(window->grid()), static_cast<QWidget*>(window->rangeField())})
        QVERIFY2(!part->accessibleName().isEmpty(), qPrintable(part->objectName()));
    QCOMPARE(window->model()->rowCount(), 12);
    // With no labels in the file, a page shows only its number.
    QCOMPARE(window->model()->index(11).data(Qt::DisplayRole).toString(), QString("12"));
    // The grid takes focus when the window opens, so keys reach it without a click.
    QCOMPARE(window->focusWidget(), static_cast<QWidget*>(window->grid()));
}

void PageViewTest::pagesInViewAreDrawnFirst()
{
    open(400, Behaviour::Draw, true);
    const QSet<int> inView = pagesInView();
    QVERIFY(inView.contains(1));
    QVERIFY(!inView.contains(400));
    // The window works with two runs at a time: the held renderer gets exactly two calls and no
    // more until they end.
    QVERIFY(QTest::qWaitFor([&] { return renderer->calls().size() == 2; }, waitMs));
    // While both workers are held, nothing else is asked for. The two runs take pages in
    // view only, or, when they hold more pages than are in view, all of those.
    QTest::qWait(50);
    const QVector<StandInRenderer::Call> first = renderer->calls();
    QCOMPARE(first.size(), 2);
    QSet<int> firstPages;
    for (const StandInRenderer::Call& call : first) {
        // last minus first below pagesPerRun means no run holds more than pagesPerRun pages.
        QVERIFY(call.request.last - call.request.first < PageThumbnailModel::pagesPerRun);
        firstPages += pagesOf(call.request);
    }
    QVERIFY(firstPages.contains(1));
    // Containment is allowed either way, because a run can reach beyond a short list of visible
    // pages.
    QVERIFY2(inView.contains(firstPages) || firstPages.contains(inView),
             "a page out of view was drawn before those in view");

    renderer->release();
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (int page : inView)
                if (stateOf(page) != PictureState::Drawn)
                    return false;
            return true;
        },
        waitMs));
    // Each picture is its own page's.
    const QImage fifth =
        window->model()->index(4).data(PageThumbnailModel::PictureRole).value<QImage>();
    QCOMPARE(fifth.pixel(2, 2), StandInRenderer::pageColour(5).rgb());
    // Then a screen ahead, and nothing far beyond it.
    const int lastInView = *std::max_element(inView.cbegin(), inView.cend());
    // The page just after those in view is drawn next, once the pages in view are done.
    QVERIFY(
        QTest::qWaitFor([&] { return stateOf(lastInView + 1) == PictureState::Drawn; }, waitMs));
    // The number of pages in view stands for a screen when bounding how far ahead drawing may go.
    const int screen = inView.size();
    QTest::qWait(100);
    QSet<int> asked;
    for (const StandInRenderer::Call& call : renderer->calls())
        asked += pagesOf(call.request);
    const int furthest = *std::max_element(asked.cbegin(), asked.cend());
    // The furthest page asked for may pass the last visible page by at most a screen and one run's
    // length.
    QVERIFY2(furthest <= lastInView + screen + PageThumbnailModel::pagesPerRun,
             qPrintable(QString::number(furthest)));
    // The last page, far below, is never asked for while the view stays at the top.
    QCOMPARE(stateOf(400), PictureState::Waiting);
}

void PageViewTest::runsOfPagesScrolledAwayAreCancelled()
{
    open(400, Behaviour::Draw, true);
    QVERIFY(QTest::qWaitFor([&] { return renderer->calls().size() == 2; }, waitMs));
    QScrollBar* bar = window->grid()->verticalScrollBar();
    // Jumping to the end puts page 400 in view while the two runs of the first pages are still
    // held.
    bar->setValue(bar->maximum());
    const QSet<int> inView = pagesInView();
    QVERIFY(inView.contains(400));
    // The held runs of the first pages see themselves cancelled, and the pages now in view
    // are asked for in their place.
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QVector<StandInRenderer::Call> calls = renderer->calls();
            // Calls 0 and 1 are the held runs of the first pages; calls 2 and 3 are the first ones
            // started after the scroll.
            return calls.size() >= 4 && calls.at(0).cancelled && calls.at(1).cancelled;
        },
        waitMs));
    const QVector<StandInRenderer::Call> calls = renderer->calls();
    const QSet<int> asked = pagesOf(calls.at(2).request) + pagesOf(calls.at(3).request);
    QVERIFY2(inView.contains(asked) || asked.contains(inView),
             "after scrolling, pages out of view were asked for first");
    renderer->release();
    QVERIFY(QTest::qWaitFor([&] { return stateOf(400) == PictureState::Drawn; }, waitMs));
    // Page 1's run was cancelled before it drew, and page 1 is out of view, so it stays waiting.
    QCOMPARE(stateOf(1), PictureState::Waiting);
}

void PageViewTest::closingEndsEveryRun()
{
    open(400, Behaviour::Draw, true);
    QVERIFY(QTest::qWaitFor([&] { return renderer->calls().size() == 2; }, waitMs));
    // The renderer is still holding both runs when the window is destroyed; the test keeps the
    // renderer, so its calls can be read afterwards.
    window.reset();
    // The window waited for its workers: both held runs have ended, cancelled.
    for (const StandInRenderer::Call& call : renderer->calls()) {
        QVERIFY(call.ended);
        QVERIFY(call.cancelled);
    }
}

void PageViewTest::drawingPace_data()
{
    // A screen of 500 pixels and the usual interval of 80 ms.
    QTest::addColumn<QVector<PaceStep>>("steps");
    // Each move here comes long after the last look, and the rows expect no delay and a drawing
    // look even for the jump of 9000 pixels.
    QTest::newRow("jumps from rest are drawn at once")
        << QVector<PaceStep>{{0, 0, 0, true}, {1000, 9000, 0, true}, {3000, 200, 0, true}};
    QTest::newRow("a quick scroll is passed over until it stops")
        << QVector<PaceStep>{{0, 0, 0, true},       {0, 144, 0, true},    {16, 720, 64, false},
                             {96, 1440, 64, false}, {240, 1440, 0, true}, {400, 1584, 0, true}};
    QTest::newRow("a slow scroll is drawn as it goes")
        << QVector<PaceStep>{{0, 100, 0, true}, {50, 300, 30, true}, {200, 549, 0, true}};
    QTest::newRow("half a screen a look is slow enough")
        << QVector<PaceStep>{{0, 250, 0, true}, {10, 500, 70, true}, {100, 751, 60, false}};
}

void PageViewTest::drawingPace()
{
    QFETCH(QVector<PaceStep>, steps);
    DrawingPace pace;
    QCOMPARE(pace.interval(), DrawingPace::defaultIntervalMs);
    for (int i = 0; i < steps.size(); ++i) {
        const PaceStep& step = steps.at(i);
        const int delay = pace.delayOfLook(step.movedAt);
        QVERIFY2(delay == step.delay,
                 qPrintable(QStringLiteral("step %1: delay %2").arg(i).arg(delay)));
        // The look is made at the moment the delay points to, with the screen height of 500 that
        // the rows assume.
        const DrawingPace::Look look = pace.look(step.value, 500, step.movedAt + delay);
        QVERIFY2(look.draw == step.draws, qPrintable(QStringLiteral("step %1").arg(i)));
        // A look that does not draw asks to look again after one default interval.
        if (!look.draw)
            QCOMPARE(look.nextLookMs, DrawingPace::defaultIntervalMs);
    }
}

void PageViewTest::quickScrollDrawsNoPagePassedOver()
{
    open(1000);
    const PageGridView::PagesToDraw atRest = window->grid()->pagesToDraw();
    // The scroll starts from rest, once the first screen and the pages ahead of it are drawn.
    QVERIFY(QTest::qWaitFor([&] { return allDrawn(atRest.inView + atRest.ahead); }, waitMs));
    // However slowly this machine runs the scroll, it stays one movement.
    window->setDrawCheckInterval(3600 * 1000);
    QScrollBar* bar = window->grid()->verticalScrollBar();
    // Each step moves three screens, well beyond what the pace lets draw per look.
    const int step = 3 * window->grid()->viewport()->height();
    bar->setValue(step);
    // The first step from rest is looked at once.
    const PageGridView::PagesToDraw firstStep = window->grid()->pagesToDraw();
    QVERIFY(QTest::qWaitFor([&] { return allDrawn(firstStep.inView); }, waitMs));
    // Calls made up to here, drawing the first step, are not counted as passed over.
    const int callsBefore = renderer->calls().size();
    for (int value = 2 * step; value < bar->maximum(); value += step) {
        bar->setValue(value);
        QCoreApplication::processEvents();
    }
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    // During the quick steps, nothing may be asked beyond the pages the first step showed or had
    // ahead of it.
    QCOMPARE(askedSince(callsBefore) - setOf(firstStep.inView + firstStep.ahead), QSet<int>());

    // Once the scroll has stopped, the pages where it stopped are drawn.
    window->setDrawCheckInterval(DrawingPace::defaultIntervalMs);
    const PageGridView::PagesToDraw atEnd = window->grid()->pagesToDraw();
    QVERIFY(atEnd.inView.contains(1000));
    QVERIFY(QTest::qWaitFor([&] { return allDrawn(atEnd.inView); }, waitMs));
    const QSet<int> passedOver =
        askedSince(callsBefore) -
        setOf(firstStep.inView + firstStep.ahead + atEnd.inView + atEnd.ahead);
    // Anything asked that belongs to neither the first step nor the end was drawn while being
    // scrolled past.
    QVERIFY2(passedOver.isEmpty(), "pages passed over by the scroll were drawn");
}

void PageViewTest::slowScrollDrawsAsItGoes()
{
    open(400);
    QScrollBar* bar = window->grid()->verticalScrollBar();
    // A quarter screen per step stays under the half screen per look that drawingPace expects to
    // still draw; twelve steps cover three screens.
    const int step = window->grid()->viewport()->height() / 4;
    for (int value = step; value <= 12 * step; value += step) {
        bar->setValue(value);
        const QVector<int> inView = window->grid()->pagesToDraw().inView;
        QVERIFY2(QTest::qWaitFor([&] { return allDrawn(inView); }, waitMs),
                 qPrintable(QString::number(value)));
    }
}

void PageViewTest::pausedDrawingKeepsOnlyRunsInView()
{
    renderer = std::make_shared<StandInRenderer>();
    renderer->setHolding(true);
    // The model is driven directly, without a window, so the test decides which pages are wanted
    // and when.
    PageThumbnailModel model(renderer, 100);
    const auto pages = [](int first, int last) {
        QVector<int> run;
        for (int page = first; page <= last; ++page)
            run << page;
        return run;
    };
    // The two workers may begin their runs in either order.
    const auto callFrom = [&](int first) {
        for (const StandInRenderer::Call& call : renderer->calls())
            if (call.request.first == first)
                return call;
        return StandInRenderer::Call{};
    };
    // Pages 1 to 12 are split into two held runs; the check below shows the second is 7 to 12.
    model.wantPages(pages(1, 12));
    QVERIFY(QTest::qWaitFor([&] { return renderer->calls().size() == 2; }, waitMs));
    QCOMPARE(callFrom(7).request.last, 12);
    // Pages 7 to 12 are still in view, 13 to 18 came into it: the run of 1 to 6 ends, that
    // of 7 to 12 goes on, and none starts for the new pages.
    model.pauseDrawing(pages(7, 18));
    QVERIFY(QTest::qWaitFor([&] { return callFrom(1).ended; }, waitMs));
    QVERIFY(callFrom(1).cancelled);
    renderer->release();
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (int page : pages(7, 12))
                if (model.index(page - 1).data(PageThumbnailModel::StateRole).toInt() !=
                    int(PictureState::Drawn))
                    return false;
            return callFrom(7).ended;
        },
        waitMs));
    // Posted events are handled first, so a run that pausing might start is counted before the
    // check.
    QCoreApplication::sendPostedEvents();
    // Pausing started no run for pages 13 to 18.
    QCOMPARE(renderer->calls().size(), 2);
    QVERIFY(!callFrom(7).cancelled);
    // Wanted again, they are drawn.
    model.wantPages(pages(7, 18));
    QVERIFY(QTest::qWaitFor([&] { return renderer->calls().size() == 3; }, waitMs));
    QCOMPARE(pagesOf(renderer->calls().at(2).request), setOf(pages(13, 18)));
}

void PageViewTest::picturesLeavingTheDecodedCacheAreDecodedOffTheWindowThread()
{
    renderer = std::make_shared<StandInRenderer>();
    // The window's thread is the test's own here; the model decodes pictures away from it.
    PageThumbnailModel model(renderer, 80);
    // 60 pictures of 640 pixels need more room decoded than the decoded cache has; page 1
    // was drawn first and left it first.
    model.setPictureSize(640);
    QVector<int> pages;
    for (int page = 1; page <= 60; ++page)
        pages << page;
    model.wantPages(pages);
    const auto stateOf = [&](int page) {
        return PictureState(model.index(page - 1).data(PageThumbnailModel::StateRole).toInt());
    };
    // Both the last page and the first must be drawn before page 1's decoded picture is checked.
    QVERIFY(QTest::qWaitFor([&] { return stateOf(60) == PictureState::Drawn; }, waitMs));
    QVERIFY(QTest::qWaitFor([&] { return stateOf(1) == PictureState::Drawn; }, waitMs));
    // The spy is made before the picture is read, so a change reported right after the read is not
    // missed.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const QModelIndex first = model.index(0);
    // Page 1's decoded picture has been dropped, so reading it gives a null image; reading it also
    // starts decoding it again.
    QVERIFY(first.data(PageThumbnailModel::PictureRole).value<QImage>().isNull());
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const QList<QVariant>& signal : changed)
                if (signal.at(0).toModelIndex() == first)
                    return true;
            return false;
        },
        waitMs));
    const QImage picture = first.data(PageThumbnailModel::PictureRole).value<QImage>();
    // The decoded picture keeps the size set above.
    QCOMPARE(picture.height(), 640);
    QCOMPARE(picture.pixel(2, 2), StandInRenderer::pageColour(1).rgb());
}

void PageViewTest::pagesThatCannotBeDrawn_data()
{
    QTest::addColumn<Behaviour>("behaviour");
    QTest::addColumn<bool>("noted");
    // A renderer that runs but draws nothing leaves the pages failed with no note.
    QTest::newRow("renderer draws nothing") << Behaviour::DrawNothing << false;
    // A missing renderer fails the pages and is also named in the note.
    QTest::newRow("renderer missing") << Behaviour::Missing << true;
}

void PageViewTest::pagesThatCannotBeDrawn()
{
    QFETCH(Behaviour, behaviour);
    QFETCH(bool, noted);
    open(60, behaviour);
    const QSet<int> inView = pagesInView();
    // Every page in view is waited for until failed, drawn as a grey tile.
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (int page : inView)
                if (stateOf(page) != PictureState::Failed)
                    return false;
            return true;
        },
        waitMs));
    // A grey tile that shows the page number in the middle of the picture's place.
    const QImage shot = window->grid()->viewport()->grab().toImage();
    const QRect tile = tileOf(2);
    // Points are sampled at fixed offsets from the tile's top, half a picture down for the number
    // and higher up for the plain grey.
    const QPoint middle(tile.center().x(), tile.top() + 6 + window->pictureSize() / 2);
    const QColor grey = shot.pixelColor(tile.center().x(), tile.top() + 12);
    QCOMPARE(grey, QColor(0xb0, 0xb0, 0xb0));
    bool numberInked = false;
    // The number may not cover the exact middle, so a 21 by 21 square around it is searched for
    // any dark pixel.
    for (int dx = -10; dx <= 10 && !numberInked; ++dx)
        for (int dy = -10; dy <= 10 && !numberInked; ++dy)
            numberInked = qGray(shot.pixel(middle + QPoint(dx, dy))) < 100;
    QVERIFY2(numberInked, "the grey tile shows no number");

    QCOMPARE(window->noteLabel()->isVisible(), noted);
    if (noted) {
        QVERIFY(window->noteLabel()->text().contains("report.pdf"));
        QVERIFY(window->noteLabel()->text().contains(
            "the page renderer stand-in could not be started"));
        // A missing renderer is not started again for every scroll.
        const int runs = renderer->calls().size();
        window->grid()->verticalScrollBar()->setValue(
            window->grid()->verticalScrollBar()->maximum());
        QVERIFY(QTest::qWaitFor([&] { return stateOf(60) == PictureState::Failed; }, waitMs));
        QCOMPARE(renderer->calls().size(), runs);
    }
    // Choosing pages still works.
    click(2);
    QCOMPARE(window->rangeField()->text(), QString("2"));
}

void PageViewTest::choosingWithTheMouse()
{
    open(30);
    click(1);
    // A plain click chooses just that page.
    QCOMPARE(window->rangeField()->text(), QString("1"));
    click(3, Qt::ControlModifier);
    // Ctrl adds page 3 and leaves page 1 chosen.
    QCOMPARE(window->rangeField()->text(), QString("1,3"));
    click(6, Qt::ShiftModifier);
    // Shift extends from page 3, the last page clicked, to 6, keeping page 1: 1,3-6.
    QCOMPARE(window->rangeField()->text(), QString("1,3-6"));
    click(4, Qt::ControlModifier);
    // Ctrl on a chosen page leaves it out: 1,3-6 without 4 is 1,3,5-6.
    QCOMPARE(window->rangeField()->text(), QString("1,3,5-6"));
    click(2);
    // A plain click again replaces the whole choice.
    QCOMPARE(window->rangeField()->text(), QString("2"));
    QCOMPARE(window->chosenText(), QString("2"));
}

void PageViewTest::choosingWithTheKeyboard()
{
    open(30);
    QWidget* grid = window->grid();
    grid->setFocus();
    // Ctrl+A chooses all thirty pages, written as one run.
    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(window->rangeField()->text(), QString("1-30"));
    click(2);
    QCOMPARE(window->rangeField()->text(), QString("2"));
    // Arrows move the keyboard's place only; Space chooses or leaves the page there.
    QTest::keyClick(grid, Qt::Key_Right);
    QCOMPARE(window->rangeField()->text(), QString("2"));
    // Row 2 is page 3.
    QCOMPARE(window->grid()->currentIndex().row(), 2);
    QTest::keyClick(grid, Qt::Key_Space);
    // Space adds page 3 next to page 2, so the two join into one run.
    QCOMPARE(window->rangeField()->text(), QString("2-3"));
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Space);
    QCOMPARE(window->rangeField()->text(), QString("2-3,5"));
    // Space on page 5, already chosen, leaves it out again.
    QTest::keyClick(grid, Qt::Key_Space);
    QCOMPARE(window->rangeField()->text(), QString("2-3"));
    // Enter is OK.
    QSignalSpy accepted(window.get(), &QDialog::accepted);
    QTest::keyClick(grid, Qt::Key_Return);
    // Return from the grid accepts the window as OK does.
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(window->result(), int(QDialog::Accepted));
    QCOMPARE(window->chosenText(), QString("2-3"));
}

void PageViewTest::typedTextMovesTheChoice_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVector<int>>("chosen");
    QTest::addColumn<QString>("note");

    // Each row types into the field after page 9 has been chosen by a click.
    QTest::newRow("run") << "2-4" << QVector<int>{2, 3, 4} << "";
    QTest::newRow("runs and singles") << "1, 3-5, 7" << QVector<int>{1, 3, 4, 5, 7} << "";
    QTest::newRow("last page") << "20" << QVector<int>{20} << "";
    // Typed a key at a time: a refused text keeps the choice of the last accepted one
    // (its first number) and says why.
    QTest::newRow("beyond the last page")
        << "2-21" << QVector<int>{2} << "Page index out of max page range: 20";
    QTest::newRow("falling") << "5-3" << QVector<int>{5} << "Invalid input";
    QTest::newRow("letters") << "1-z" << QVector<int>{1} << "Invalid input";
}

void PageViewTest::typedTextMovesTheChoice()
{
    QFETCH(QString, typed);
    QFETCH(QVector<int>, chosen);
    QFETCH(QString, note);
    open(20);
    click(9);
    // The field is cleared so the typed text does not add to page 9's choice.
    window->rangeField()->clear();
    // Typing one key at a time makes the choice follow every prefix, not just the whole text.
    QTest::keyClicks(window->rangeField(), typed);
    QVector<int> selected;
    for (const QModelIndex& index : window->grid()->selectionModel()->selectedIndexes())
        selected << index.row() + 1;
    // Selected indexes come back in no set order, so they are sorted before comparing.
    std::sort(selected.begin(), selected.end());
    QCOMPARE(selected, chosen);
    QCOMPARE(window->noteLabel()->isVisible(), !note.isEmpty());
    if (!note.isEmpty())
        QCOMPARE(window->noteLabel()->text(), note);
    // The field keeps what was typed.
    QCOMPARE(window->rangeField()->text(), typed);
}

void PageViewTest::okAndCancel_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("useCancel");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");

    // A result of -1 marks rows where OK is refused and the window stays open.
    QTest::newRow("ok") << "3-5" << false << int(QDialog::Accepted) << "";
    QTest::newRow("ok, refused text") << "5-3" << false << -1 << "Invalid input";
    QTest::newRow("ok, too large")
        << "9-12" << false << -1 << "Page index out of max page range: 10";
    // With the field empty, nothing is chosen, and OK is refused with its own warning.
    QTest::newRow("ok, nothing chosen") << "" << false << -1 << "No page is chosen";
    QTest::newRow("cancel") << "3-5" << true << int(QDialog::Rejected) << "";
}

void PageViewTest::okAndCancel()
{
    QFETCH(QString, typed);
    QFETCH(bool, useCancel);
    QFETCH(int, result);
    QFETCH(QString, message);
    open(10);
    QSignalSpy finished(window.get(), &QDialog::finished);
    // The text is set whole, not typed key by key.
    window->setRangeText(typed);
    const QDialogButtonBox::StandardButton button =
        useCancel ? QDialogButtonBox::Cancel : QDialogButtonBox::Ok;
    QTest::mouseClick(window->buttons()->button(button), Qt::LeftButton);
    // A refused OK shows one warning through the fake dialogs and neither closes the window nor
    // finishes it.
    if (result < 0) {
        QCOMPARE(finished.count(), 0);
        QVERIFY(window->isVisible());
        QCOMPARE(dialogs->messages.size(), 1);
        QCOMPARE(dialogs->messages.first().title, QString("Warning"));
        // The warning may go on past its first words, so only the start is compared.
        QVERIFY2(dialogs->messages.first().text.startsWith(message),
                 qPrintable(dialogs->messages.first().text));
        return;
    }
    QCOMPARE(finished.count(), 1);
    QCOMPARE(window->result(), result);
    QVERIFY(dialogs->messages.isEmpty());
    // Both OK and Cancel keep the range text as it was set.
    QCOMPARE(window->chosenText(), typed);
}

void PageViewTest::zoomDrawsAtTheSizeShown()
{
    open(40);
    const int start = window->pictureSize();
    const QSize cell = window->grid()->gridSize();
    // Ctrl with Plus zooms in, making both the picture size and the grid cell larger.
    QTest::keyClick(window->grid(), Qt::Key_Plus, Qt::ControlModifier);
    QVERIFY(window->pictureSize() > start);
    QVERIFY(window->grid()->gridSize().width() > cell.width());
    const int bigger = window->pictureSize();
    // Requests are in device pixels: a picture of 120 at a ratio of 1.5 asks for 180.
    const int devicePixels = int(std::lround(bigger * window->devicePixelRatioF()));
    // A new run for page 1 at the larger size shows that zooming asks for the pages again.
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const StandInRenderer::Call& call : renderer->calls())
                if (call.request.longSide == devicePixels && call.request.first == 1)
                    return true;
            return false;
        },
        waitMs));
    QVERIFY(QTest::qWaitFor([&] { return stateOf(1) == PictureState::Drawn; }, waitMs));
    const QImage picture =
        window->model()->index(0).data(PageThumbnailModel::PictureRole).value<QImage>();
    // The picture drawn is as tall as the long side requested.
    QCOMPARE(picture.height(), devicePixels);

    QTest::keyClick(window->grid(), Qt::Key_Minus, Qt::ControlModifier);
    // Zooming out once returns to the starting size.
    QCOMPARE(window->pictureSize(), start);
    // Ctrl and the wheel do the same; the sizes stay within their bounds.
    for (int i = 0; i < 30; ++i) {
        // Each event turns the wheel up one notch of 120 with Ctrl held; thirty notches are enough
        // to reach the largest size, which then holds.
        QWheelEvent wheel(QPointF(20, 20), window->grid()->viewport()->mapToGlobal(QPoint(20, 20)),
                          QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(window->grid()->viewport(), &wheel);
    }
    QCOMPARE(window->pictureSize(), PageViewWindow::largestPictureSize);
    for (int i = 0; i < 30; ++i)
        window->zoomBy(-1);
    QCOMPARE(window->pictureSize(), PageViewWindow::smallestPictureSize);
}

void PageViewTest::labelsOfARealFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("labelled.pdf");
    FixturePdf::Extras extras;
    // The page labels number the first two pages in lower-case Roman numerals and restart in
    // decimals from the third.
    extras.pageLabels = "<< /Nums [0 << /S /r >> 2 << /S /D >>] >>";
    // The fixture file is written for real, so the real tool reads its labels.
    QVERIFY(FixturePdf::writeMarkedPdf(path, 4, "L", extras));
    renderer = std::make_shared<StandInRenderer>();
    PageViewSource source;
    source.path = path;
    source.pageCount = 4;
    source.tool = PdfTool(FixturePdf::realToolPath());
    source.renderer = renderer;
    // The window is made as in open, but over the real file, without resizing or waiting for
    // activation.
    window = std::make_unique<PageViewWindow>(source);
    window->show();
    // The label is waited for because it can show up after the window does; it follows the page
    // number in brackets.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return window->model()->index(1).data(Qt::DisplayRole).toString() ==
                   QLatin1String("2 (ii)");
        },
        waitMs));
    QCOMPARE(window->model()->index(2).data(Qt::DisplayRole).toString(), QString("3 (1)"));
}

// The class is declared in this file, so its moc output is included below it.
QTEST_MAIN(PageViewTest)
#include "tst_page_view.moc"
