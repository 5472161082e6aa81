/*
 * Builds the rich-text message about files that cannot be read, and the tip of a damaged row.
 * Locked files come first: the body of the window's locked-file help, then their bold names.
 * Damaged files follow under one lead sentence, each with its tool reason. Names and reasons are
 * HTML-escaped before they go into the markup.
 */
#include "pages/unreadable_files.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

QString shownName(const QString& path)
{
    // Only the file name is shown, escaped so that characters such as & or < appear as they are.
    return QStringLiteral("<b>%1</b>").arg(QFileInfo(path).fileName().toHtmlEscaped());
}

QString paragraph(const QString& text)
{
    return QStringLiteral("<p>") + text + QStringLiteral("</p>");
}

QString lockedNames(const QStringList& locked)
{
    QStringList names;
    for (const QString& path : locked)
        names << shownName(path);
    return paragraph(QCoreApplication::translate("UnreadableFiles", "Locked with a password: %1.")
                         .arg(names.join(QStringLiteral(", "))));
}

QString damagedParagraphs(const QVector<UnreadableFiles::Damaged>& damaged)
{
    QString text = paragraph(
        damaged.size() == 1
            ? QCoreApplication::translate(
                  "UnreadableFiles",
                  "This file is damaged or is not a PDF file: the program cannot read it. It is "
                  "marked red and is left out of merges.")
            : QCoreApplication::translate(
                  "UnreadableFiles",
                  "These files are damaged or are not PDF files: the program cannot read them. "
                  "They are marked red and are left out of merges."));
    for (const UnreadableFiles::Damaged& file : damaged) {
        const QString reason =
            file.reason.isEmpty()
                ? QCoreApplication::translate("UnreadableFiles", "no reason was given")
                : file.reason.toHtmlEscaped();
        text += paragraph(shownName(file.path) + QStringLiteral(": ") + reason);
    }
    return text;
}

// The help's own paragraphs, without the document around them.
QString bodyOf(const QString& richText)
{
    // For "<html><body><p>x</p></body></html>" this gives "<p>x</p>". Without both tags in order,
    // the text is returned whole.
    const int open = richText.indexOf(QStringLiteral("<body>"));
    const int close = richText.lastIndexOf(QStringLiteral("</body>"));
    if (open < 0 || close < open)
        return richText;
    const int start = open + int(qstrlen("<body>"));
    return richText.mid(start, close - start);
}

} // namespace

QString unreadableFilesText(const UnreadableFiles& files, const QString& lockedHelp)
{
    // An empty list adds nothing; with no files at all the body is empty.
    QString body;
    if (!files.locked.isEmpty())
        body += bodyOf(lockedHelp) + lockedNames(files.locked);
    if (!files.damaged.isEmpty())
        body += damagedParagraphs(files.damaged);
    return QStringLiteral("<html><head/><body>") + body + QStringLiteral("</body></html>");
}

QString damagedFileTip(const QString& reason)
{
    return reason.isEmpty()
               ? QCoreApplication::translate("UnreadableFiles", "Damaged or not a PDF file")
               : QCoreApplication::translate("UnreadableFiles", "Damaged or not a PDF file: %1")
                     .arg(reason);
}
