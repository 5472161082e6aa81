#pragma once

#include <QString>

class QWidget;

// What the end message of a job opens, handed to the desktop through the dialog seam: a
// written file to the desktop's default program for it, a folder to the file manager.
// When nothing opens it the user is told why, over parent.

void openOutputFile(QWidget* parent, const QString& path);
void openOutputFolder(QWidget* parent, const QString& folder);
