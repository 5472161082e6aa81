// Closing the window while files are checked, for an Add or before a merge: the window
// goes at once, the running queries are waited for and reaped, nothing more is started,
// nothing reaches the destroyed window and the process exits cleanly. Run as a separate
// process (checks_close_driver), since the sequence ends with the application's own
// shut-down.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "support/window_driver.h"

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
    const QString problem = runWindowDriver(QStringLiteral(CHECKS_CLOSE_DRIVER),
                                            QStringList{work.path(), mode}, work.path());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

QTEST_GUILESS_MAIN(ChecksCloseTest)
#include "tst_checks_close.moc"
