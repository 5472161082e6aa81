// Closing the window while a merge runs: the window goes at once, the tool run finishes,
// its output is complete, and the process exits cleanly. Run as a separate process
// (merge_close_driver), since the sequence ends with the application's own shut-down.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "support/window_driver.h"

class MergeCloseTest : public QObject
{
    Q_OBJECT
private slots:
    void closingDuringMergeLeavesCompleteOutputAndCleanExit();
};

void MergeCloseTest::closingDuringMergeLeavesCompleteOutputAndCleanExit()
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
    const QDir out(work.filePath(QStringLiteral("out")));
    const QStringList outputs = out.entryList({QStringLiteral("merge*.pdf")}, QDir::Files);
    QCOMPARE(outputs.size(), 1);
    QFile output(out.filePath(outputs[0]));
    QVERIFY(output.open(QIODevice::ReadOnly));
    QVERIFY(output.readAll() == content);
}

QTEST_GUILESS_MAIN(MergeCloseTest)
#include "tst_merge_close.moc"
