// CTextView: the window of a text file that File Open opened (a saved window text, a log). It shows and
// edits the text, saves it (never over a driver), prints it and copies from it, and touches no port, no
// workbook and no driver: its Connect and Terminal menus are the frame's.
//
// Errors: a file that cannot be read leaves no window (the reason is returned); one that cannot be saved
// is said in a message box.
//
// Threads: the user-interface thread.
#pragma once

#include "instrument/CCommView.h"
#include "instrument/CVantrixDoc.h"
#include "session/IChildView.h"

class CChildFrame;
class CMainFrame;
class CVantrixApp;

class CTextView : public CCommView, public IChildView {
    Q_OBJECT
public:
    CTextView(CVantrixApp& app, CMainFrame& frame, const QString& title, QWidget* parent = nullptr);

    CVantrixDoc& GetDocument() { return m_document; }

    // IChildView
    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(unsigned id, CCmdUI& ui) override;
    void OnActivateView(bool activate) override;
    bool CanCloseFrame() override;
    void OnDestroy() override { }
    QString DocumentTitle() const override { return m_document.GetTitle(); }
    unsigned MenuId() const override;

private:
    void OnFileSave(bool askName);

    CVantrixApp& m_app;
    CMainFrame& m_frame;
    CVantrixDoc m_document;
};

// A window with the text of the file at `path`; null, with the reason in `error`, when it cannot be read.
CChildFrame* OpenTextWindow(CVantrixApp& app, CMainFrame& frame, const QString& path, QString& error);
