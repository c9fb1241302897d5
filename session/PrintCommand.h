// Print and Print Preview of a window: its text onto the shared printer with half-inch margins, through
// the print dialog or the preview, as every window prints (the instrument window its text, the terminal
// window its screen and scroll-back).
//
// Threads: the user-interface thread.
#pragma once

#include "session/CTextPrinter.h"

#include <QString>

#include <functional>

class QFont;
class QPrinter;
class QWidget;

// Feeds the window's text to the pages: `feed` hands it over in pieces and returns false to stop.
using TextFeed = std::function<void(CTextPrinter& pages)>;

// The text in `font` on `printer` inside half-inch margins, with the tab stops of a text view whose
// tabStopDistance is given; the printer left as it was found apart from the margins (it is shared with
// Print Setup). False when the printer stopped.
bool PrintTextPages(QPrinter& printer, const QFont& font, const TextFeed& feed,
    qreal tabStopDistance = CTextPrinter::kDefaultTabStop);

// The print dialog, or the preview, over `printer` (its document named `documentName`), and the text
// printed from it.
void RunPrintCommand(QPrinter& printer, const QString& documentName, bool preview, QWidget* parent,
    const std::function<void(QPrinter&)>& print);
