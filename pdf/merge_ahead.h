#pragma once

#include "pdf/pdf_tool.h"

#include <QString>
#include <memory>

class JobFolder;
class JobStop;

// The merge run of a merge that keeps bookmarks, started at the merge click while the listed
// files are checked again. The checks seldom change what is merged, and the merge run is the
// longest step of the job: started beside the checks, it is done or nearly done when they
// end. The job takes the run over only when it would make exactly the same run (the same
// command with the same passwords, into the same output folder); otherwise the run is
// stopped and its folder removed, and the job makes its own. Nothing of it shows in the
// output folder: it writes into a private job folder (pdf/job_folders.h).
class MergeRunAhead
{
public:
    // Starts the plain merge run of sources (qpdf --empty --pages ...) into a private folder
    // made in outputFolder, on a worker thread that is not counted among the jobs. The run
    // obeys jobStop as well as its own stop (set when the run is not taken over), so that a switch
    // set at the click covers the run from the start.
    static std::shared_ptr<MergeRunAhead> start(const PdfTool& tool, const MergeList& sources,
                                                const QString& outputFolder,
                                                std::shared_ptr<const JobStop> jobStop);
    ~MergeRunAhead();
    MergeRunAhead(const MergeRunAhead&) = delete;
    MergeRunAhead& operator=(const MergeRunAhead&) = delete;

    // What a job takes over: the folder (removed when it goes), the merged file's path in it
    // and the run's result.
    struct Run
    {
        std::unique_ptr<JobFolder> folder;
        QString mergedPath;
        JobResult result;
    };

    // For the job: when the run is the plain merge run the job would make of sources with
    // tool into outfile's folder, waits for it to end and hands it over (true) when it
    // succeeded. Otherwise (another run, no folder, a failed or stopped run) the run is
    // stopped, waited for and its folder removed on the calling thread, and false
    // returned. Called once.
    bool takeOver(const PdfTool& tool, const MergeList& sources, const QString& outfile, Run* run);

private:
    MergeRunAhead();
    // When the handle goes untaken: stops the run at once and drops its folder, on the
    // run's thread (or a worker of its own when the run has already ended), never on the
    // caller's. Later calls change nothing.
    void abandon();
    struct State;
    std::shared_ptr<State> m_state;
};
