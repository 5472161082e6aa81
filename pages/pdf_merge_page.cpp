#include "pages/pdf_merge_page.h"

#include "app/dialogs.h"
#include "pages/dlgMerge.h"
#include "pages/unreadable_files.h"
#include "pdf/merge_plan.h"

#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <memory>

namespace {
const char* const rangeStyle =
    "#lineEdit{border-style: solid;border-width: 1px;border-color: #7A7A7A;}";
const char* const redRangeStyle = "QLineEdit {color:red;}";
const char* const noLockSkin = "#btnLock{background-color: transparent;}";
const char* const lockSkin = "QPushButton#btnLock{border-image: url(:/images/lock.png);}";
const char* const damagedSkin = "QPushButton#btnLock{border-image: url(:/images/damaged.png);}";

QString editButtonSkin()
{
    return QStringLiteral(
        "QPushButton#pushButton{border-image: url(:/images/edit-normal.png);}"
        "QPushButton#pushButton:hover{border-image: url(:/images/edit-hover.png);}"
        "QPushButton#pushButton:pressed{border-image: url(:/images/edit-pressed.png);}");
}

QString disabledEditButtonSkin()
{
    return QStringLiteral("QPushButton#pushButton{border-image: url(:/images/edit-disabled.png);}");
}

// Setting a style sheet polishes the widget again even when the text is the same; a
// list of many rows is shown again often enough for that to count.
void setStyleSheetOnce(QWidget* widget, const QString& styleSheet)
{
    if (widget->styleSheet() != styleSheet)
        widget->setStyleSheet(styleSheet);
}
} // namespace

CellRowindex::CellRowindex(QWidget* parent) : QWidget(parent)
{
    btnLock = new QPushButton(this);
    btnLock->setObjectName(QStringLiteral("btnLock"));
    btnLock->setGeometry(3, 2, 24, 24);
    btnLock->setStyleSheet(QLatin1String(noLockSkin));
    // Without a face the style still draws a button frame around the transparent
    // ground, a dark square on every row; flat, the marker stays invisible.
    btnLock->setFlat(true);
    labRow = new QLabel(this);
    labRow->setObjectName(QStringLiteral("labRow"));
    labRow->setGeometry(28, 2, 40, 25);
    labRow->setMinimumSize(25, 25);
    // The list is one stop of the keyboard; its keys stand in for this marker.
    btnLock->setFocusPolicy(Qt::NoFocus);
}

void CellRowindex::setStyle(bool isLock, const QString& labValue)
{
    if (isLock)
        showLock(LockMarker::Protected);
    labRow->setText(labValue);
}

void CellRowindex::showLock(LockMarker marker, const QString& damageReason)
{
    QString name;
    QString tip;
    switch (marker) {
    case LockMarker::None:
        break;
    case LockMarker::Protected:
        name = tr("Protected");
        break;
    case LockMarker::Damaged:
        name = damagedFileTip(damageReason);
        tip = name;
        break;
    case LockMarker::Password:
        name = tr("Locked with a password: type the password");
        tip = tr("Click to type the password");
        break;
    }
    const char* skin = marker == LockMarker::None      ? noLockSkin
                       : marker == LockMarker::Damaged ? damagedSkin
                                                       : lockSkin;
    setStyleSheetOnce(btnLock, QLatin1String(skin));
    // Each change is told to accessibility tools and the like; only changes are made.
    if (btnLock->accessibleName() != name)
        btnLock->setAccessibleName(name);
    if (btnLock->toolTip() != tip)
        btnLock->setToolTip(tip);
    const bool clickable = marker == LockMarker::Password;
    if (clickable)
        btnLock->setCursor(Qt::PointingHandCursor);
    else if (btnLock->testAttribute(Qt::WA_SetCursor))
        btnLock->unsetCursor();
}

CellControl::CellControl(QWidget* parent) : QWidget(parent)
{
    lineEdit = new QLineEdit(this);
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    lineEdit->setGeometry(10, 2, 130, 25);
    lineEdit->setMinimumSize(25, 25);
    lineEdit->setReadOnly(true);
    lineEdit->setText(allPagesText());
    lineEdit->setAlignment(Qt::AlignCenter);
    lineEdit->setStyleSheet(QLatin1String(rangeStyle));
    pushButton = new QPushButton(this);
    pushButton->setObjectName(QStringLiteral("pushButton"));
    pushButton->setGeometry(150, 8, 14, 14);
    pushButton->setAccessibleName(tr("Choose pages"));
    pushButton->setStyleSheet(editButtonSkin());
    connect(pushButton, &QPushButton::clicked, this, &CellControl::on_pushButton_clicked);
    // The list is one stop of the keyboard; its keys stand in for these widgets.
    lineEdit->setFocusPolicy(Qt::NoFocus);
    pushButton->setFocusPolicy(Qt::NoFocus);
}

void CellControl::showRange(const QString& rangeText, bool protectedFile, const QString& leftOutTip)
{
    // Only changes are made: a list of many rows is shown often.
    const QString shown = shownRangeText(rangeText);
    if (lineEdit->text() != shown)
        lineEdit->setText(shown);
    const bool red = protectedFile || !leftOutTip.isEmpty();
    setStyleSheetOnce(lineEdit, QLatin1String(red ? redRangeStyle : rangeStyle));
    if (lineEdit->toolTip() != leftOutTip)
        lineEdit->setToolTip(leftOutTip);
    pushButton->setEnabled(!protectedFile);
    setStyleSheetOnce(pushButton, protectedFile ? disabledEditButtonSkin() : editButtonSkin());
}

void CellControl::on_pushButton_clicked()
{
    // One dialog per click; it is gone when the click is handled, so repeated edits do
    // not pile up hidden dialogs under the cell.
    auto dialog = std::make_unique<CDlgMerge>(this);
    QIcon icon;
    icon.addFile(QStringLiteral(":/images/edit-pages.png"), QSize(), QIcon::Normal, QIcon::On);
    dialog->setWindowIcon(icon);
    dialog->setMaxPage(m_maxPage);
    dialog->setFileName(m_fileName);
    if (pageSource)
        dialog->setPageSource(pageSource());
    const QString current = lineEdit->text();
    if (current != allPagesText() && current != wholeFileRange())
        dialog->setEditPage(current);
    if (Dialogs::current().exec(dialog.get()) == QDialog::Accepted) {
        const QString pages = dialog->getPages();
        lineEdit->setText(shownRangeText(pages));
        emit pagesChosen(pages);
    }
}

ButtonCaption::ButtonCaption(QLabel* caption, QPushButton* button)
    : QObject(caption), m_caption(caption), m_button(button)
{
    caption->installEventFilter(this);
    button->installEventFilter(this);
    showCursor();
}

void ButtonCaption::showCursor()
{
    // The pointer says whether a click on the words does something.
    m_caption->setCursor(m_button->isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

bool ButtonCaption::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_button && event->type() == QEvent::EnabledChange)
        showCursor();
    if (watched != m_caption)
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    // The press is the caption's: passed on, it would start a drag of the window. A
    // release outside the caption is a click taken back, as on a button; click() does
    // nothing on a disabled button.
    if (type == QEvent::MouseButtonRelease && m_caption->rect().contains(mouse->pos()))
        m_button->click();
    return true;
}

EmptyListHint::EmptyListHint(QTableWidget* list)
    : m_list(list), m_label(new QLabel(text(), list->viewport()))
{
    // Goes with its label: the table's model tells of its end after the viewport is gone.
    setParent(m_label);
    m_label->setObjectName(QStringLiteral("labEmptyListHint"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setStyleSheet(QStringLiteral("#labEmptyListHint{color: #7A7A7A;}"));
    // Clicks and drops reach the list under the words.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setGeometry(list->viewport()->rect());
    list->viewport()->installEventFilter(this);
    QAbstractItemModel* model = list->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, &EmptyListHint::update);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &EmptyListHint::update);
    connect(model, &QAbstractItemModel::modelReset, this, &EmptyListHint::update);
    update();
}

QString EmptyListHint::text()
{
    return tr("Add PDF files, or drop them here");
}

bool EmptyListHint::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::Resize)
        m_label->setGeometry(m_list->viewport()->rect());
    return false;
}

void EmptyListHint::update()
{
    m_label->setVisible(m_list->rowCount() == 0);
}

void NoFocusDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    QStyleOptionViewItem withoutFocus(option);
    withoutFocus.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, withoutFocus, index);
}

void NoFocusDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                           const QModelIndex& /*index*/) const
{
    editor->setGeometry(option.rect);
}
