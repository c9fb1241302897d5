// The window of a text file: opening, saving, printing and editing it.
#include "app/CTextView.h"

#include "app/CChildFrame.h"
#include "app/CMainFrame.h"
#include "app/CVantrixApp.h"
#include "instrument/DocumentSave.h"
#include "res/Strings.h"
#include "session/CommandIds.h"
#include "session/Cp1252Text.h"
#include "session/PrintCommand.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QTextDocument>

// Pairs an editor widget with a document member built on it, so that a text file can be edited,
// saved and printed in a child window. OpenTextWindow creates the view, loads the file through the
// document and only then gives the view a frame. After that, menu commands arrive in OnCommand,
// while OnUpdateCommand answers for the same ids, and closing goes through CanCloseFrame, which
// saves by the same path as File Save.
CTextView::CTextView(CVantrixApp& app, CMainFrame& frame, const QString& title, QWidget* parent)
    : CCommView(app, frame, parent)
    , m_app(app)
    , m_frame(frame)
    , m_document(*this, title)
{
    // No port is ever opened: what is typed edits the text.
    m_terminal.m_bLocalEcho = TRUE;
    EnableView(true);
}

unsigned CTextView::MenuId() const
{
    return CMainFrame::kMenuText;
}

void CTextView::OnFileSave(bool askName)
{
    if (!SaveDocumentText(m_document, Session(), m_app, m_frame.FrameWidget(), askName))
        return;
    // Saving under another name can change the title, so it is built again; a save that returned
    // false has left before this.
    if (auto* frame = parentWidget())
        frame->setWindowTitle(ChildWindowTitle(*this));
}

// False means the id is not handled here, which lets the main frame try it next.
bool CTextView::OnCommand(unsigned id)
{
    switch (id) {
    case cmd::kFileSave:
        OnFileSave(false);
        return true;
    case cmd::kFileSaveAs:
        OnFileSave(true);
        return true;
    case cmd::kFilePrint:
    case cmd::kFilePrintDirect:
    case cmd::kFilePrintPreview:
        // Print and direct print both pass false for the preview flag, so they run alike here.
        RunPrintCommand(m_app.SharedPrinter(), m_document.GetTitle(), id == cmd::kFilePrintPreview,
            m_frame.FrameWidget(), [this](QPrinter& printer) { PrintText(printer); });
        return true;
    case cmd::kEditUndo:
        undo();
        return true;
    case cmd::kEditCut:
        cut();
        return true;
    case cmd::kEditCopy:
        copy();
        return true;
    case cmd::kEditPaste:
        paste();
        return true;
    default:
        return false;
    }
}

bool CTextView::OnUpdateCommand(unsigned id, CCmdUI& ui)
{
    switch (id) {
    case cmd::kFileSave:
    case cmd::kFileSaveAs:
    case cmd::kFilePrint:
    case cmd::kFilePrintDirect:
    case cmd::kFilePrintPreview:
        return true;
    case cmd::kEditUndo:
        // The undo state comes from the editor's own QTextDocument, not from m_document.
        ui.enabled = document()->isUndoAvailable();
        return true;
    case cmd::kEditCut:
    case cmd::kEditCopy:
        ui.enabled = textCursor().hasSelection();
        return true;
    case cmd::kEditPaste:
        ui.enabled = canPaste();
        return true;
    default:
        return false;
    }
}

void CTextView::OnActivateView(bool activate)
{
    // The function keys are a port's; this window has none.
    if (activate)
        m_frame.ShowFunctionKeyBar(FALSE);
}

bool CTextView::CanCloseFrame()
{
    if (!m_document.IsModified())
        return true;
    const auto answer = QMessageBox::question(m_frame.FrameWidget(), StringTableText(strid::kAppTitle),
        QStringLiteral("Save changes to %1?").arg(m_document.GetTitle()),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Yes) {
        OnFileSave(false);
        // OnFileSave returns nothing, so the modified flag tells the outcome: if it is still set
        // after the save, the window stays open.
        return !m_document.IsModified();
    }
    return true;
}

CChildFrame* OpenTextWindow(CVantrixApp& app, CMainFrame& frame, const QString& path, QString& error)
{
    auto* view = new CTextView(app, frame, QFileInfo(path).fileName());
    if (!view->GetDocument().OnOpenDocument(path, error)) {
        // No frame or parent owns the view yet, so it must be deleted here.
        delete view;
        return nullptr;
    }
    // The same object is passed twice, as the widget and as its IChildView.
    auto* child = new CChildFrame(view, view);
    frame.AddChild(child);
    view->setFocus();
    return child;
}
