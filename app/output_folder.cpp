/*
 * Checks the output folder a job is about to write into. Undecodable names, relative paths and
 * paths naming a file are refused with a warning. An existing folder passes, and a missing one is
 * created with mkpath only after the user agrees. When creation fails, the nearest existing part
 * of the path decides which warning is shown: a file in the way, or a folder that cannot be
 * written in.
 */
#include "app/output_folder.h"

#include "app/dialogs.h"
#include "pdf/file_names.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// The texts' translation context.
struct OutputFolder
{
    Q_DECLARE_TR_FUNCTIONS(OutputFolder)
};

void refuse(QWidget* parent, const QString& text)
{
    Dialogs::current().warning(parent, OutputFolder::tr("Warning"), text);
}

// The nearest part of the path that exists, to say why a folder cannot be made there.
QString nearestExisting(const QString& folder)
{
    QString path = QDir::cleanPath(folder);
    // Climbs one level per pass until a part exists. Example: for /home/u/a/b with only /home/u
    // present, it goes to /home/u/a and then stops at /home/u. The parent == path test ends the
    // loop at a top that cannot climb further, so the loop cannot spin forever.
    while (!path.isEmpty() && !QFileInfo::exists(path)) {
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    return path;
}

bool createFolder(QWidget* parent, const QString& folder)
{
    // The isDir test makes success mean that a folder really stands at the path afterwards.
    if (QDir().mkpath(folder) && QFileInfo(folder).isDir())
        return true;
    const QString shown = QDir::toNativeSeparators(folder);
    const QFileInfo inTheWay(nearestExisting(folder));
    // A file somewhere up the path is what stops mkpath.
    if (inTheWay.exists() && !inTheWay.isDir())
        refuse(parent,
               OutputFolder::tr("The folder %1 cannot be created: %2 is a file, not a folder. "
                                "Choose another output folder.")
                   .arg(shown, QDir::toNativeSeparators(inTheWay.filePath())));
    else
        refuse(parent, OutputFolder::tr("The folder %1 cannot be created. Check that you may "
                                        "write in %2, or choose another output folder.")
                           .arg(shown, QDir::toNativeSeparators(inTheWay.filePath())));
    return false;
}

} // namespace

bool outputFolderReady(QWidget* parent, const QString& folder)
{
    if (folder.isEmpty())
        return true;
    const QString shown = QDir::toNativeSeparators(folder);
    // Such a name leads to another folder or none; the job would write elsewhere.
    if (isUndecodableName(folder)) {
        refuse(parent, undecodableNameText(folder));
        return false;
    }
    // A relative path would be read from wherever the program was started.
    if (QDir::isRelativePath(folder)) {
        refuse(parent, OutputFolder::tr("%1 is not a whole path. Type the output folder's "
                                        "whole path, or choose it with the browse button.")
                           .arg(shown));
        return false;
    }
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    if (info.exists()) {
        refuse(parent, OutputFolder::tr("%1 is a file, not a folder. Choose a folder for the "
                                        "files, or type its path.")
                           .arg(shown));
        return false;
    }
    const QStringList buttons{OutputFolder::tr("Create"), OutputFolder::tr("Cancel")};
    const int answer = Dialogs::current().question(
        parent, OutputFolder::tr("Output Folder"),
        OutputFolder::tr("The output folder %1 does not exist. Create it?").arg(shown), buttons);
    // Index 0 is the first button, "Create"; any other index leaves the job unstarted.
    if (answer != 0)
        return false;
    return createFolder(parent, folder);
}
