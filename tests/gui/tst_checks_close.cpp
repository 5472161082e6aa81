// Closing the window while files are checked, for an Add or before a merge: the window
// goes at once, the running queries are waited for and reaped, nothing more is started,
// nothing reaches the destroyed window and the process exits cleanly. Run as a separate
// process (checks_close_driver), since the sequence ends with the application's own
// shut-down.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class ChecksCloseTest : public QObject
{
    Q_OBJECT
private slots:
    void closingDuringChecksExitsCleanly_data();
    void closingDuringChecksExitsCleanly();
};

void ChecksCloseTest::closingDuringChecksExitsCleanly_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("Add") << QStringLiteral("add");
    QTest::newRow("Merge") << QStringLiteral("merge");
}

void ChecksCloseTest::closingDuringChecksExitsCleanly()
{
    QFETCH(QString, mode);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QProcess driver;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The window makes its default folders in the home folder.
    environment.insert(QStringLiteral("HOME"), work.path());
    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("Quirevane")));
    driver.setProcessEnvironment(environment);
    driver.start(QStringLiteral(CHECKS_CLOSE_DRIVER), {work.path(), mode});
    QVERIFY2(driver.waitForFinished(120000), qPrintable(driver.errorString()));

    const QByteArray errors = driver.readAllStandardError();
    QVERIFY2(driver.exitStatus() == QProcess::NormalExit, errors.constData());
    QVERIFY2(driver.exitCode() == 0, errors.constData());
}

QTEST_GUILESS_MAIN(ChecksCloseTest)
#include "tst_checks_close.moc"
