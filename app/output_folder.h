#pragma once

#include <QString>

class QWidget;

// The output folder typed, pasted or chosen in the output-folder bar, checked when a job
// is about to write into it. A folder that exists is ready. A missing one is offered to
// be created ("Create" or "Cancel"); a path that names a file, that is not a whole path,
// or a folder that cannot be made is refused with a warning that says so. Returns true
// when the job may start. An empty text is left to the job, which refuses it itself.
bool outputFolderReady(QWidget* parent, const QString& folder);
