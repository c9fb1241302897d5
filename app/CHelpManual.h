// CHelpManual: the HTML manual installed beside the program (share/doc/vantrix/html): which page
// belongs to which kind of window, and opening a page in the user's browser. When the manual is missing
// or no browser takes it, a message box says where the file is (or should be).
#pragma once

#include <QString>

class QWidget;

class CHelpManual {
public:
    static constexpr const char* kContentsPage = "index.html";
    static constexpr const char* kInstrumentPage = "instrument-window.html";
    static constexpr const char* kTerminalPage = "terminals.html";

    // The folder of the manual: <share>/doc/vantrix/html.
    static QString Directory();
    static QString PagePath(const QString& page);

    // The page of the window that `widget` belongs to (an instrument or a terminal window), or the
    // contents for anything else, null included.
    static QString PageFor(const QWidget* widget);

    // Opens page in the browser; false, after telling the user in a box over parent, when it could not.
    static bool Open(const QString& page, QWidget* parent);
};
