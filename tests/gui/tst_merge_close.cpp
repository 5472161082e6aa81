// Closing the window while a merge runs: the window goes at once, the tool run finishes,
// its output is complete, and the process exits cleanly. Run as a separate process
// (merge_close_driver), since the sequence ends with the application's own shut-down.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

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

    QProcess driver;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The window makes its default folders in the home folder.
    environment.insert(QStringLiteral("HOME"), work.path());
    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("Quirevane")));
    driver.setProcessEnvironment(environment);
    driver.start(QStringLiteral(MERGE_CLOSE_DRIVER), {work.path(), contentFile});
    QVERIFY2(driver.waitForFinished(120000), qPrintable(driver.errorString()));

    const QByteArray errors = driver.readAllStandardError();
    QVERIFY2(driver.exitStatus() == QProcess::NormalExit, errors.constData());
    QVERIFY2(driver.exitCode() == 0, errors.constData());
    const QDir out(work.filePath(QStringLiteral("out")));
    const QStringList outputs = out.entryList({QStringLiteral("merge*.pdf")}, QDir::Files);
    QCOMPARE(outputs.size(), 1);
    QFile output(out.filePath(outputs[0]));
    QVERIFY(output.open(QIODevice::ReadOnly));
    QVERIFY(output.readAll() == content);
}

QTEST_GUILESS_MAIN(MergeCloseTest)
#include "tst_merge_close.moc"
