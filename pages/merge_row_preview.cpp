#include "pages/merge_row_preview.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QToolTip>

namespace {

// About two hundred first pages.
const int picturesKiB = 8 * 1024;

} // namespace

MergeRowPreview::MergeRowPreview(QAbstractItemView* list, SourceOfRow sourceOfRow, QObject* parent)
    : QObject(parent), m_list(list), m_sourceOfRow(std::move(sourceOfRow))
{
    m_pictures.setMaxCost(picturesKiB);
    m_pool.setMaxThreadCount(1);
    m_list->viewport()->installEventFilter(this);
}

MergeRowPreview::~MergeRowPreview()
{
    m_pool.waitForDone();
}

// A file changed on disk since it was drawn is drawn again.
QString MergeRowPreview::keyOf(const QString& path)
{
    const QFileInfo info(path);
    return info.absoluteFilePath() + QLatin1Char('\n') +
           QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char('\n') +
           QString::number(info.size());
}

QString MergeRowPreview::tipOf(int row) const
{
    const PageViewSource source = m_sourceOfRow(row);
    if (source.path.isEmpty())
        return QString();
    const QByteArray* png = m_pictures.object(keyOf(source.path));
    if (!png)
        return QString();
    // The whole path: two files of one name in different folders are told apart.
    const QString name = QDir::toNativeSeparators(source.path).toHtmlEscaped();
    if (png->isEmpty())
        return QStringLiteral("<p>%1</p>").arg(name);
    return QStringLiteral("<p>%1</p><img src=\"data:image/png;base64,%2\">")
        .arg(name, QString::fromLatin1(png->toBase64()));
}

bool MergeRowPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_list->viewport() || event->type() != QEvent::ToolTip)
        return false;
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = m_list->indexAt(help->pos());
    if (!index.isValid())
        return false;
    // A row without a picture (one that cannot be read or was left out) shows the tips of
    // its items, which say why.
    const PageViewSource source = m_sourceOfRow(index.row());
    if (source.path.isEmpty())
        return false;
    const QString tip = tipOf(index.row());
    if (!tip.isEmpty()) {
        QToolTip::showText(help->globalPos(), tip, m_list->viewport());
        return true;
    }
    // The path at once; the picture replaces it when it is drawn.
    QToolTip::showText(help->globalPos(), QDir::toNativeSeparators(source.path),
                       m_list->viewport());
    draw(index.row(), source);
    return true;
}

void MergeRowPreview::draw(int row, const PageViewSource& source)
{
    const QString key = keyOf(source.path);
    if (m_drawing.contains(key))
        return;
    m_drawing.insert(key);
    std::shared_ptr<PageRenderer> renderer =
        source.renderer ? source.renderer
                        : std::make_shared<PdftoppmRenderer>(source.tool, source.path);
    MergeRowPreview* preview = this;
    // The preview waits for this run before it goes, and queued calls to an object that is
    // gone are dropped.
    m_pool.start([renderer, preview, row, key] {
        QByteArray picture;
        QString error;
        renderer->render(
            {1, 1, pictureSize}, [] { return false; },
            [&picture](int, const QByteArray& png) { picture = png; }, &error);
        QMetaObject::invokeMethod(
            preview, [preview, row, key, picture] { preview->drawn(row, key, picture); },
            Qt::QueuedConnection);
    });
}

void MergeRowPreview::drawn(int row, const QString& key, const QByteArray& png)
{
    m_drawing.remove(key);
    // A page that cannot be drawn leaves the tip with the name alone.
    m_pictures.insert(key, new QByteArray(png), qMax(1, png.size() / 1024));
    showTipIfStillOver(row);
    emit pictureReady(row);
}

void MergeRowPreview::showTipIfStillOver(int row)
{
    QWidget* viewport = m_list->viewport();
    if (!viewport->isVisible())
        return;
    const QPoint pointer = viewport->mapFromGlobal(QCursor::pos());
    if (!viewport->rect().contains(pointer) || m_list->indexAt(pointer).row() != row)
        return;
    const QString tip = tipOf(row);
    if (!tip.isEmpty())
        QToolTip::showText(QCursor::pos(), tip, viewport);
}
