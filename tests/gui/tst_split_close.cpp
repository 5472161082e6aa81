// Closing the window while a one-pass split runs: the window goes at once, the tool run
// finishes, every file is moved into place, the temporary folder goes, and the process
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
    void closingDuringSplitLeavesCompleteFilesAndCleanExit();
};

void SplitCloseTest::closingDuringSplitLeavesCompleteFilesAndCleanExit()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString problem =
        runWindowDriver(QStringLiteral(SPLIT_CLOSE_DRIVER), QStringList{work.path()}, work.path());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // Seen from outside as well: the six files and nothing else.
    const QStringList entries =
        QDir(work.filePath(QStringLiteral("out")))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    QCOMPARE(entries, (QStringList{"report_1.pdf", "report_2.pdf", "report_3.pdf", "report_4.pdf",
                                   "report_5.pdf", "report_6.pdf"}));
}

QTEST_GUILESS_MAIN(SplitCloseTest)
#include "tst_split_close.moc"
