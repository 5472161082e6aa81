#include "pages/file_drop_target.h"

#include "pdf/dropped_files.h"

#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace {

bool carriesLocalFiles(const QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    return data && data->hasUrls() && !localPaths(data->urls()).isEmpty();
}

bool isDragOrDrop(const QEvent* event)
{
    return event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
           event->type() == QEvent::Drop;
}

} // namespace

FileDropTarget::FileDropTarget(QWidget* area) : QObject(area), m_area(area)
{
    area->setAcceptDrops(true);
    area->installEventFilter(this);
}

void FileDropTarget::takeFileDragsFromChildren()
{
    for (QWidget* child : m_area->findChildren<QWidget*>())
        if (child->acceptDrops())
            child->installEventFilter(this);
}

bool FileDropTarget::accept(QDropEvent* event) const
{
    const bool open = !m_isOpen || m_isOpen();
    // Files are read, never moved: a move offered by the source is taken as a copy.
    if (!open || !carriesLocalFiles(event) || !(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

bool FileDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    if (!isDragOrDrop(event))
        return false;
    auto* drop = static_cast<QDropEvent*>(event);
    // A child keeps the drags that are not of local files.
    if (watched != m_area && !carriesLocalFiles(drop))
        return false;
    // Checked again at every move: the area may have closed since the drag came in.
    if (accept(drop) && event->type() == QEvent::Drop)
        emit filesDropped(localPaths(drop->mimeData()->urls()));
    return true;
}
