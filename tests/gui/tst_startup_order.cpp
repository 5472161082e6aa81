// The start-up order, in a process of its own (startup_driver), since it begins before the
// application object exists: the high-DPI attribute is set before that object is made,
// Qt does not warn that it came too late, and a failed platform set-up prints its diagnostic line
// on standard output and shows no box.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class StartUpOrderTest : public QObject
{
    Q_OBJECT
private slots:
    void startUpSequence_data();
    void startUpSequence();
};

namespace {

QMap<QString, QString> reportOf(const QByteArray& standardError)
{
    QMap<QString, QString> report;
    for (const QByteArray& line : standardError.split('\n')) {
        const int colon = line.indexOf(": ");
        if (colon > 0)
            report.insert(QString::fromUtf8(line.left(colon)),
                          QString::fromUtf8(line.mid(colon + 2)));
        else if (line.endsWith(':'))
            report.insert(QString::fromUtf8(line.chopped(1)), QString());
    }
    return report;
}

} // namespace

// The search path the driver starts with: the machine's (qpdf is on it), one without
// the tool, or none at all.
void StartUpOrderTest::startUpSequence_data()
{
    QTest::addColumn<QString>("searchPath");
    QTest::addColumn<QByteArray>("standardOutput");
    QTest::newRow("tool found") << "machine" << QByteArray();
    QTest::newRow("no tool on the search path")
        << "empty"
        << QByteArray("Failed to init dll or executable qpdf was found neither in the plugins "
                      "folder nor on PATH\n");
    QTest::newRow("no search path")
        << "unset" << QByteArray("Failed to init dll or executable the PATH variable is not set\n");
}

void StartUpOrderTest::startUpSequence()
{
    QFETCH(QString, searchPath);
    QFETCH(QByteArray, standardOutput);
    QTemporaryDir home, emptyFolder;
    QVERIFY(home.isValid() && emptyFolder.isValid());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    if (searchPath == "empty")
        environment.insert(QStringLiteral("PATH"), emptyFolder.path());
    else if (searchPath == "unset")
        environment.remove(QStringLiteral("PATH"));
    QProcess driver;
    driver.setProcessEnvironment(environment);
    driver.start(QStringLiteral(STARTUP_DRIVER), QStringList());
    QVERIFY2(driver.waitForFinished(120000), qPrintable(driver.errorString()));
    const QByteArray errors = driver.readAllStandardError();
    QVERIFY2(driver.exitStatus() == QProcess::NormalExit, errors.constData());
    QCOMPARE(driver.exitCode(), 0);

    QCOMPARE(driver.readAllStandardOutput(), standardOutput);
    const QMap<QString, QString> report = reportOf(errors);
    QCOMPARE(report.value("high-dpi-before-application"), QStringLiteral("yes"));
    QCOMPARE(report.value("high-dpi-after-application"), QStringLiteral("yes"));
    QCOMPARE(report.value("boxes-shown"), QStringLiteral("0"));
    QCOMPARE(report.value("box-windows"), QStringLiteral("0"));
    // Qt's complaint about an attribute set too late ("... must be set before
    // QCoreApplication is created"); the offscreen test platform logs other notes.
    QVERIFY(report.contains("qt-warnings"));
    QVERIFY2(!report.value("qt-warnings").contains("must be set before"),
             qPrintable(report.value("qt-warnings")));
    // Start-up went on after the failure: the product folder and the window's folders.
    QVERIFY(QFileInfo(home.filePath("Quirevane/PDFMerger")).isDir());
}

QTEST_GUILESS_MAIN(StartUpOrderTest)
#include "tst_startup_order.moc"
