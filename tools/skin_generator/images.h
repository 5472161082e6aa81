#pragma once

#include "drawing.h"

#include <QString>

class QPainter;

// Painters of the skin images. Each draws one image onto a transparent canvas of the
// image's size, with its top-left corner at (0, 0).
namespace images {

using drawing::State;

// Window: backdrop, icon, captions and the buttons of the title and output-folder bars.
void windowBackground(QPainter& painter);
void applicationIcon(QPainter& painter);
void outputFolderCaption(QPainter& painter);
void tab(QPainter& painter, const QString& word, bool active);
void aboutButton(QPainter& painter, State state);
void minimiseButton(QPainter& painter, State state);
void closeButton(QPainter& painter, State state);
void openFolderButton(QPainter& painter, State state);
void browseButton(QPainter& painter, State state);
void actionButton(QPainter& painter, const QString& word, State state);

// Pages: split page backdrop, radio and spin-box parts, merge list buttons and markers.
void splitPageBackground(QPainter& painter);
void radioIndicator(QPainter& painter, bool checked);
void spinBoxArrow(QPainter& painter, bool up, bool pressed);
void addButton(QPainter& painter, State state);
void deleteButton(QPainter& painter, State state);
void arrowButton(QPainter& painter, bool up, State state);
void editButton(QPainter& painter, State state);
void editPagesIcon(QPainter& painter);
void lockMarker(QPainter& painter);
void damagedMarker(QPainter& painter);
void openSourceButton(QPainter& painter, State state);

} // namespace images
