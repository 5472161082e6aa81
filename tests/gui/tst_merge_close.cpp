// Closing the window while a merge runs asks first: "Keep working" keeps the window and
// the job; "Stop and close" stops the job's runs at once, closes, and leaves nothing: no
// merged file, no part file, no private folder; the process exits cleanly. Run as a
// separate process (merge_close_driver), since the sequence ends with the application's own
// shut-down.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "support/window_driver.h"

class MergeCloseTest : public QObject
{
    Q_OBJECT
private slots:
    void stopAndCloseLeavesNothing();
};

void MergeCloseTest::stopAndCloseLeavesNothing()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QByteArray content("%PDF-1.4\n");
    for (int line = 0; line < 20000; ++line)
        content += "% merged page data " + QByteArray::number(line) + '\n';
    const QString contentFile = work.filePath(QStringLiteral("content.bin"));
    {
        QFile file(contentFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    const QString problem = runWindowDriver(QStringLiteral(MERGE_CLOSE_DRIVER),
                                            QStringList{work.path(), contentFile}, work.path());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // Seen from outside as well.
    const QDir out(work.filePath(QStringLiteral("out")));
    QCOMPARE(out.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList());
}

QTEST_GUILESS_MAIN(MergeCloseTest)
#include "tst_merge_close.moc"
