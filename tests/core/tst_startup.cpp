// Start-up settings: where the tool is found, the search path, the product folder.
#include "app/info.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The search path as the test started, before main ran the platform set-up.
QByteArray searchPathBeforeSetUp;

// A failed QVERIFY here returns from this helper only: QtTest records the failure and the calling
// test goes on.
void writeExecutable(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nexit 0\n");
    file.close();
    // Only the owner may execute the script, which is enough for the lookup to treat it as a
    // runnable tool.
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

} // namespace

class StartUpTest : public QObject
{
    Q_OBJECT
private slots:
    void toolPathPrefersPluginsFolder();
    void toolPathFallsBackToSearchPath();
    void toolPathSkipsPluginsFileThatCannotRun();
    void toolPathIsEmptyWhenNoToolExists();
    void setUpPutsPluginsFolderFirstOnSearchPath();
    void productFolderIsCreatedInHome();
    void existingProductFolderIsLeftAlone();
    void fileInTheWayIsReportedByPath();
    void versionText();
};

// Both folders hold a runnable qpdf, so the result shows that the plugins folder under the
// executable's folder wins.
void StartUpTest::toolPathPrefersPluginsFolder()
{
    QTemporaryDir exeDir, binDir;
    QVERIFY(QDir(exeDir.path()).mkdir("plugins"));
    writeExecutable(exeDir.filePath("plugins/qpdf"));
    writeExecutable(binDir.filePath("qpdf"));
    QCOMPARE(info::resolveToolPath(exeDir.path(), binDir.path()), exeDir.filePath("plugins/qpdf"));
}

void StartUpTest::toolPathFallsBackToSearchPath()
{
    QTemporaryDir exeDir, emptyDir, binDir;
    writeExecutable(binDir.filePath("qpdf"));
    // The search path is separated by colons; its first folder is empty, so the lookup has to move
    // on to the second one.
    const QString searchPath = emptyDir.path() + ':' + binDir.path();
    QCOMPARE(info::resolveToolPath(exeDir.path(), searchPath), binDir.filePath("qpdf"));
}

void StartUpTest::toolPathSkipsPluginsFileThatCannotRun()
{
    QTemporaryDir exeDir, binDir;
    QVERIFY(QDir(exeDir.path()).mkdir("plugins"));
    // The file exists but has no execute permission, so the lookup must go past it to the search
    // path.
    QFile plain(exeDir.filePath("plugins/qpdf"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    writeExecutable(binDir.filePath("qpdf"));
    QCOMPARE(info::resolveToolPath(exeDir.path(), binDir.path()), binDir.filePath("qpdf"));
}

void StartUpTest::toolPathIsEmptyWhenNoToolExists()
{
    QTemporaryDir exeDir, emptyDir;
    QVERIFY(info::resolveToolPath(exeDir.path(), emptyDir.path()).isEmpty());
}

// The platform set-up ran in main, before the application object existed, as in the
// program (Qt takes the high-DPI attribute only then).
void StartUpTest::setUpPutsPluginsFolderFirstOnSearchPath()
{
    const QByteArray before = searchPathBeforeSetUp;
    // platformSetUp is expected to put the plugins folder in front of the PATH that was there when
    // the test started.
    const QString expectedPrefix = QDir(info::executableDir()).filePath("plugins") + ':';
    QCOMPARE(qEnvironmentVariable("PATH"), expectedPrefix + QString::fromLocal8Bit(before));
    // The real qpdf of the test machine is on the search path.
    QVERIFY(QFileInfo(info::CMD_QPDF).isAbsolute());
    QVERIFY(QFileInfo(info::CMD_QPDF).isExecutable());
    // Restores the PATH from the start so that later tests do not see the plugins folder.
    qputenv("PATH", before);
}

void StartUpTest::productFolderIsCreatedInHome()
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    // The problem list is shared across tests, so it is cleared before Remover is built and the
    // check sees only this construction.
    info::startUpProblems().clear();
    Remover remover;
    QCOMPARE(Remover::DEFAULT_PATH, home.filePath("Quirevane"));
    QVERIFY(QFileInfo(home.filePath("Quirevane")).isDir());
    QVERIFY(info::startUpProblems().isEmpty());
}

void StartUpTest::existingProductFolderIsLeftAlone()
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QVERIFY(QDir(home.path()).mkdir("Quirevane"));
    QFile kept(home.filePath("Quirevane/kept.pdf"));
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.write("contents");
    kept.close();

    // Building Remover must not empty or replace a product folder that already exists; the kept
    // file still holds its 8 bytes.
    Remover remover;
    QVERIFY(QFile::exists(home.filePath("Quirevane/kept.pdf")));
    QCOMPARE(QFileInfo(home.filePath("Quirevane/kept.pdf")).size(), qint64(8));
}

void StartUpTest::fileInTheWayIsReportedByPath()
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    // An empty plain file takes the product folder's name, so the folder cannot be created there.
    QFile blocker(home.filePath("Quirevane"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    info::startUpProblems().clear();

    Remover remover;
    // Exactly one problem is recorded, it names the blocked path, and the file is left in place.
    QCOMPARE(info::startUpProblems().size(), 1);
    QVERIFY(info::startUpProblems().first().contains(home.filePath("Quirevane")));
    QVERIFY(QFileInfo(home.filePath("Quirevane")).isFile());
    // Cleared again so that later tests start with an empty problem list.
    info::startUpProblems().clear();
}

void StartUpTest::versionText()
{
    // The version must match the build's project version and have exactly three dot-separated
    // numbers.
    QCOMPARE(Remover::VERSION, QStringLiteral(QUIREVANE_PROJECT_VERSION));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$"))
                .match(Remover::VERSION)
                .hasMatch());
}

int main(int argc, char** argv)
{
    // This must be read before platformSetUp, which rewrites PATH.
    searchPathBeforeSetUp = qgetenv("PATH");
    info::platformSetUp();
    QCoreApplication app(argc, argv);
    StartUpTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startup.moc"
