#include "pdf/merge_ahead.h"

#include "pdf/background_jobs.h"
#include "pdf/job_folders.h"
#include "pdf/job_stop.h"
#include "pdf/tool_commands.h"

#include <QDir>
#include <QFileInfo>

#include <condition_variable>
#include <mutex>

namespace {

// The merge command with a stand-in for the merged file's path: two such commands are equal
// exactly when the runs read the same pages of the same files with the same passwords.
ToolCommand comparableCommand(const PdfTool& tool, const MergeList& sources)
{
    return mergeCommand(tool.toolPath(), tool.passwords(), sources, QStringLiteral("merged.pdf"));
}

QString folderKey(const QString& folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

// Removes a folder on a worker, never on the calling thread: a merged file of hundreds of
// megabytes takes a while to go.
void dropFolderBeside(std::unique_ptr<JobFolder> folder)
{
    if (!folder)
        return;
    std::shared_ptr<JobFolder> doomed(std::move(folder));
    BackgroundJobs::instance().startBeside([doomed]() mutable { doomed.reset(); });
}

} // namespace

struct MergeRunAhead::State
{
    std::shared_ptr<const JobStop> jobStop;
    // Tied to the job's switch: either ends the run. Declared after it, so it goes first.
    std::shared_ptr<JobStop> ownStop = std::make_shared<JobStop>(jobStop.get());
    PdfTool tool;
    MergeList sources;
    QString outputFolder;
    ToolCommand command;

    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    bool abandoned = false;
    bool taken = false;
    std::unique_ptr<JobFolder> folder;
    QString mergedPath;
    JobResult result;

    explicit State(std::shared_ptr<const JobStop> stop) : jobStop(std::move(stop)) {}

    void run()
    {
        auto made = std::make_unique<JobFolder>(outputFolder, JobFolderKind::Merge);
        JobResult ran;
        QString path;
        if (made->isValid()) {
            path = made->filePath(QStringLiteral("plain-merge.pdf"));
            ran = tool.jobRun(mergeCommand(tool.toolPath(), tool.passwords(), sources, path), path);
        } else {
            made.reset();
        }
        std::unique_lock<std::mutex> lock(mutex);
        if (abandoned) {
            // Already on a worker: the folder goes here, before the end is told, so that a
            // job waiting for this run ends with nothing of it left.
            lock.unlock();
            made.reset();
            lock.lock();
        } else {
            folder = std::move(made);
        }
        done = true;
        result = ran;
        mergedPath = path;
        lock.unlock();
        ended.notify_all();
    }
};

MergeRunAhead::MergeRunAhead() = default;

MergeRunAhead::~MergeRunAhead()
{
    abandon();
}

std::shared_ptr<MergeRunAhead> MergeRunAhead::start(const PdfTool& tool, const MergeList& sources,
                                                    const QString& outputFolder,
                                                    std::shared_ptr<const JobStop> jobStop)
{
    std::shared_ptr<MergeRunAhead> ahead(new MergeRunAhead());
    auto state = std::make_shared<State>(std::move(jobStop));
    state->tool = tool;
    state->sources = sources;
    state->outputFolder = outputFolder;
    state->command = comparableCommand(tool, sources);
    // The run's adapter obeys the run's own switch, which the job's switch sets too.
    state->tool.setStop(state->ownStop);
    ahead->m_state = state;
    BackgroundJobs::instance().startBeside([state] { state->run(); });
    return ahead;
}

bool MergeRunAhead::takeOver(const PdfTool& tool, const MergeList& sources, const QString& outfile,
                             Run* run)
{
    State& state = *m_state;
    const ToolCommand wanted = comparableCommand(tool, sources);
    const bool sameRun =
        wanted.argv == state.command.argv && wanted.standardInput == state.command.standardInput &&
        wanted.problem.isEmpty() && state.command.problem.isEmpty() &&
        folderKey(QFileInfo(outfile).absolutePath()) == folderKey(state.outputFolder);
    std::unique_lock<std::mutex> lock(state.mutex);
    if (!sameRun && !state.abandoned) {
        state.abandoned = true;
        state.ownStop->stop();
    }
    // Stopped, the run ends at once; its folder then goes here, on the job's thread, so
    // that nothing of it is left when the job ends.
    state.ended.wait(lock, [&state] { return state.done; });
    // A failed run is made again by the job: what failed may have been the moment (a
    // folder gone, a file being replaced), and the job's own run tells it as it is now.
    if (state.abandoned || !state.folder || !state.result.succeeded) {
        state.abandoned = true;
        std::unique_ptr<JobFolder> left = std::move(state.folder);
        lock.unlock();
        left.reset();
        return false;
    }
    state.taken = true;
    run->folder = std::move(state.folder);
    run->mergedPath = state.mergedPath;
    run->result = state.result;
    return true;
}

void MergeRunAhead::abandon()
{
    if (!m_state)
        return;
    State& state = *m_state;
    std::unique_ptr<JobFolder> left;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.abandoned || state.taken)
            return;
        state.abandoned = true;
        state.ownStop->stop();
        // A run still going drops its folder itself when it ends.
        left = std::move(state.folder);
    }
    dropFolderBeside(std::move(left));
}
