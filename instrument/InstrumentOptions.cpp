// The instrument window's Options: the driver's sheet over the window's own records, and the write-back
// of a damaged driver that Options repaired.
#include "editors/CInstrumentSheet.h"
#include "editors/DriverCommands.h"
#include "instrument/CExcel.h"
#include "instrument/CVantrixView.h"
#include "res/Strings.h"
#include "session/Cp1252Text.h"
#include "session/FileDialogFilter.h"
#include "session/IFrameServices.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The page in front when Options was last confirmed, in any instrument window of this run.
int g_nOptionsPage = 0;

} // namespace

void CVantrixView::OnOptions()
{
    // The line settings change on a closed port; what the line took goes out first, and the sheet
    // follows once it has (Options again, or Disconnect, cuts the wait short).
    if (m_comm.IsOpen() || m_closer.IsDraining()) {
        if (!m_closer.Close([this] { EditOptions(); }))
            return;
    }
    EditOptions();
}

void CVantrixView::EditOptions()
{
    // Whatever the sheet ends with, the port opens again.
    if (m_comm.IsOpen())
        m_comm.SetPortOpen(FALSE);
    // A device that went away before is the past once the port is opened again here.
    m_bConnectionLost = false;
    const BOOL showControlChars = m_terminal.m_bShowControlChars;
    const InstrumentRecords records { m_driver, m_commParameter, m_terminal, m_functionKeys, m_script };
    if (!EditInstrumentRecords(this, records, g_nOptionsPage, true)) {
        ConfigurePort();
        return;
    }
    const bool portOpen = ConfigurePort() != FALSE;
    if ((m_terminal.m_bShowControlChars != 0) != (showControlChars != 0))
        RefreshControlCharacters();
    for (int k = 0; k < CFunctionKeysParameter::kKeyCount; ++k)
        m_frame.SetFunctionKeyText(
            IFrameServices::kFirstKeyId + static_cast<unsigned>(k), m_functionKeys.GetKeyName(k));
    m_frame.ShowFunctionKeyBar(m_functionKeys.m_bShowKeys);

    if (m_bDriverDamaged && !m_bDriverRepaired) {
        // The operator has confirmed the records: they replace the damaged file when the window closes.
        m_bDriverRepaired = true;
        if (portOpen)
            m_frame.SetPaneText(IFrameServices::kMessagePane,
                QStringLiteral("The driver is written back when the window closes; its damaged original "
                               "is kept beside it as a .bak file."));
    }

    // A window whose workbook was closed counts as one without: confirming starts a new workbook.
    if ((!m_pExcel || m_bCellsLost) && m_driver.m_bExcel)
        StartExcel();
}

void CVantrixView::SaveRepairedDriver()
{
    const InstrumentRecords records { m_driver, m_commParameter, m_terminal, m_functionKeys, m_script };
    const SavePathChooser chooseOther
        = [this](QWidget*, const std::string& suggestion) -> std::optional<std::string> {
        const QStringList parts
            = Cp1252ToQString(LoadString(strid::kInstrumentDriverFilter)).split(QLatin1Char('\n'));
        const QString path = ChooseFile(QStringLiteral("Save Driver As"),
            QFile::decodeName(QByteArray::fromStdString(suggestion)),
            FileDialogFilters(parts.value(1)).join(QStringLiteral(";;")), true);
        if (path.isEmpty())
            return std::nullopt;
        return QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString();
    };
    const DriverCommandResult result
        = SaveInstrumentDriver(m_frame.FrameWidget(), m_strDriverPath, records, m_strDriverPath, chooseOther);
    m_frame.SetPaneText(IFrameServices::kMessagePane, result.status);
}
