#pragma once

#include <QByteArray>
#include <QString>

// Reading what the PDF tool wrote on its standard error. The tool writes each warning as
// a line starting "WARNING: " (a file it had to repair, for example) and its fatal error
// as a line starting "qpdf: ", usually its last. In a merge of many files the warnings
// about other files come first, so the first line is seldom the reason of a failure.

// The line that says why a run failed: the last line starting "qpdf: "; without one, the
// first non-blank line that is no warning. Empty when the stream holds only warnings and
// blank lines. The line is trimmed, so a Windows line end leaves nothing behind.
QString toolErrorLine(const QString& errorStream);

// The standard error of one run as the child runner kept it (ToolProcess, the one place
// that bounds it): its head, and the part of its tail beyond the head. When bytes were
// dropped between them (cut), the text is the head's first lines and the tail's last
// lines, whole lines only, with a line "[...]" in place of what is missing; otherwise the
// whole stream. Invalid UTF-8 is replaced.
QString toolErrorText(const QByteArray& head, const QByteArray& tail, bool cut);

// The tool's reason in an error line about the file at path, without the tool's name and
// the file's path in front, as given or in its command-line form (fileArgument): "qpdf:
// /in/a.pdf: not a PDF file" gives "not a PDF file"; the file is named beside it wherever
// it is shown. Other lines come back trimmed.
QString toolReasonAbout(const QString& path, const QString& errorLine);
