// The instrument window's own commands (the session carries out those of every window on a port):
// routing and enabling, Connect/Disconnect, Options, V24 Printer, the receive log, publishing, the
// unmatched strings, saving and editing the text.
#include "instrument/CVantrixView.h"

#include "instrument/DocumentSave.h"
#include "res/Strings.h"
#include "session/CSharedAppState.h"
#include "session/CommandIds.h"
#include "session/Cp1252Text.h"
#include "session/IFrameServices.h"

#include <QMessageBox>
#include <QTextDocument>

void CVantrixView::OnFileSave(bool askName)
{
    if (!SaveDocumentText(m_document, Session(), m_app, m_frame.FrameWidget(), askName))
        return;
    UpdateWindowTitles();
}

bool CVantrixView::OnCommand(unsigned id)
{
    if (Session().OnCommand(id))
        return true;
    switch (id) {
    case cmd::kConnectInstrument:
        OnConnectDisconnect();
        return true;
    case cmd::kV24Printer:
        m_v24Printer.OnV24Printer();
        return true;
    case cmd::kReceiveLog:
        OnReceiveLogSettings();
        return true;
    case cmd::kPublish:
        OnPublishSettings();
        return true;
    case cmd::kShowUnmatched:
        ShowUnmatchedStrings(!m_bShowUnmatched);
        return true;
    case cmd::kFileSave:
        OnFileSave(false);
        return true;
    case cmd::kFileSaveAs:
        OnFileSave(true);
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
    case cmd::kEditSelectAll:
        // Copy takes the lines moved out to the spool with a whole selection.
        selectAll();
        return true;
    default:
        return false;
    }
}

bool CVantrixView::OnUpdateCommand(unsigned id, CCmdUI& ui)
{
    const bool hasSelection = textCursor().hasSelection();
    switch (id) {
    case cmd::kConnectInstrument:
    case cmd::kSendFile:
        // A window that Connect Instrument did not make can be disconnected once Options opened its port.
        ui.enabled = m_bConnectRequested || Session().IsConnected();
        return true;
    case cmd::kReceiveLog:
    case cmd::kPublish:
        ui.enabled = !Session().Driver().IsEmpty();
        return true;
    case cmd::kShowUnmatched:
        ui.checked = m_bShowUnmatched;
        return true;
    case cmd::kV24Printer:
        // A mode that is on can always be switched off.
        ui.enabled = m_v24Printer.IsAvailable() || m_v24Printer.IsOn();
        ui.checked = m_v24Printer.IsOn();
        return true;
    case cmd::kFileSave:
    case cmd::kFileSaveAs:
        return true;
    case cmd::kEditUndo:
        ui.enabled = IsViewEnabled() && document()->isUndoAvailable();
        return true;
    case cmd::kEditCut:
        ui.enabled = IsViewEnabled() && hasSelection;
        return true;
    case cmd::kEditCopy:
        ui.enabled = hasSelection;
        return true;
    case cmd::kEditPaste:
        ui.enabled = IsViewEnabled() && canPaste();
        return true;
    case cmd::kEditSelectAll:
        ui.enabled = !document()->isEmpty();
        return true;
    default:
        return Session().OnUpdateCommand(id, ui);
    }
}
