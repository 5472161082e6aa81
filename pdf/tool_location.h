#pragma once

#include <QString>

// Where the PDF tool is found. The program decides it once, at start-up, before any run
// (the platform set-up); an adapter made without a path of its own runs the tool found
// here. Tests point it at the tool they want before they build what runs it.
extern QString pdfToolPath;

// <exeDir>/plugins/qpdf when that file can be run, otherwise the absolute path of the qpdf
// found in the folders of searchPath (empty when there is none).
QString resolveToolPath(const QString& exeDir, const QString& searchPath);
