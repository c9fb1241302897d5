// Print and Print Preview of a window: its text onto the shared printer with half-inch margins, through
// the print dialog or the preview, as every window prints (the instrument window its text, the terminal
// window its screen and scroll-back).
//
// Threads: the user-interface thread.
#pragma once

#include <QString>

#include <functional>

class CTextPrinter;
class QFont;
class QPrinter;
class QWidget;

// Feeds the window's text to the pages: `feed` hands it over in pieces and returns false to stop.
using TextFeed = std::function<void(CTextPrinter& pages)>;

// The text in `font` on `printer`, the printer left as it was found (it is shared with Print Setup);
// false when the printer stopped.
bool PrintTextPages(QPrinter& printer, const QFont& font, const TextFeed& feed);

// The print dialog, or the preview, over `printer` (its document named `documentName`), and the text
// printed from it.
void RunPrintCommand(QPrinter& printer, const QString& documentName, bool preview, QWidget* parent,
    const std::function<void(QPrinter&)>& print);
