// Pictures of the trend plot's view: an image of its size (for PNG files and the clipboard), an SVG file
// of its size, and a printout on the page with the half-inch margins of the window printouts, a caption
// below it.
//
// Errors: SaveViewPicture returns false with a message naming the file and the reason; a file that was
// there before is replaced only by a complete picture. PrintView returns false when the printer cannot
// start.
//
// Threads: the GUI thread only.
#pragma once

#include <QImage>
#include <QString>

class QGraphicsView;
class QPrinter;

QImage ViewImage(QGraphicsView& view);
// Writes PNG or SVG, by the path's suffix (anything but .svg is PNG).
bool SaveViewPicture(QGraphicsView& view, const QString& path, QString& error);
bool PrintView(QGraphicsView& view, const QString& caption, QPrinter& printer);
