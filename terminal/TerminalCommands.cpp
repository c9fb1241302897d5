// The terminal window's own commands (the session carries out those of every window on a port): routing
// and enabling, Options, Close Terminal, Copy, Paste and Select All, and the screen as a printed text.
#include "editors/CTerminalSheet.h"
#include "session/CSharedAppState.h"
#include "session/CTextPrinter.h"
#include "session/CommandIds.h"
#include "session/IFrameServices.h"
#include "session/PrintCommand.h"
#include "terminal/CPdqcomm.h"
#include "terminal/CTermView.h"

#include <QApplication>
#include <QClipboard>
#include <QMdiSubWindow>

void CTermView::EditOptions()
{
    int page = g_nTerminalOptionsPage;
    const bool confirmed
        = EditTerminalRecords(m_frame.FrameWidget(), { m_commParameter, m_terminal, m_functionKeys }, page);
    if (confirmed)
        g_nTerminalOptionsPage = page;
    // Opened again in either case: with the old settings after Cancel, the new ones after OK. The
    // control keeps its rows, columns, emulation, cursor, scroll bar and echo until the next window.
    m_session.Connect();
    if (confirmed)
        m_session.ShowKeys();
    FocusControl();
}

void CTermView::OnCloseTerminal()
{
    m_frame.ShowFunctionKeyBar(FALSE);
    // The frame's close lets what the line took go out before the port closes.
    if (QMdiSubWindow* frame = Frame())
        frame->close();
    else if (m_pControl)
        m_comm.SetPortOpen(FALSE);
}

// ---- Printing --------------------------------------------------------------------------------------

QString CTermView::ScreenText() const
{
    QString text;
    if (!m_pControl)
        return text;
    const CTerminalScreen& screen = m_pControl->Screen();
    for (int line = -screen.ScrollBackCount(); line < screen.Rows(); ++line) {
        const std::string row = screen.LineText(line);
        text += QString::fromUtf8(row.data(), static_cast<qsizetype>(row.size()));
        text += QLatin1Char('\n');
    }
    return text;
}

bool CTermView::PrintScreen(QPrinter& printer)
{
    return PrintTextPages(printer, m_pControl ? m_pControl->GetFont() : font(),
        [this](CTextPrinter& pages) { pages.Add(ScreenText()); });
}

bool CTermView::OnCommand(unsigned id)
{
    if (m_session.OnCommand(id))
        return true;
    switch (id) {
    case cmd::kTerminalEmulation: // "&Close Terminal" in the terminal window's menu
        OnCloseTerminal();
        return true;
    case cmd::kEditCopy:
        if (m_pControl)
            m_pControl->Copy();
        return true;
    case cmd::kEditPaste:
        if (m_pControl)
            m_pControl->Paste();
        return true;
    case cmd::kEditSelectAll:
        if (m_pControl)
            m_pControl->SelectAll();
        return true;
    case cmd::kEditCut:
    case cmd::kEditUndo:
        return true;
    default:
        return false;
    }
}

bool CTermView::OnUpdateCommand(unsigned id, CCmdUI& ui)
{
    switch (id) {
    case cmd::kTerminalEmulation:
        return true;
    case cmd::kEditCopy:
        ui.enabled = m_pControl && !m_pControl->SelectedText().isEmpty();
        return true;
    case cmd::kEditPaste:
        ui.enabled = !QApplication::clipboard()->text().isEmpty();
        return true;
    case cmd::kEditSelectAll:
        return true;
    case cmd::kEditCut:
    case cmd::kEditUndo:
        // The screen is not edited.
        ui.enabled = false;
        return true;
    default:
        return m_session.OnUpdateCommand(id, ui);
    }
}
