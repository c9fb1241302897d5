// Save and Save As of a window's text (an instrument window's, or the window of a text file): to the
// document's own file, or to the one chosen in the save dialog (Save As, or a text that has no file yet),
// and never over a driver (a .tbb, a .drv, or a file whose records read as a driver), for which the window
// says why and asks for another name.
//
// Errors: a file that cannot be written is said in a message box; the text keeps its modified mark and
// the file on disk is left as the write left it.
//
// Threads: the user-interface thread.
#pragma once

class CPortSession;
class CSharedAppState;
class CVantrixDoc;
class QString;
class QWidget;

// True when the text was saved; the document then has the file's name and path, and the file heads the
// recent files.
bool SaveDocumentText(
    CVantrixDoc& document, CPortSession& session, CSharedAppState& app, QWidget* parent, bool askName);

// Why a window's text must not be saved at `path` (it is a driver), or empty.
QString DriverInTheWay(const QString& path);
