#pragma once

#include <QString>

class PdfTool;
struct QueryLimits;

namespace outline {
struct MergedFile;
}

// What an outline needs of a PDF file that a job's own plain run wrote into its private
// folder (the merged file of a merge, the pages of a group of a split's parts, both from
// "qpdf --empty --pages … --"): its catalog with every string as its exact bytes, its
// highest object number and its page objects in order. Read with three short runs within
// the query limits, none of which reads more of the file than its trailer, catalog and
// page tree: the outline is then added by a JSON update of the file that names only the
// new objects and the catalog, so no other object passes through the tool's JSON form.
//
// The tool writes such a file's catalog as object 1 and its page tree as object 2: with
// sideBySide those two are asked for beside the trailer, and others only when the trailer or
// the catalog names them. False, with the reason, when a run fails or the file is not of that
// shape (see outline::readMergedTrailer and the reads after it).
bool readWrittenFile(const PdfTool& tool, const QString& path, const QueryLimits& limits,
                     bool sideBySide, outline::MergedFile* file, QString* failure);
