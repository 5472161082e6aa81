#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Drives fake_qpdf (tests/support/fake_tool.cpp) from a test: writes the control files,
// sets the FAKE_QPDF_* variables that the runs started afterwards inherit, and reads back
// the argument vectors the runs logged. A control set with run 0 applies to every run;
// with run n it applies to the n-th run only (counted from 1 since construction).
//
// The variables belong to the whole test process: set them before starting runs, and keep
// one FakeToolControl alive at a time. The destructor removes every variable it set.
class FakeToolControl
{
public:
    // Control files and the log are kept in folder (a temporary folder of the test).
    explicit FakeToolControl(const QString& folder);
    ~FakeToolControl();
    FakeToolControl(const FakeToolControl&) = delete;
    FakeToolControl& operator=(const FakeToolControl&) = delete;

    // The fake tool's executable.
    static QString path();

    void setStdout(const QByteArray& bytes, int run = 0);
    void setStderr(const QByteArray& bytes, int run = 0);
    // Writes standard error completely before standard output.
    void setStderrFirst(bool first, int run = 0);
    // Lines written without a pause between the stream contents; bytes < 0: without end.
    void setStdoutFlood(qint64 bytes, int run = 0);
    void setStderrFlood(qint64 bytes, int run = 0);
    void setSleepMs(int milliseconds, int run = 0);
    // Makes the run write content to its last argument, the output path.
    void setOutput(const QByteArray& content, int run = 0);
    // Makes a run asked for its progress ("--progress") write its output slowly, in ten
    // pieces with this sleep after each, printing the tool's write progress lines.
    void setWriteStepMs(int milliseconds, int run = 0);
    // Makes the run sleep after writing its output, before it ends.
    void setSleepAfterOutputMs(int milliseconds, int run = 0);
    void setExitStatus(int status, int run = 0);
    // Makes the run end through abort() instead of exiting.
    void setCrash(bool crash, int run = 0);
    // Holds every run started from now on, once it has been logged, until releaseRuns:
    // a test sees which runs started without racing them.
    void holdRuns();
    void releaseRuns();
    // Makes every run leave its standard input unread.
    void setIgnoreStdin(bool ignore);
    // Adds a random sleep of up to milliseconds to every run.
    void setRandomSleepMs(int milliseconds);
    // Answers and sleeps for one file, for every run that names it last (runs may overlap).
    void setFileStdout(const QString& file, const QByteArray& bytes);
    void setFileSleepMs(const QString& file, int milliseconds);
    // Makes every run record how many runs were going on when it started.
    void watchRunsAtOnce();
    // The most runs that were going on at once so far (0 before watchRunsAtOnce).
    int mostRunsAtOnce() const;
    // Runs the fake answered itself that were killed before they ended (after
    // watchRunsAtOnce): they could not take their marks away. Runs still going have their
    // marks too and count here as well (see runsStillGoing).
    int runsKilled() const;
    // Runs the fake answered itself that had put their marks down (after watchRunsAtOnce).
    int runsMarked() const;
    // Runs the fake answered itself that are still going on, held or not (after
    // watchRunsAtOnce): their marks are there and their processes too, ended or not but
    // unreaped.
    int runsStillGoing() const;
    // A run that takes pages into a PDF fails as on a full disk while an entry of folder
    // starts with namePrefix, and when innerPrefix is given, only while such an entry holds
    // one that starts with it (see FAKE_QPDF_NO_ROOM_WHILE in fake_tool.cpp).
    void setNoRoomWhile(const QString& folder, const QString& namePrefix,
                        const QString& innerPrefix = QString());

    // Hands every run to program (the real tool) except the runs whose arguments include
    // all of chosenArguments; those the fake answers with its other controls. A chosen
    // text holding "*" is a pattern in the shell's manner ("*" for any characters, "/"
    // included): "--x=*" matches every argument that starts with "--x=".
    void passOnExcept(const QString& program, const QStringList& chosenArguments);
    // A "--split-pages" run (see fake_tool.cpp): the source's page count, a pause after
    // each file, a failure after some complete files (with half of the next one written),
    // and one-number names for single-page files also when N is more than 1.
    void setSplitPageCount(int pageCount, int run = 0);
    void setSplitDelayMs(int milliseconds, int run = 0);
    void setSplitFailAfter(int completeFiles, int run = 0);
    void setSplitShortLast(bool shortLast, int run = 0);
    // Makes the split run hold (sleep for minutes) after this many complete files.
    void setSplitHoldAfter(int completeFiles, int run = 0);
    // Makes the run wait, after each file, until the one before it has been moved away.
    void setSplitAwaitMoves(bool awaitMoves, int run = 0);

    // The full argument vector of every run so far, argv[0] first, in run order, as the
    // system showed it to every other process (/proc/<pid>/cmdline).
    QList<QStringList> loggedRuns() const;
    // What each run read on its standard input, in run order.
    QList<QByteArray> loggedInputs() const;
    QString logPath() const { return m_logPath; }

private:
    struct LoggedRun
    {
        QStringList argv;
        QByteArray input;
    };
    QList<LoggedRun> readLog() const;
    void setVariable(const QString& name, const QByteArray& value, int run);
    void setContentFile(const QString& name, const QByteArray& bytes, int run);

    void writeFile(const QString& path, const QByteArray& bytes);

    QString m_folder;
    QString m_logPath;
    QString m_holdPath;
    QStringList m_variables;
    int m_fileCounter = 0;
};
