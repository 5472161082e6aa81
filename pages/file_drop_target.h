#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QDropEvent;
class QWidget;

// Makes a page area take drops of local files (file:// URLs) anywhere on it, its child
// widgets included. It watches the area's own drag and drop events (the area stays a
// plain widget) and those of the children that take drags of their own: an editable text
// field takes a drag that carries text, which a file manager adds to its file drags, so
// drags of local files over such a child are the area's. A drag that carries no local
// file (text, web links) is not taken; nor is any drag while the area is closed to
// drops, and the cursor shows it. A taken drop is handed on through filesDropped, with the
// files in the order the drag carries them. Owned by the area.
class FileDropTarget : public QObject
{
    Q_OBJECT
public:
    explicit FileDropTarget(QWidget* area);

    // Asked at each step of a drag; an area without it is always open.
    void setOpenToDrops(std::function<bool()> isOpen) { m_isOpen = std::move(isOpen); }
    // Call once the area's children exist.
    void takeFileDragsFromChildren();

signals:
    void filesDropped(const QStringList& paths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Accepts or refuses a drag (or a drop) as the area would take it now.
    bool accept(QDropEvent* event) const;

    QWidget* m_area;
    std::function<bool()> m_isOpen;
};
