#pragma once

#include "pages/page_view_window.h"

#include <QCache>
#include <QObject>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <functional>

class QAbstractItemView;

// The tip of a merge-list row: the file's whole path over a small picture of its first
// page. The picture is drawn the first time the tip is asked for, by the page renderer on
// a worker thread, and kept (a few dozen KiB each, within a bound); the path shows at once
// and the picture as soon as it is ready if the pointer is still over the row. A row
// without a picture (its file cannot be read, or it was left out of a merge) shows the
// tips of its items, which say why.
class MergeRowPreview : public QObject
{
    Q_OBJECT
public:
    // The file of a row; an empty path for a row that has no picture to show (a file that
    // cannot be read).
    using SourceOfRow = std::function<PageViewSource(int row)>;

    MergeRowPreview(QAbstractItemView* list, SourceOfRow sourceOfRow, QObject* parent = nullptr);
    // Waits for a picture still being drawn.
    ~MergeRowPreview() override;

    // The tip of the row, once its picture is drawn; empty before.
    QString tipOf(int row) const;

    // The longer side of the picture in pixels.
    static constexpr int pictureSize = 150;

signals:
    // A row's picture was drawn (or could not be): its tip is ready.
    void pictureReady(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QString keyOf(const QString& path);
    void draw(int row, const PageViewSource& source);
    void drawn(int row, const QString& key, const QByteArray& png);
    void showTipIfStillOver(int row);

    QAbstractItemView* m_list;
    SourceOfRow m_sourceOfRow;
    QCache<QString, QByteArray> m_pictures;
    QSet<QString> m_drawing;
    QThreadPool m_pool;
};
