// The port session's commands: their routing, function keys, Send File and Stop, printing, the status bar
// of a transmission, the serial number dialog, the file dialogs and the driver's write-back.
#include "records/CFunctionKeysParameter.h"
#include "records/CInvalidArgException.h"
#include "records/DriverDirectory.h"
#include "res/Strings.h"
#include "script/CParse.h"
#include "session/CPortSession.h"
#include "session/CSerialNumberDlg.h"
#include "session/CSharedAppState.h"
#include "session/CommandIds.h"
#include "session/Cp1252Text.h"
#include "session/FileDialogFilter.h"
#include "session/IChildView.h"
#include "session/IFrameServices.h"
#include "session/PortSessionClient.h"
#include "session/PrintCommand.h"
#include "session/SystemText.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QThread>

bool CPortSession::OnCommand(unsigned id)
{
    if (id >= cmd::kFunctionKeyFirst && id <= cmd::kFunctionKeyLast) {
        OnFunctionKey(static_cast<int>(id - cmd::kFunctionKeyFirst));
        if (m_pClient)
            m_pClient->FocusWindow();
        return true;
    }
    switch (id) {
    case cmd::kOptions:
        if (m_pClient)
            WithClosedPort([this] { m_pClient->EditOptions(); });
        return true;
    case cmd::kSendFile:
        OnSendFile();
        return true;
    case cmd::kStopTransmission:
        OnStopTransmission();
        return true;
    case cmd::kFilePrint:
    case cmd::kFilePrintDirect:
    case cmd::kFilePrintPreview:
        if (m_pClient)
            RunPrintCommand(m_app.SharedPrinter(), m_pClient->DocumentName(), id == cmd::kFilePrintPreview,
                m_frame.FrameWidget(), [this](QPrinter& printer) { m_pClient->PrintTo(printer); });
        return true;
    default:
        return false;
    }
}

bool CPortSession::OnUpdateCommand(unsigned id, CCmdUI& ui)
{
    if (id >= cmd::kFunctionKeyFirst && id <= cmd::kFunctionKeyLast)
        return true;
    switch (id) {
    case cmd::kStopTransmission:
        // Also while a close waits for the output: Stop cuts the wait short.
        ui.enabled = CanStop();
        return true;
    case cmd::kOptions:
    case cmd::kSendFile:
    case cmd::kFilePrint:
    case cmd::kFilePrintDirect:
    case cmd::kFilePrintPreview:
        return true;
    default:
        return false;
    }
}

void CPortSession::ShowKeys()
{
    if (!m_pKeys)
        return;
    for (int k = 0; k < CFunctionKeysParameter::kKeyCount; ++k)
        m_frame.SetFunctionKeyText(
            IFrameServices::kFirstKeyId + static_cast<unsigned>(k), m_pKeys->GetKeyName(k));
    m_frame.ShowFunctionKeyBar(m_pKeys->m_bShowKeys);
}

void CPortSession::OnFunctionKey(int key)
{
    CString caption;
    m_frame.GetFunctionKeyText(IFrameServices::kFirstKeyId + static_cast<unsigned>(key), caption);
    if (caption.empty() || !m_pKeys) {
        QApplication::beep();
        return;
    }
    try {
        m_comm.SendCommand(m_pKeys->GetKeyCommand(key));
    } catch (const CInvalidArgException& e) {
        // What the core says of a command string quotes it: a driver text.
        QMessageBox::warning(
            m_frame.FrameWidget(), StringTableText(strid::kAppTitle), Cp1252ToQString(e.what()));
    }
}

void CPortSession::OnSendFile()
{
    CString extension, filter;
    CParse parse("\n");
    parse.LoadTokens(strid::kAllFilesFilter, extension, filter);
    const QString path = ChooseFile(QStringLiteral("Send File"), SystemToQString(DriverDirectory()),
        FileDialogFilters(Cp1252ToQString(filter)).join(QStringLiteral(";;")), false);
    if (path.isEmpty())
        return;
    m_frame.SetPaneText(IFrameServices::kMessagePane, QStringLiteral("Sending file %1").arg(path));
    QThread::msleep(1);
    QCoreApplication::processEvents();
    m_bTransmitting = TRUE;
    if (!m_comm.StartFileSend(QStringToSystem(path))) {
        // No end-of-transmission message will come for this file; Stop stays enabled only for a
        // transmission that does run (a "^$F" of a function key).
        m_bTransmitting = m_comm.IsSendingFile() ? TRUE : FALSE;
        m_frame.SetPaneText(IFrameServices::kMessagePane,
            m_comm.IsSendingFile() ? QStringLiteral("%1 was not sent: another file is being sent.").arg(path)
                                   : QStringLiteral("%1 was not sent.").arg(path));
        return;
    }
    m_frame.SetPaneText(IFrameServices::kMessagePane, StringTableText(strid::kIdleMessage));
}

void CPortSession::OnStopTransmission()
{
    m_comm.StopTransmission();
}

QString CPortSession::ChooseFile(const QString& title, const QString& dir, const QString& filter, bool save)
{
    if (m_chooseFile)
        return m_chooseFile(title, dir, filter);
    if (save)
        return QFileDialog::getSaveFileName(m_frame.FrameWidget(), title, dir, filter);
    return QFileDialog::getOpenFileName(m_frame.FrameWidget(), title, dir, filter);
}

SavePathChooser CPortSession::DriverPathChooser(unsigned filterId, const QString& title)
{
    // "ext\nDescription (*.ext)|*.ext||": the filter is the second part.
    const QString filter = StringTableText(filterId).section(QLatin1Char('\n'), 1);
    return [this, filter, title](QWidget*, const std::string& suggestion) -> std::optional<std::string> {
        const QString path = ChooseFile(
            title, SystemToQString(suggestion), FileDialogFilters(filter).join(QStringLiteral(";;")), true);
        if (path.isEmpty())
            return std::nullopt;
        return QStringToSystem(QFileInfo(path).absoluteFilePath());
    };
}

void CPortSession::WriteBackDriver(unsigned filterId, const QString& title)
{
    const QString status = m_driver.WriteBack(m_frame.FrameWidget(), DriverPathChooser(filterId, title));
    if (!status.isEmpty())
        m_frame.SetPaneText(IFrameServices::kMessagePane, status);
}

// ---- Transmission status ---------------------------------------------------------------------------

void CPortSession::ShowMessage(const CString& text)
{
    m_frame.SetPaneText(IFrameServices::kMessagePane, SystemToQString(text));
}

void CPortSession::ShowProgress()
{
    m_frame.ShowProgress(0);
}

void CPortSession::SetProgress(int percent)
{
    m_frame.ShowProgress(percent);
}

void CPortSession::ShowElapsed(const CString& elapsed)
{
    m_frame.SetPaneText(IFrameServices::kTimePane, SystemToQString(elapsed));
}

void CPortSession::HideProgress()
{
    m_frame.HideProgress();
}

void CPortSession::ReportUnwritten(std::uint64_t unwritten, std::uint64_t total, std::uint64_t dropped)
{
    m_frame.SetPaneText(IFrameServices::kMessagePane,
        QStringLiteral("%1 of %2 bytes could not be sent (%3 since the port was opened).")
            .arg(unwritten)
            .arg(total)
            .arg(dropped));
}

std::optional<std::uint32_t> CPortSession::AskSerialNumber()
{
    if (m_askSerialNumber)
        return m_askSerialNumber();
    CSerialNumberDlg dialog(m_frame.FrameWidget());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    std::uint32_t number = 0;
    dialog.GetSerialNumber(number);
    return number;
}
