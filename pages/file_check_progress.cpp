#include "pages/file_check_progress.h"

#include "app/skins.h"
#include "pdf/file_check_batch.h"

#include <QProgressBar>
#include <QProgressDialog>
#include <QTimer>

FileCheckProgress::FileCheckProgress(FileCheckBatch* batch, const QString& title, QWidget* window)
    : QObject(batch), m_batch(batch), m_title(title), m_window(window),
      m_showTimer(new QTimer(this))
{
    m_showTimer->setSingleShot(true);
    m_showTimer->setInterval(showAfterMs);
    connect(m_showTimer, &QTimer::timeout, this, &FileCheckProgress::showDialog);
    connect(batch, &FileCheckBatch::progressed, this, &FileCheckProgress::update);
    connect(batch, &FileCheckBatch::finished, this, &FileCheckProgress::close);
    m_showTimer->start();
}

FileCheckProgress::~FileCheckProgress()
{
    close();
}

QString FileCheckProgress::progressText(int arrived, int total)
{
    return tr("Checking files: %1 of %2").arg(arrived).arg(total);
}

void FileCheckProgress::showDialog()
{
    if (m_dialog || m_batch->isFinished())
        return;
    // Owned by the window, like the merge progress dialog; it is deleted when it closes.
    m_dialog = new QProgressDialog(progressText(m_batch->arrivedCount(), m_batch->total()),
                                   tr("Cancel"), 0, m_batch->total(), m_window);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->setWindowTitle(m_title);
    // It stays up until the batch has finished, also at its last answer.
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    auto* bar = new QProgressBar(m_dialog);
    bar->setStyleSheet(skin::progressBar());
    m_dialog->setBar(bar);
    // The range is the bar's: a new bar has its own.
    m_dialog->setRange(0, m_batch->total());
    m_dialog->setModal(false);
    m_cancelConnection =
        connect(m_dialog, &QProgressDialog::canceled, m_batch, &FileCheckBatch::cancel);
    m_dialog->show();
    m_dialog->setValue(m_batch->arrivedCount());
}

void FileCheckProgress::update(int arrived, int total)
{
    // Answers come in by the hundred a second; the dialog is redrawn a few times a second,
    // which is all the eye takes in, and the last answer always shows.
    if (!m_dialog ||
        (arrived < total && m_sinceUpdate.isValid() && m_sinceUpdate.elapsed() < updateIntervalMs))
        return;
    m_sinceUpdate.start();
    m_dialog->setLabelText(progressText(arrived, total));
    m_dialog->setValue(arrived);
}

void FileCheckProgress::close()
{
    m_showTimer->stop();
    if (m_dialog) {
        // Closing it here is no cancel (a closed progress dialog reports one).
        disconnect(m_cancelConnection);
        m_dialog->close();
        m_dialog = nullptr;
    }
}
