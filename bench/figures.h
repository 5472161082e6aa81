#pragma once

#include "measure.h"

#include <QString>
#include <QVector>

namespace bench {

// Where the benchmark finds its programs and puts its files.
struct Setup
{
    QString qpdf;
    QString firstFrameWindow;
    QString firstFrameEmpty;
    QString mergeListRows;
    // A temporary folder for fixtures, outputs and the helper programs' home folder.
    QString workFolder;
    bool quick = false;
};

// One reported figure: the program's side against its baseline, measured side by side.
struct Figure
{
    QString number;
    QString title;
    QString programSide;
    QString baselineSide;
    // "ms" or "MB"; samples are kept in milliseconds or kilobytes.
    QString unit;
    Comparison samples;
    // The highest acceptable ratio; 0 when the figure has no target.
    double target = 0;
    // Anything else worth a line, for example the cost per row.
    QString note;
};

// Each function measures one numbered figure of docs/performance.md and throws
// std::runtime_error when a run does not do what it should (a wrong page count, a
// failed split), since a figure of a broken run means nothing.
QVector<Figure> queryFigure(const Setup& setup);
QVector<Figure> splitFigure(const Setup& setup);
QVector<Figure> mergeFigure(const Setup& setup);
QVector<Figure> startUpFigures(const Setup& setup);
QVector<Figure> mergeListFigures(const Setup& setup);
QVector<Figure> bookmarkFigures(const Setup& setup);
QVector<Figure> bookmarkSplitFigures(const Setup& setup);

} // namespace bench
