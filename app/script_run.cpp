#include "app/script_run.h"

#include "app/info.h"
#include "pdf/bookmark_split.h"
#include "pdf/common.h"
#include "pdf/file_check.h"
#include "pdf/file_replace.h"
#include "pdf/job_reporter.h"
#include "pdf/job_stop.h"
#include "pdf/merge_job.h"
#include "pdf/merge_plan.h"
#include "pdf/output_files.h"
#include "pdf/pdf_tool.h"
#include "pdf/split_job.h"
#include "pdf/split_outline.h"
#include "pdf/tool_commands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

class Words
{
    Q_DECLARE_TR_FUNCTIONS(ScriptRun)
};

void write(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Reads one line from the terminal on standard input with its echo switched off, so the
// password is not shown. False when standard input is not a terminal.
bool askOnTerminal(const QString& prompt, QString* answer)
{
    if (!isatty(STDIN_FILENO))
        return false;
    write(stderr, prompt);
    termios before{};
    const bool canHideEcho = tcgetattr(STDIN_FILENO, &before) == 0;
    if (canHideEcho) {
        termios hidden = before;
        hidden.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
    }
    std::string line;
    for (int c = std::fgetc(stdin); c != EOF && c != '\n'; c = std::fgetc(stdin))
        line.push_back(char(c));
    if (canHideEcho)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
    // The user's Enter was not echoed.
    write(stderr, QStringLiteral("\n"));
    *answer = QString::fromLocal8Bit(line.data(), int(line.size()));
    std::fill(line.begin(), line.end(), '\0');
    return true;
}

// Ctrl+C (SIGINT) and SIGTERM stop the command's job the way Cancel stops a job in the
// window: the running tool run is killed at once, the job removes its private folder and
// what it had begun, and the program ends with the shell's status for the signal. The
// handler only sets the job's stop switch, which is async-signal-safe: a lock-free atomic
// flag and one write() to the switch's pipe, which wakes the runner's wait. The job runs
// on this same thread and sees the switch as soon as the handler returns.
//
// Only the first signal is caught: a second one ends the program at once, as it would
// without the handling (the next job in that folder clears what is left).
static_assert(std::atomic<bool>::is_always_lock_free,
              "the stop switch must be settable from a signal handler");

JobStop* stopOnSignal = nullptr;
volatile std::sig_atomic_t caughtSignal = 0;

extern "C" void stopJobOnSignal(int signal)
{
    const int savedErrno = errno;
    if (caughtSignal == 0)
        caughtSignal = signal;
    if (stopOnSignal)
        stopOnSignal->stop();
    errno = savedErrno;
}

const int stopSignals[] = {SIGINT, SIGTERM};

// Catches the stop signals for as long as it lives.
class StopSignals
{
public:
    explicit StopSignals(JobStop& stop)
    {
        stopOnSignal = &stop;
        caughtSignal = 0;
        struct sigaction action
        {
        };
        action.sa_handler = stopJobOnSignal;
        sigemptyset(&action.sa_mask);
        // No SA_RESTART: a read of a password on the terminal ends at the signal instead
        // of waiting on; the runner's waits go on by themselves after an interruption.
        action.sa_flags = SA_RESETHAND;
        for (int signal : stopSignals)
            ::sigaction(signal, &action, nullptr);
    }
    ~StopSignals()
    {
        for (int signal : stopSignals)
            std::signal(signal, SIG_DFL);
        stopOnSignal = nullptr;
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The shell's exit status for the signal caught: 128 and its number.
    static int exitStatus() { return 128 + int(caughtSignal); }
};

// One merge or split command.
class ScriptRun
{
public:
    ScriptRun(const CommandLine& line, const PdfTool& tool) : m_line(line), m_tool(tool)
    {
        m_tool.setStop(m_stop);
    }

    int run()
    {
        const StopSignals catching(*m_stop);
        int status = ExitInputFault;
        if (m_line.passwordFile.isEmpty() || readPasswordFile())
            status = m_line.mode == ProgramMode::Merge ? merge() : split();
        // A stop that came before the job (during the checks of the inputs, or at a
        // password question) ended whatever was under way; nothing was written.
        if (m_stop->isStopped() && status != ExitSuccess && status != stoppedStatus)
            return stopped(0, 0, QString());
        return status == stoppedStatus ? StopSignals::exitStatus() : status;
    }

private:
    // What merge() and split() return when a signal stopped the job.
    static constexpr int stoppedStatus = -1;

    // Once the command is stopped, the failures that the stop itself caused are not
    // reported: the one line of the stop says what happened.
    void fail(const QString& text) const
    {
        if (m_stop->isStopped())
            return;
        write(stderr, QStringLiteral("quirevane: ") + text + QLatin1Char('\n'));
    }

    // Says how far a stopped job got: the files a split had finished stay in its folder.
    int stopped(int done, int total, const QString& folder) const
    {
        const QString text = done == 0 ? Words::tr("Stopped: nothing was written.")
                                       : Words::tr("Stopped after %1 of %2 files; they are in %3.")
                                             .arg(done)
                                             .arg(total)
                                             .arg(shown(folder));
        write(stderr, QStringLiteral("quirevane: ") + text + QLatin1Char('\n'));
        return StopSignals::exitStatus();
    }
    bool showsProgress() const { return !m_line.quiet && isatty(STDERR_FILENO); }
    void progress(const QString& text) const
    {
        if (showsProgress())
            write(stderr, text);
    }

    bool readPasswordFile()
    {
        QFile file(m_line.passwordFile);
        if (!file.open(QIODevice::ReadOnly)) {
            fail(Words::tr("The password file %1 cannot be read: %2")
                     .arg(shown(m_line.passwordFile), file.errorString()));
            return false;
        }
        const QString text = QString::fromUtf8(file.readAll());
        m_passwords = text.split(QLatin1Char('\n'));
        for (QString& password : m_passwords)
            if (password.endsWith(QLatin1Char('\r')))
                password.chop(1);
        // A last line end does not start another password.
        if (text.endsWith(QLatin1Char('\n')))
            m_passwords.removeLast();
        return true;
    }

    // The password of the next locked file: the next line of the password file, or asked
    // on the terminal. False, after saying why, when there is none.
    bool nextPassword(const QString& path, QString* password)
    {
        if (!m_line.passwordFile.isEmpty()) {
            if (m_nextPassword < m_passwords.size()) {
                *password = m_passwords.at(m_nextPassword++);
                return true;
            }
            fail(Words::tr("%1 is locked with a password, and the password file %2 has no "
                           "line left for it.")
                     .arg(shown(path), shown(m_line.passwordFile)));
            return false;
        }
        if (askOnTerminal(Words::tr("Password of %1: ").arg(shown(path)), password))
            return true;
        fail(Words::tr("%1 is locked with a password: give it in a file with --password-file, "
                       "or run the command on a terminal to be asked for it.")
                 .arg(shown(path)));
        return false;
    }

    bool unlock(const QString& path, FileCheck* check)
    {
        QString password;
        if (!nextPassword(path, &password))
            return false;
        if (FilePasswords::isUsable(password)) {
            *check = FileCheck::fromQuery(m_tool.pageCountQueryWithPassword(path, password));
            if (check->isReadable()) {
                m_tool.passwords().set(path, password);
                return true;
            }
        }
        fail(Words::tr("The password given for %1 does not open it.").arg(shown(path)));
        return false;
    }

    // The tool's own words on why it cannot read the file. The page-count query keeps only
    // its first line, often a warning; the query is made once more for its whole error.
    QString unreadableReason(const QString& path) const
    {
        QueryLimits limits;
        limits.timeLimitMs = m_tool.queryHangLimitMs();
        const CapturedOutput query = m_tool.boundedQuery(
            pageCountCommand(m_tool.toolPath(), m_tool.passwords(), path), limits);
        const MergeFault fault = mergeFaultOf(query.error, {{path, QString()}});
        if (fault.source >= 0 && !fault.reason.isEmpty())
            return fault.reason;
        return query.error.isEmpty() ? Words::tr("the PDF tool cannot read it") : query.error;
    }

    // Checks that the file can be read, unlocking it when it is locked. ExitSuccess with
    // its page count, or the exit status after saying what is wrong.
    int openInput(const QString& path, int* pageCount)
    {
        FileCheck check = checkFile(m_tool, path);
        if (!check.toolStarted()) {
            fail(toolStartFailureText(m_tool.toolPath()));
            return ExitOutputFault;
        }
        if (check.isLocked() && !unlock(path, &check))
            return ExitInputFault;
        if (!QFileInfo::exists(path)) {
            fail(Words::tr("%1 does not exist.").arg(shown(path)));
            return ExitInputFault;
        }
        if (!check.isReadable()) {
            // What is wrong in plain words first, as the window says it; the tool's own
            // words after them for whoever needs them.
            fail(Words::tr("%1 cannot be used: it is damaged or is not a PDF file (%2).")
                     .arg(shown(path), unreadableReason(path)));
            return ExitInputFault;
        }
        *pageCount = check.pageCount();
        if (*pageCount < 1) {
            fail(Words::tr("%1 has no pages.").arg(shown(path)));
            return ExitInputFault;
        }
        return ExitSuccess;
    }

    int refuseExistingMergeOutput() const
    {
        const QFileInfo output(m_line.output);
        if (output.isDir()) {
            fail(Words::tr("%1 is a folder; name the merged file.").arg(shown(m_line.output)));
            return ExitOutputFault;
        }
        if (!output.absoluteDir().exists()) {
            fail(Words::tr("The folder of %1 does not exist.").arg(shown(m_line.output)));
            return ExitOutputFault;
        }
        if (output.exists() && !m_line.force) {
            fail(Words::tr("%1 already exists; add --force to replace it.")
                     .arg(shown(m_line.output)));
            return ExitOutputFault;
        }
        return ExitSuccess;
    }

    // The sources with their page ranges checked against their page counts.
    int mergeSources(MergeList* sources)
    {
        QHash<QString, int> pageCounts;
        for (const MergeSource& given : m_line.sources) {
            if (!pageCounts.contains(given.path)) {
                int pageCount = 0;
                if (const int status = openInput(given.path, &pageCount))
                    return status;
                pageCounts.insert(given.path, pageCount);
            }
            const int pageCount = pageCounts.value(given.path);
            if (!given.range.isEmpty() && !checkOutofrange(pageCount, given.range)) {
                fail(Words::tr("%1 has %2 pages; the range %3 asks for pages beyond them.")
                         .arg(shown(given.path))
                         .arg(pageCount)
                         .arg(given.range));
                return ExitInputFault;
            }
            // The count goes with the source: the bookmark step reads the range with it.
            *sources << MergeSource{
                given.path, given.range.isEmpty() ? wholeFileRange() : given.range, pageCount};
        }
        return ExitSuccess;
    }

    int merge()
    {
        if (const int status = refuseExistingMergeOutput())
            return status;
        MergeList sources;
        if (const int status = mergeSources(&sources))
            return status;
        // A merge never writes over a file: one to replace is replaced by a hidden new
        // file beside it once that is complete.
        const QFileInfo output(m_line.output);
        const bool replacing = output.exists();
        const QString target =
            replacing ? keepBothPath(output.dir().filePath(QLatin1Char('.') + output.fileName()))
                      : m_line.output;
        progress(Words::tr("Merging into %1 ...\n").arg(shown(m_line.output)));
        JobReporter reporter;
        JobOutcome outcome;
        QObject::connect(&reporter, &JobReporter::mergeOutcome,
                         [&outcome](const JobOutcome& ended) { outcome = ended; });
        runMergeJob(m_tool, sources, target, reporter);
        // A stopped merge has left nothing behind, not even a file it had just finished;
        // a stop once the job had ended changed nothing, as for a split.
        if (outcome.cancelled) {
            progress(QStringLiteral("\n"));
            stopped(0, 0, QString());
            return stoppedStatus;
        }
        if (!outcome.succeeded)
            return mergeFailed(outcome, sources);
        QString error;
        if (replacing && !replaceFile(target, m_line.output, &error)) {
            QFile::remove(target);
            fail(Words::tr("%1 could not be replaced: %2").arg(shown(m_line.output), error));
            return ExitOutputFault;
        }
        if (!outcome.bookmarkNote.isEmpty())
            fail(outcome.bookmarkNote);
        write(stdout, m_line.output + QLatin1Char('\n'));
        return ExitSuccess;
    }

    int mergeFailed(const JobOutcome& outcome, const MergeList& sources) const
    {
        const MergeFault fault = mergeFaultOf(outcome.errorLine, sources);
        if (fault.source >= 0) {
            fail(Words::tr("%1 cannot be merged: %2")
                     .arg(shown(sources.at(fault.source).path), fault.reason));
            return ExitInputFault;
        }
        fail(Words::tr("%1 could not be written: %2")
                 .arg(shown(m_line.output), outcome.errorLine.isEmpty()
                                                ? Words::tr("the PDF tool failed")
                                                : outcome.errorLine));
        return ExitOutputFault;
    }

    int checkSplitPages(int pageCount) const
    {
        if (m_line.splitBy == SplitBy::EveryN && m_line.pagesPerFile > pageCount) {
            fail(Words::tr("%1 has %2 pages, fewer than the %3 pages per file asked for.")
                     .arg(shown(m_line.input))
                     .arg(pageCount)
                     .arg(m_line.pagesPerFile));
            return ExitInputFault;
        }
        if (m_line.splitBy == SplitBy::Ranges && !checkOutofrange(pageCount, m_line.ranges)) {
            fail(Words::tr("%1 has %2 pages; the range %3 asks for pages beyond them.")
                     .arg(shown(m_line.input))
                     .arg(pageCount)
                     .arg(m_line.ranges));
            return ExitInputFault;
        }
        return ExitSuccess;
    }

    int makeSplitFolder(const QString& folder) const
    {
        const QFileInfo info(folder);
        if (info.exists() && !info.isDir()) {
            fail(Words::tr("%1 is not a folder.").arg(shown(folder)));
            return ExitOutputFault;
        }
        if (!info.exists() && !QDir().mkpath(folder)) {
            fail(Words::tr("The folder %1 cannot be made.").arg(shown(folder)));
            return ExitOutputFault;
        }
        return ExitSuccess;
    }

    int refuseExistingSplitOutputs(const QStringList& outputs) const
    {
        const QStringList taken = existingOutputs(outputs);
        if (taken.isEmpty() || m_line.force)
            return ExitSuccess;
        QStringList names;
        for (const QString& path : taken)
            names << shown(path);
        fail(Words::tr("These files already exist; add --force to replace them:\n%1")
                 .arg(names.join(QLatin1Char('\n'))));
        return ExitOutputFault;
    }

    int split()
    {
        int pageCount = 0;
        if (const int status = openInput(m_line.input, &pageCount))
            return status;
        const QString folder = QDir::cleanPath(m_line.output);
        if (m_line.splitBy == SplitBy::Bookmarks)
            return splitAtBookmarks(folder);
        if (const int status = checkSplitPages(pageCount))
            return status;
        if (const int status = makeSplitFolder(folder))
            return status;
        SplitJob job;
        job.everyN = m_line.splitBy == SplitBy::EveryN;
        job.pagesPerFile = m_line.pagesPerFile;
        job.pages = m_line.ranges;
        job.pageCount = pageCount;
        job.sourcePath = m_line.input;
        job.outputPrefix = splitOutputPrefix(folder, m_line.input);
        if (const int status = refuseExistingSplitOutputs(splitOutputPaths(job)))
            return status;
        job.existing = m_line.force ? ExistingOutputs::Replace : ExistingOutputs::KeepBoth;
        return runSplit(job.sourcePath, [&job, this](JobReporter& reporter) {
            threadSplit(job, m_tool, reporter);
        });
    }

    int splitAtBookmarks(const QString& folder) const
    {
        const SplitOutline outline = readSplitOutline(m_tool, m_line.input);
        if (!outline.readable) {
            fail(Words::tr("The bookmarks of %1 cannot be read: %2")
                     .arg(shown(m_line.input), outline.failure));
            return ExitInputFault;
        }
        BookmarkSplitJob job =
            bookmarkSplitJob(outline, m_line.bookmarkLevel, m_line.input, folder);
        if (job.parts.isEmpty()) {
            fail(Words::tr("%1 has no bookmark of level %2 or above that leads to a page.")
                     .arg(shown(m_line.input))
                     .arg(m_line.bookmarkLevel));
            return ExitInputFault;
        }
        if (const int status = makeSplitFolder(folder))
            return status;
        if (const int status = refuseExistingSplitOutputs(job.outputPaths))
            return status;
        job.existing = m_line.force ? ExistingOutputs::Replace : ExistingOutputs::KeepBoth;
        return runSplit(m_line.input, [&job, this](JobReporter& reporter) {
            runBookmarkSplit(job, m_tool, reporter);
        });
    }

    // Runs a split job's worker body here, showing its progress, and tells how it ended.
    int runSplit(const QString& sourcePath, const std::function<void(JobReporter&)>& worker) const
    {
        JobReporter reporter;
        JobOutcome outcome;
        QObject::connect(&reporter, &JobReporter::splitOutcome,
                         [&outcome](const JobOutcome& ended) { outcome = ended; });
        QObject::connect(&reporter, &JobReporter::splitThread, [this, &sourcePath](int percent) {
            progress(Words::tr("\rSplitting %1: %2 %").arg(shown(sourcePath)).arg(percent));
        });
        worker(reporter);
        progress(QStringLiteral("\n"));
        for (const QString& path : outcome.outputFiles)
            write(stdout, path + QLatin1Char('\n'));
        // A stop that came once every file was in place changed nothing.
        if (outcome.cancelled || (m_stop->isStopped() && !outcome.succeeded)) {
            // A stopped split names every file it did not write.
            stopped(outcome.outputFiles.size(), outcome.outputFiles.size() + outcome.failedFiles(),
                    QFileInfo(outcome.outputFiles.value(0)).path());
            return stoppedStatus;
        }
        if (!outcome.bookmarkNote.isEmpty())
            fail(outcome.bookmarkNote);
        if (outcome.succeeded)
            return ExitSuccess;
        const MergeFault fault = mergeFaultOf(outcome.firstError(), {{sourcePath, QString()}});
        if (fault.source >= 0) {
            fail(Words::tr("%1 cannot be split: %2").arg(shown(sourcePath), fault.reason));
            return ExitInputFault;
        }
        fail(Words::tr("%n file(s) could not be written: %1", nullptr, outcome.failedFiles())
                 .arg(outcome.firstError()));
        return ExitOutputFault;
    }

    const CommandLine m_line;
    // Set by SIGINT or SIGTERM; the adapter obeys it.
    const std::shared_ptr<JobStop> m_stop = std::make_shared<JobStop>();
    // A copy: it keeps the passwords of the files unlocked in this run.
    PdfTool m_tool;
    QStringList m_passwords;
    int m_nextPassword = 0;
};

} // namespace

QStringList argumentsBeforeApplication(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

int answerWithoutWindow(const CommandLine& line)
{
    switch (line.mode) {
    case ProgramMode::Help:
        write(stdout, usageText());
        return ExitSuccess;
    case ProgramMode::Version:
        write(stdout, QStringLiteral("quirevane ") + Remover::VERSION + QLatin1Char('\n'));
        return ExitSuccess;
    default:
        write(stderr,
              QStringLiteral("quirevane: ") + line.error + QStringLiteral("\n\n") + usageText());
        return ExitBadUsage;
    }
}

int runScriptCommand(const CommandLine& line, const PdfTool& tool)
{
    return ScriptRun(line, tool).run();
}

int runWithoutWindow(int argc, char** argv)
{
    const CommandLine line = parseCommandLine(argumentsBeforeApplication(argc, argv));
    if (line.mode != ProgramMode::Merge && line.mode != ProgramMode::Split)
        return answerWithoutWindow(line);
    // Before the application object, which the set-up's attribute must precede. Its
    // diagnostic goes among the messages, not among the names of the files written.
    info::platformSetUp(stderr);
    setToolDiagnosticStream(stderr);
    QCoreApplication application(argc, argv);
    return runScriptCommand(line, PdfTool());
}
