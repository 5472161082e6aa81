// Closing the window while a one-pass split runs asks first: "Keep working" keeps the
// window and the job; "Stop and close" stops the tool run at once, closes, and leaves only
// the split files finished before, complete; the private folder goes and the process
// exits cleanly. Run as a separate process (split_close_driver), since the sequence ends
// with the application's own shut-down.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "support/window_driver.h"

class SplitCloseTest : public QObject
{
    Q_OBJECT
private slots:
    void stopAndCloseLeavesOnlyTheFinishedFiles();
};

void SplitCloseTest::stopAndCloseLeavesOnlyTheFinishedFiles()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString problem =
        runWindowDriver(QStringLiteral(SPLIT_CLOSE_DRIVER), QStringList{work.path()}, work.path());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // Seen from outside as well: the two files and nothing else.
    const QStringList entries =
        QDir(work.filePath(QStringLiteral("out")))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    QCOMPARE(entries, (QStringList{"report_1.pdf", "report_2.pdf"}));
}

QTEST_GUILESS_MAIN(SplitCloseTest)
#include "tst_split_close.moc"
