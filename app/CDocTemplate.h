// A document template: the resource id whose document string names the kind of window (its file-new
// name), and the function that creates such a window in the main frame.
#pragma once

#include "records/Types.h"

#include <QString>

#include <functional>

class CChildFrame;
class CMainFrame;

class CDocTemplate {
public:
    // Creates a window in the frame; with a path, the window opens that document file. Null when the
    // window could not be created.
    using Factory = std::function<CChildFrame*(CMainFrame& frame, const QString& path)>;

    // Resource ids of the two templates.
    static constexpr unsigned kInstrument = 129;
    static constexpr unsigned kTerminal = 130;

    CDocTemplate(unsigned resourceId, Factory factory);

    unsigned ResourceId() const { return m_nResourceId; }
    // Field `index` of the document string (0 window title, 1 document name, 2 file-new name, ...).
    QString DocString(int index) const;
    QString FileNewName() const { return DocString(2); }
    // FALSE while this kind of window is not built yet.
    bool CanCreate() const { return static_cast<bool>(m_factory); }

    CChildFrame* OpenDocumentFile(CMainFrame& frame, const QString& path) const;
    // "Vantri1", "Vantri2", ... for untitled documents of this template.
    QString NextUntitledTitle();

private:
    unsigned m_nResourceId;
    Factory m_factory;
    int m_nUntitledCount = 0;
};

// Field `index` of a document string: fields are separated by line feeds; a missing field is empty.
QString DocStringField(const CString& docString, int index);
