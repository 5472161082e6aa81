#pragma once

#include <QCoreApplication>
#include <QString>

class PdfTool;
class QWidget;

// Asks for the password of a file locked with a password, for a merge row's lock and for
// the split source alike.
class PasswordPrompt
{
    Q_DECLARE_TR_FUNCTIONS(PasswordPrompt)
public:
    // Shows the password dialog for path until a password opens the file (true: tool
    // keeps the password and *pageCount is the file's page count text) or the user
    // cancels (false). Each try is one query with the typed password only.
    static bool ask(QWidget* parent, PdfTool& tool, const QString& path, QString* pageCount);
};
