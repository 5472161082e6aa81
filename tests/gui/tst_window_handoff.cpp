// One window per user: an open window (a driver process listening as the program does)
// takes over a socket left behind by a crashed run, makes it for its user only, and takes
// the files and pages that later starts of the real program hand to it; those starts end
// without a window of their own. While a job holds the busy state it refuses files, says
// so in the window, and the later start ends with status 1.
#include "app/window_server.h"
#include "support/fixture_pdf.h"

#include <QtTest>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A socket file as a crashed run leaves it: bound, never listened on, never removed.
bool leaveStaleSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (size_t(name.size()) >= sizeof address.sun_path) {
        ::close(fd);
        return false;
    }
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

} // namespace

class WindowHandOffTest : public QObject
{
    Q_OBJECT
private slots:
    void laterStartsHandTheirFilesToTheOpenWindow();

private:
    QString nextLine(QProcess& process);
    int runProgram(const QStringList& arguments, QString* error);

    QTemporaryDir m_dir;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
};

QString WindowHandOffTest::nextLine(QProcess& process)
{
    QDeadlineTimer deadline(60000);
    while (!process.canReadLine() && !deadline.hasExpired())
        process.waitForReadyRead(100);
    return QString::fromUtf8(process.readLine()).trimmed();
}

int WindowHandOffTest::runProgram(const QStringList& arguments, QString* error)
{
    QProcess program;
    program.setProcessEnvironment(m_environment);
    program.setWorkingDirectory(m_dir.path());
    program.start(QUIREVANE_PROGRAM, arguments);
    // A start that opened a window of its own would not end by itself.
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished();
        return -1;
    }
    *error = QString::fromLocal8Bit(program.readAllStandardError());
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
}

void WindowHandOffTest::laterStartsHandTheirFilesToTheOpenWindow()
{
    QVERIFY(m_dir.isValid());
    const QString runtime = m_dir.filePath("runtime");
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    m_environment.insert("XDG_RUNTIME_DIR", runtime);
    m_environment.insert("HOME", m_dir.filePath("home"));
    QVERIFY(FixturePdf::writeMarkedPdf(m_dir.filePath("a.pdf"), 2, "A"));
    QVERIFY(FixturePdf::writeMarkedPdf(m_dir.filePath("b.pdf"), 3, "B"));
    QVERIFY(QDir().mkpath(m_dir.filePath("scans")));
    QVERIFY(FixturePdf::writeMarkedPdf(m_dir.filePath("scans/p2.pdf"), 1, "P"));
    QVERIFY(FixturePdf::writeMarkedPdf(m_dir.filePath("scans/p1.pdf"), 1, "P"));

    const QString socket = windowSocketName();
    QCOMPARE(QFileInfo(socket).path(), runtime);
    QVERIFY(leaveStaleSocket(socket));

    QProcess window;
    window.setProcessEnvironment(m_environment);
    window.start(WINDOW_HANDOFF_DRIVER, QStringList());
    QVERIFY(window.waitForStarted());
    QCOMPARE(nextLine(window), QStringLiteral("ready ") + socket);
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFileInfo(socket).permissions() & others, QFile::Permissions());

    struct Step
    {
        QString input;
        QStringList arguments;
        int exitStatus;
        QString windowSays;
    };
    const QString refusal = "A job is running, so these files were not opened:|" +
                            m_dir.filePath("b.pdf") + "||Open them again once it has ended.";
    const QList<Step> steps{
        // Relative names: the open window works in another folder.
        {"", {"a.pdf", "scans"}, 0, "taken page=merge list=a.pdf,p1.pdf,p2.pdf source= message="},
        {"",
         {"--split", "b.pdf"},
         0,
         "taken page=split list=a.pdf,p1.pdf,p2.pdf source=b.pdf message="},
        {"", {}, 0, "taken page=split list=a.pdf,p1.pdf,p2.pdf source=b.pdf message="},
        {"busy",
         {"b.pdf"},
         1,
         "refused page=split list=a.pdf,p1.pdf,p2.pdf source=b.pdf message=" + refusal},
        // A page alone is taken while busy.
        {"",
         {"--merge"},
         0,
         "taken page=merge list=a.pdf,p1.pdf,p2.pdf source=b.pdf message=" + refusal},
    };
    for (const Step& step : steps) {
        if (!step.input.isEmpty()) {
            window.write(step.input.toUtf8() + "\n");
            QCOMPARE(nextLine(window), step.input);
        }
        QString error;
        QCOMPARE(runProgram(step.arguments, &error), step.exitStatus);
        if (step.exitStatus != 0)
            QVERIFY2(error.contains("busy"), qPrintable(error));
        QCOMPARE(nextLine(window), step.windowSays);
    }

    window.closeWriteChannel();
    QVERIFY(window.waitForFinished(60000));
    QCOMPARE(window.exitCode(), 0);
    // The window's end removes its socket.
    QVERIFY(!QFileInfo::exists(socket));
}

QTEST_GUILESS_MAIN(WindowHandOffTest)
#include "tst_window_handoff.moc"
