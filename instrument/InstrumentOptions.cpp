// The instrument window's Options: the driver's sheet over the window's own records on a closed port that
// opens again, and a damaged driver that Options repaired.
#include "editors/CInstrumentSheet.h"
#include "instrument/CExcel.h"
#include "instrument/CVantrixView.h"

namespace {

// The page in front when Options was last confirmed, in any instrument window of this run.
int g_nOptionsPage = 0;

} // namespace

// The port is open after Options in every case, also in a window that was disconnected: the window then
// is connected in every respect (read-only, the menu offers Disconnect). One whose port did not open is
// disconnected.
void CVantrixView::ShowOptionsConnection()
{
    const bool open = m_comm.IsOpen();
    if (IsViewEnabled() == open)
        ShowPortOpen(open);
}

// On the closed port (CPortSession's Options); whatever the sheet ends with, the port opens again.
void CVantrixView::EditOptions()
{
    const BOOL showControlChars = m_terminal.m_bShowControlChars;
    const InstrumentRecords records { m_driver, m_commParameter, m_terminal, m_functionKeys, m_script };
    if (!EditInstrumentRecords(this, records, g_nOptionsPage, true)) {
        Session().Connect();
        ShowOptionsConnection();
        return;
    }
    const bool portOpen = Session().Connect() != FALSE;
    ShowOptionsConnection();
    if ((m_terminal.m_bShowControlChars != 0) != (showControlChars != 0))
        RefreshControlCharacters();
    Session().ShowKeys();

    // The operator has confirmed the records: they replace a damaged file when the window closes.
    if (Session().Driver().Confirm() && portOpen)
        m_pPanel->AddMessage(CMessageBar::Kind::Information,
            QStringLiteral("The driver is written back when the window closes; its damaged original "
                           "is kept beside it as a .bak file."));

    // A window whose workbook was closed counts as one without: confirming starts a new workbook.
    if ((!m_pExcel || m_bCellsLost) && m_driver.m_bExcel)
        StartExcel();
}
