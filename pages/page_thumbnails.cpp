#include "pages/page_thumbnails.h"

#include "pdf/page_selection.h"

#include <QMetaObject>

namespace {

// Bounds of the caches, counted in KiB. Typeset pages at the view's sizes are a few
// dozen KiB as PNG and about four times that decoded at the smallest size.
const int pngCacheKiB = 64 * 1024;
const int decodedCacheKiB = 40 * 1024;

int kibOf(qint64 bytes)
{
    return int(qMax<qint64>(1, bytes / 1024));
}

} // namespace

struct PageThumbnailModel::Run
{
    PageRenderRequest request;
    std::atomic<bool> cancelled{false};
    // Pictures that arrived; read and written on the model's thread only.
    QSet<int> delivered;
};

PageThumbnailModel::PageThumbnailModel(std::shared_ptr<PageRenderer> renderer, int pageCount,
                                       int workers, QObject* parent)
    : QAbstractListModel(parent), m_renderer(std::move(renderer)), m_pageCount(pageCount)
{
    m_png.setMaxCost(pngCacheKiB);
    m_decoded.setMaxCost(decodedCacheKiB);
    m_pool.setMaxThreadCount(qMax(1, workers));
    m_decodePool.setMaxThreadCount(1);
}

PageThumbnailModel::~PageThumbnailModel()
{
    for (const std::shared_ptr<Run>& run : m_runs)
        run->cancelled = true;
    m_pool.waitForDone();
    m_decodePool.waitForDone();
}

int PageThumbnailModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_pageCount;
}

QVariant PageThumbnailModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_pageCount)
        return QVariant();
    const int page = index.row() + 1;
    switch (role) {
    case Qt::DisplayRole:
        return pageCaption(page, m_labels);
    case Qt::AccessibleTextRole:
        return tr("Page %1").arg(pageCaption(page, m_labels));
    case PageRole:
        return page;
    case PictureRole:
        if (const QImage* image = m_decoded.object(page))
            return *image;
        // Asked for while painting: a picture of the larger sizes takes milliseconds to
        // decode, which a scroll over a screen of them cannot spare.
        if (m_png.contains(page))
            decodeLater(page);
        return QVariant();
    case StateRole:
        if (m_png.contains(page) || m_decoded.contains(page))
            return int(PictureState::Drawn);
        return int(m_failed.contains(page) ? PictureState::Failed : PictureState::Waiting);
    default:
        return QVariant();
    }
}

void PageThumbnailModel::setLabels(const QStringList& labels)
{
    m_labels = labels;
    if (m_pageCount > 0)
        emit dataChanged(index(0), index(m_pageCount - 1),
                         {Qt::DisplayRole, Qt::AccessibleTextRole});
}

void PageThumbnailModel::setPictureSize(int longSide)
{
    if (longSide == m_longSide)
        return;
    m_longSide = longSide;
    for (const std::shared_ptr<Run>& run : m_runs)
        run->cancelled = true;
    m_runs.clear();
    m_png.clear();
    m_decoded.clear();
    m_decoding.clear();
    m_failed.clear();
    if (m_pageCount > 0)
        emit dataChanged(index(0), index(m_pageCount - 1), {PictureRole, StateRole});
}

void PageThumbnailModel::wantPages(const QVector<int>& inView, const QVector<int>& ahead)
{
    m_paused = false;
    setWanted(inView, ahead);
    cancelRunsNotWanted();
    startRuns();
}

void PageThumbnailModel::pauseDrawing(const QVector<int>& inView)
{
    m_paused = true;
    setWanted(inView, {});
    cancelRunsNotWanted();
}

void PageThumbnailModel::setWanted(const QVector<int>& inView, const QVector<int>& ahead)
{
    m_wanted.clear();
    for (int page : inView)
        if (page >= 1 && page <= m_pageCount)
            m_wanted << page;
    m_aheadFrom = m_wanted.size();
    for (int page : ahead)
        if (page >= 1 && page <= m_pageCount)
            m_wanted << page;
}

void PageThumbnailModel::cancelRunsNotWanted()
{
    const QSet<int> wanted(m_wanted.cbegin(), m_wanted.cend());
    // A run whose pages have all scrolled away stops; its worker is free for the pages
    // now in view.
    for (auto it = m_runs.begin(); it != m_runs.end();) {
        const std::shared_ptr<Run>& run = *it;
        bool stillWanted = false;
        for (int page = run->request.first; page <= run->request.last && !stillWanted; ++page)
            stillWanted = wanted.contains(page) && !run->delivered.contains(page);
        if (stillWanted) {
            ++it;
            continue;
        }
        run->cancelled = true;
        it = m_runs.erase(it);
    }
}

bool PageThumbnailModel::isKnown(int page) const
{
    return m_png.contains(page) || m_decoded.contains(page) || m_failed.contains(page);
}

bool PageThumbnailModel::isRunning(int page) const
{
    for (const std::shared_ptr<Run>& run : m_runs)
        if (page >= run->request.first && page <= run->request.last)
            return true;
    return false;
}

void PageThumbnailModel::startRuns()
{
    if (m_rendererMissing) {
        for (int page : qAsConst(m_wanted))
            if (!m_failed.contains(page)) {
                m_failed.insert(page);
                pageChanged(page);
            }
        return;
    }
    if (m_paused)
        return;
    // Runs of neighbouring pages, in the order the pages are wanted.
    int i = 0;
    while (i < m_wanted.size() && m_runs.size() < m_pool.maxThreadCount()) {
        const int first = m_wanted.at(i);
        if (isKnown(first) || isRunning(first)) {
            ++i;
            continue;
        }
        int last = first;
        while (i + 1 < m_wanted.size() && i + 1 != m_aheadFrom && m_wanted.at(i + 1) == last + 1 &&
               last - first + 1 < pagesPerRun && !isKnown(last + 1) && !isRunning(last + 1)) {
            ++last;
            ++i;
        }
        ++i;
        startRun({first, last, m_longSide});
    }
}

void PageThumbnailModel::startRun(const PageRenderRequest& request)
{
    auto run = std::make_shared<Run>();
    run->request = request;
    m_runs << run;
    std::shared_ptr<PageRenderer> renderer = m_renderer;
    // The model waits for its workers before it goes, and queued calls to an object that
    // is gone are dropped, so the workers may name it.
    PageThumbnailModel* model = this;
    m_pool.start([renderer, run, model] {
        const int size = run->request.longSide;
        QString error;
        // A run cancelled while it waited for a worker is not started at all: scrolling
        // quickly cancels runs faster than the workers take them.
        const bool ran =
            run->cancelled || renderer->render(
                                  run->request, [run] { return run->cancelled.load(); },
                                  [&](int page, const QByteArray& png) {
                                      const QImage image = QImage::fromData(png, "PNG");
                                      QMetaObject::invokeMethod(
                                          model,
                                          [model, run, size, page, png, image] {
                                              run->delivered.insert(page);
                                              model->pictureArrived(size, page, png, image);
                                          },
                                          Qt::QueuedConnection);
                                  },
                                  &error);
        QMetaObject::invokeMethod(
            model, [model, run, ran, error] { model->runEnded(run, ran, error); },
            Qt::QueuedConnection);
    });
}

void PageThumbnailModel::pictureArrived(int size, int page, const QByteArray& png,
                                        const QImage& image)
{
    // A picture of an earlier size is of no use.
    if (size != m_longSide)
        return;
    m_failed.remove(page);
    if (image.isNull()) {
        m_failed.insert(page);
    } else {
        m_png.insert(page, new QByteArray(png), kibOf(png.size()));
        m_decoded.insert(page, new QImage(image), kibOf(image.sizeInBytes()));
    }
    pageChanged(page);
}

void PageThumbnailModel::decodeLater(int page) const
{
    if (m_decoding.contains(page))
        return;
    m_decoding.insert(page);
    const QByteArray png = *m_png.object(page);
    const int size = m_longSide;
    // The model waits for this pool too before it goes.
    auto* model = const_cast<PageThumbnailModel*>(this);
    m_decodePool.start([model, png, size, page] {
        const QImage image = QImage::fromData(png, "PNG");
        QMetaObject::invokeMethod(
            model, [model, size, page, image] { model->pictureDecoded(size, page, image); },
            Qt::QueuedConnection);
    });
}

void PageThumbnailModel::pictureDecoded(int size, int page, const QImage& image)
{
    // A picture of an earlier size is of no use; the pages now being decoded are of this
    // size.
    if (size != m_longSide)
        return;
    m_decoding.remove(page);
    if (image.isNull() || !m_png.contains(page))
        return;
    m_decoded.insert(page, new QImage(image), kibOf(image.sizeInBytes()));
    pageChanged(page);
}

void PageThumbnailModel::runEnded(const std::shared_ptr<Run>& run, bool ran, const QString& error)
{
    const bool current = m_runs.removeOne(run);
    if (!current || run->cancelled)
        return startRuns();
    // Pages the renderer did not hand over could not be drawn.
    for (int page = run->request.first; page <= run->request.last; ++page) {
        if (run->delivered.contains(page) || isKnown(page))
            continue;
        m_failed.insert(page);
        pageChanged(page);
    }
    if (!ran && !m_rendererMissing) {
        m_rendererMissing = true;
        emit rendererFailed(error);
    }
    startRuns();
}

void PageThumbnailModel::pageChanged(int page)
{
    const QModelIndex changed = index(page - 1);
    emit dataChanged(changed, changed, {PictureRole, StateRole});
}
