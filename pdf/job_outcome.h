#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>

// How one merge or split job ended, as one value: the worker sends it once, when its tool
// runs are over, beside the job's progress and busy-state signals.
struct JobOutcome
{
    // A file a split was to write and did not.
    struct UnwrittenFile
    {
        // The planned output path.
        QString path;
        // Why not: the failed run's error line, or the program's own words.
        QString reason;
    };

    // Every file the job was to write is in place.
    bool succeeded = false;
    // The files written, in the order the job made them.
    QStringList outputFiles;
    // Listed files the job left out, each named once, in list order.
    QStringList leftOutFiles;
    // Said after a merge whose bookmarks could not all be kept; empty otherwise.
    QString bookmarkNote;
    // Why they could not, for the message's details; empty otherwise.
    QString bookmarkDetails;
    // A merge's error in plain words (its failed run's first line); a split's is that of
    // its first file not written (firstError). The tool's whole error output of that run,
    // for the message's details.
    QString errorLine;
    QString errorDetails;
    // Files of a split that were not written, each one in the order planned; a stopped
    // split names those it had not finished too, so the two lists hold every planned file.
    QVector<UnwrittenFile> notWritten;
    // The job was stopped (Cancel, or the window closing) before it had ended: outputFiles
    // are the files finished before that, which stay; nothing else it began is kept.
    bool cancelled = false;

    // How many files of a split were not written.
    int failedFiles() const { return notWritten.size(); }
    // The first error in plain words: for a split, why its first file not written was not.
    QString firstError() const
    {
        return notWritten.isEmpty() ? errorLine : notWritten.first().reason;
    }
};

Q_DECLARE_METATYPE(JobOutcome)
