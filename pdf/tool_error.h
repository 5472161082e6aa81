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

// The standard error of one run, kept within a bound: its beginning and its end, where
// the fatal error stands. A tool that writes without end (thousands of warnings about a
// damaged file) costs no more memory than a short report.
class ToolErrorOutput
{
public:
    // Bytes kept from the beginning and from the end of the stream.
    static constexpr int headBytes = 16 * 1024;
    static constexpr int tailBytes = 16 * 1024;

    void append(const QByteArray& bytes);
    // The whole stream when it fits; otherwise its first and its last lines with a line
    // "[...]" in place of what was dropped between them. Invalid UTF-8 is replaced.
    QString text() const;
    bool wasCut() const { return m_cut; }

private:
    QByteArray m_head;
    QByteArray m_tail;
    bool m_cut = false;
};
