#include "pages/dlgMerge.h"

#include "app/dialogs.h"
#include "pdf/common.h"
#include "pdf/merge_plan.h"

#include <QKeyEvent>

CDlgMerge::CDlgMerge(QWidget* parent) : QDialog(parent)
{
    ui.setupUi(this);
    ui.editPages->setReadOnly(true);
    connect(ui.btnCancel, &QPushButton::clicked, this, &CDlgMerge::slotCancel);
    connect(ui.btnOK, &QPushButton::clicked, this, &CDlgMerge::slotOK);
    connect(ui.radioBtnAll, &QRadioButton::clicked, this, &CDlgMerge::slotBtnAll);
    connect(ui.radioBtnSpecified, &QRadioButton::clicked, this, &CDlgMerge::slotBtnSpecified);
    connect(ui.radioBtnSpecified, &QRadioButton::toggled, this, &CDlgMerge::specifiedToggled);
    connect(ui.btnShowPages, &QPushButton::clicked, this, &CDlgMerge::showPages);
    ui.btnShowPages->setEnabled(false);
    // Enter confirms from any field; the dialog opens on its first choice.
    ui.btnOK->setDefault(true);
    ui.radioBtnAll->setFocus();
    ui.editPages->installEventFilter(this);
}

void CDlgMerge::setMaxPage(int maxPage)
{
    m_maxPage = maxPage;
    showTitle();
}

void CDlgMerge::setFileName(const QString& fileName)
{
    m_fileName = fileName;
    showTitle();
}

void CDlgMerge::showTitle()
{
    if (m_fileName.isEmpty())
        return;
    setWindowTitle(m_maxPage == 1
                       ? tr("Merge Method: %1, 1 page").arg(m_fileName)
                       : tr("Merge Method: %1, %2 pages").arg(m_fileName).arg(m_maxPage));
}

bool CDlgMerge::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui.editPages && !ui.radioBtnSpecified->isChecked()) {
        const bool clicked = event->type() == QEvent::MouseButtonPress;
        const bool typed = event->type() == QEvent::KeyPress &&
                           !static_cast<QKeyEvent*>(event)->text().trimmed().isEmpty();
        // Checked before the field sees the event, so the typed character goes in.
        if (clicked || typed)
            ui.radioBtnSpecified->setChecked(true);
    }
    return QDialog::eventFilter(watched, event);
}

void CDlgMerge::setEditPage(const QString& pages)
{
    ui.radioBtnSpecified->setChecked(true);
    ui.editPages->setReadOnly(false);
    ui.editPages->setText(pages);
    // Opened for a typed range: the range is the field to change.
    ui.editPages->setFocus();
}

void CDlgMerge::setPageSource(const PageViewSource& source)
{
    m_pageSource = source;
    ui.btnShowPages->setEnabled(!source.path.isEmpty());
}

// The pages chosen in the page window become the typed range, as if typed here.
void CDlgMerge::showPages()
{
    PageViewSource source = m_pageSource;
    source.pageCount = m_maxPage;
    PageViewWindow window(source, this);
    window.setWindowIcon(windowIcon());
    if (ui.radioBtnSpecified->isChecked())
        window.setRangeText(ui.editPages->text());
    if (Dialogs::current().exec(&window) != QDialog::Accepted)
        return;
    ui.radioBtnSpecified->setChecked(true);
    ui.editPages->setReadOnly(false);
    ui.editPages->setText(window.chosenText());
    ui.editPages->setFocus();
}

void CDlgMerge::slotBtnAll()
{
    ui.editPages->setReadOnly(true);
}

void CDlgMerge::slotBtnSpecified()
{
    ui.editPages->setReadOnly(false);
}

// A keyboard user picks "Specified pages" with the arrow keys, which does not click it.
void CDlgMerge::specifiedToggled(bool checked)
{
    ui.editPages->setReadOnly(!checked);
}

void CDlgMerge::slotCancel()
{
    reject();
}

void CDlgMerge::slotOK()
{
    if (ui.radioBtnAll->isChecked()) {
        m_pages = wholeFileRange();
        accept();
        return;
    }
    const QString typed = ui.editPages->text();
    if (typed.isEmpty())
        return;
    // The typed text stays in the field to be mended.
    const QString problem = pageRangeProblem(typed, m_maxPage, m_fileName);
    if (!problem.isEmpty()) {
        Dialogs::current().warning(this, tr("Warning"), problem);
        return;
    }
    m_pages = removeBlanks(typed);
    accept();
}
