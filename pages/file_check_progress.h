#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

class FileCheckBatch;
class QTimer;
class QWidget;

// The progress of a batch of file checks, shown in a dialog with the face of the merge
// progress dialog ("Checking files: 120 of 570") once the batch has taken longer than
// about half a second; a short batch shows nothing. Its Cancel (or closing it) cancels the
// batch. The dialog goes when the batch finishes or this object is destroyed.
class FileCheckProgress : public QObject
{
    Q_OBJECT
public:
    static constexpr int showAfterMs = 500;
    static constexpr int updateIntervalMs = 100;

    FileCheckProgress(FileCheckBatch* batch, const QString& title, QWidget* window);
    ~FileCheckProgress() override;

    // The dialog while it is shown, otherwise null.
    QProgressDialog* dialog() const { return m_dialog; }

    static QString progressText(int arrived, int total);

private:
    void showDialog();
    void update(int arrived, int total);
    void close();

    FileCheckBatch* m_batch;
    QString m_title;
    QWidget* m_window;
    QTimer* m_showTimer;
    QPointer<QProgressDialog> m_dialog;
    QMetaObject::Connection m_cancelConnection;
    QElapsedTimer m_sinceUpdate;
};
