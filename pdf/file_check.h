#pragma once

#include "pdf/pdf_tool.h"

#include <QMetaType>
#include <QString>

#include <memory>

struct OutlineAnswer;

// What one page-count query says about one file. The merge list, the merge job's re-test
// and the split source all read the tool's answer through this one classification, so a
// file counts as protected, or as unchecked, by the same rule everywhere.
struct FileCheck
{
    enum class State {
        // The tool printed a page count.
        Readable,
        // It needs a password to open (one the adapter does not hold, or a wrong one).
        Locked,
        // No page count for another reason: DRM, damage, not a PDF, missing file.
        Protected,
        // The tool could not be started; nothing is known about the file.
        ToolNotStarted,
    };

    State state = State::ToolNotStarted;
    // The page count text as the tool gave it: digits for a readable file, the tool's
    // error line (or nothing) otherwise.
    QString pageCountText;
    // Why the tool could not be started, as the system describes it.
    QString startError;
    // The tool's line that says why it gave no page count (its last error line); empty
    // for a readable file.
    QString errorLine;
    // For a file shown as damaged because reading it went beyond a query's bounds: "too
    // large to read" or "took too long to read". Empty otherwise.
    QString damagedReason;
    // When the check was the query that also reads what the merge's bookmark step needs
    // (checkFileReadingOutline in pdf/outline_queries.h) and it succeeded: its answer.
    // Null otherwise.
    std::shared_ptr<const OutlineAnswer> outline;

    bool isReadable() const { return state == State::Readable; }
    bool isLocked() const { return state == State::Locked; }
    // Not readable, locked or not: listed red, left out of merges.
    bool isProtected() const { return state == State::Locked || state == State::Protected; }
    bool toolStarted() const { return state != State::ToolNotStarted; }
    // The page count of a readable file, 0 otherwise. A count too large for an int is still
    // a count (the file has pages): it reads as the largest int.
    int pageCount() const;

    static FileCheck fromQuery(const QueryResult& query);
};
Q_DECLARE_METATYPE(FileCheck)

// A file and what its check found.
struct CheckedFile
{
    QString path;
    FileCheck check;
};

// One page-count query about path: the protection test and the page count in one run.
FileCheck checkFile(const PdfTool& tool, const QString& path);
