#pragma once

#include "pdf/page_render.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QThreadPool>
#include <QVector>

#include <atomic>
#include <memory>

// The page grid's model: one row per page of a file, row n showing page n + 1 with its
// caption and, once drawn, its picture. Pictures are drawn on demand: the view says
// which pages it shows and which come next (wantPages), the model has the renderer draw
// those that it does not hold yet on worker threads, a few pages a run, in the order
// given, and cancels the runs whose pages are no longer wanted. Finished pictures are
// kept in a bounded cache, in PNG form, with a smaller number also kept decoded for
// painting; a picture that left the smaller cache is decoded again on a worker thread
// when it is asked for, and a page that leaves both caches is simply drawn again when it
// is wanted.
class PageThumbnailModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum class PictureState { Waiting, Drawn, Failed };
    enum Role {
        PageRole = Qt::UserRole + 1, // int: the page number
        // QImage: the picture, when drawn and decoded. A drawn picture that is not decoded
        // at the moment gives none; it is decoded on a worker, and dataChanged tells when.
        PictureRole,
        StateRole, // int: PictureState
    };

    // workers: how many runs of the renderer may go on at once.
    PageThumbnailModel(std::shared_ptr<PageRenderer> renderer, int pageCount, int workers = 2,
                       QObject* parent = nullptr);
    // Cancels every run and waits for the workers, so no run outlives the model.
    ~PageThumbnailModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    int pageCount() const { return m_pageCount; }
    void setLabels(const QStringList& labels);

    // The longer side of a picture in device pixels. A new size drops every picture.
    void setPictureSize(int longSide);
    int pictureSize() const { return m_longSide; }

    // The pages to draw, most urgent first: those in view, then those ahead. A run of the
    // renderer never takes pages of both lists, so the pages in view come first whatever
    // their neighbours. Pages not named are no longer wanted.
    void wantPages(const QVector<int>& inView, const QVector<int>& ahead = {});
    // The view moves on too quickly for pictures of the pages passing by to be worth
    // drawing: runs without a page of inView are cancelled, and no run starts until
    // wantPages is called again.
    void pauseDrawing(const QVector<int>& inView);

    // At most this many pages a run of the renderer.
    static constexpr int pagesPerRun = 6;

signals:
    // The renderer could not run at all; the reason in plain words.
    void rendererFailed(const QString& reason);

private:
    struct Run;

    void setWanted(const QVector<int>& inView, const QVector<int>& ahead);
    void cancelRunsNotWanted();
    void startRuns();
    void startRun(const PageRenderRequest& request);
    void pictureArrived(int size, int page, const QByteArray& png, const QImage& image);
    void decodeLater(int page) const;
    void pictureDecoded(int size, int page, const QImage& image);
    void runEnded(const std::shared_ptr<Run>& run, bool ran, const QString& error);
    bool isKnown(int page) const;
    bool isRunning(int page) const;
    void pageChanged(int page);

    std::shared_ptr<PageRenderer> m_renderer;
    int m_pageCount = 0;
    int m_longSide = 160;
    QStringList m_labels;
    QVector<int> m_wanted;
    // Where the pages ahead begin in m_wanted.
    int m_aheadFrom = 0;
    QCache<int, QByteArray> m_png;
    mutable QCache<int, QImage> m_decoded;
    QSet<int> m_failed;
    QList<std::shared_ptr<Run>> m_runs;
    QThreadPool m_pool;
    // Decodes pictures that left the decoded cache, apart from the renderer's workers,
    // which may all be waiting for their runs.
    mutable QThreadPool m_decodePool;
    mutable QSet<int> m_decoding;
    bool m_rendererMissing = false;
    bool m_paused = false;
};
