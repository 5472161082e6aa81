#include "pages/pdf_merge_page.h"

#include "app/dialogs.h"
#include "pages/dlgMerge.h"
#include "pdf/merge_plan.h"

#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

namespace {
const char* const rangeStyle =
    "#lineEdit{border-style: solid;border-width: 1px;border-color: #7A7A7A;}";
const char* const redRangeStyle = "QLineEdit {color:red;}";

QString editButtonSkin()
{
    return QStringLiteral(
        "QPushButton#pushButton{border-image: url(:/images/edit-normal.png);}"
        "QPushButton#pushButton:hover{border-image: url(:/images/edit-hover.png);}"
        "QPushButton#pushButton:pressed{border-image: url(:/images/edit-pressed.png);}");
}
} // namespace

CellRowindex::CellRowindex(QWidget* parent) : QWidget(parent)
{
    btnLock = new QPushButton(this);
    btnLock->setObjectName(QStringLiteral("btnLock"));
    btnLock->setGeometry(3, 2, 24, 24);
    btnLock->setStyleSheet(QStringLiteral("#btnLock{background-color: transparent;}"));
    // Without a face the style still draws a button frame around the transparent
    // ground, a dark square on every row; flat, the marker stays invisible.
    btnLock->setFlat(true);
    labRow = new QLabel(this);
    labRow->setObjectName(QStringLiteral("labRow"));
    labRow->setGeometry(28, 2, 40, 25);
    labRow->setMinimumSize(25, 25);
}

void CellRowindex::setStyle(bool isLock, const QString& labValue)
{
    if (isLock) {
        btnLock->setStyleSheet(
            QStringLiteral("QPushButton#btnLock{border-image: url(:/images/lock.png);}"));
        btnLock->setAccessibleName(tr("Protected"));
        m_locked = true;
    }
    labRow->setText(labValue);
}

void CellRowindex::setNeedsPassword(bool needsPassword)
{
    m_needsPassword = needsPassword;
    if (needsPassword) {
        btnLock->setAccessibleName(tr("Locked with a password: type the password"));
        btnLock->setToolTip(tr("Click to type the password"));
        btnLock->setCursor(Qt::PointingHandCursor);
    } else {
        btnLock->setToolTip(QString());
        btnLock->unsetCursor();
        if (m_locked)
            btnLock->setAccessibleName(tr("Protected"));
    }
}

void CellRowindex::clearLock()
{
    setNeedsPassword(false);
    m_locked = false;
    btnLock->setStyleSheet(QStringLiteral("#btnLock{background-color: transparent;}"));
    btnLock->setAccessibleName(QString());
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
}

void CellControl::markProtected()
{
    m_protected = true;
    lineEdit->setStyleSheet(QLatin1String(redRangeStyle));
    pushButton->setEnabled(false);
    pushButton->setStyleSheet(
        QStringLiteral("QPushButton#pushButton{border-image: url(:/images/edit-disabled.png);}"));
}

void CellControl::markLeftOut(const QString& reason)
{
    m_leftOutReason = reason;
    lineEdit->setStyleSheet(QLatin1String(redRangeStyle));
    lineEdit->setToolTip(leftOutRowTip(reason));
}

void CellControl::clearLeftOut()
{
    m_leftOutReason.clear();
    lineEdit->setStyleSheet(QLatin1String(rangeStyle));
    lineEdit->setToolTip(QString());
}

void CellControl::markReadable()
{
    m_protected = false;
    lineEdit->setStyleSheet(QLatin1String(rangeStyle));
    pushButton->setEnabled(true);
    pushButton->setStyleSheet(editButtonSkin());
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
    const QString current = lineEdit->text();
    if (current != allPagesText() && current != wholeFileRange())
        dialog->setEditPage(current);
    if (Dialogs::current().exec(dialog.get()) == QDialog::Accepted) {
        lineEdit->setText(dialog->getPages());
        if (isLeftOut())
            clearLeftOut();
        emit pagesChosen();
    }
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
