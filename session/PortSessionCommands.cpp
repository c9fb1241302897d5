// The port session's commands: their routing, function keys, Send File and Stop, printing, the status bar
// of a transmission, the serial number dialog, the file dialogs and the driver's write-back.
#include "comm/FileSendResult.h"
#include "records/CFunctionKeysParameter.h"
#include "records/CInvalidArgException.h"
#include "records/DriverDirectory.h"
#include "res/Strings.h"
#include "script/CParse.h"
#include "session/CConnectionPanel.h"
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
    for (int k = 0; k < CFunctionKeysParameter::kKeyCount; ++k) {
        const unsigned id = IFrameServices::kFirstKeyId + static_cast<unsigned>(k);
        m_frame.SetFunctionKeyText(id, m_pKeys->GetKeyName(k));
        // The command holds its control characters as such; the tooltip names them.
        m_frame.SetFunctionKeyTip(id, Cp1252ToQString(CParse::Encode(m_pKeys->GetKeyCommand(k))));
    }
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
    SetMessagePane(QStringLiteral("Sending file %1").arg(path));
    QThread::msleep(1);
    QCoreApplication::processEvents();
    m_bTransmitting = TRUE;
    if (!m_comm.StartFileSend(QStringToSystem(path))) {
        // No end-of-transmission message will come for this file; Stop stays enabled only for a
        // transmission that does run (a "^$F" of a function key).
        const bool busy = m_comm.IsSendingFile();
        m_bTransmitting = busy ? TRUE : FALSE;
        // Pane 0 goes back to the file that does go out, or to the idle prompt.
        if (busy)
            ShowTransfer();
        else
            SetMessagePane(StringTableText(strid::kIdleMessage));
        ShowNote(CMessageBar::Kind::Warning,
            busy ? QStringLiteral("%1 was not sent: another file is being sent.").arg(path)
                 : QStringLiteral("%1 was not sent.").arg(path));
        return;
    }
    // The progress takes pane 0 over with its first figures.
    if (!m_progress.IsActive())
        SetMessagePane(StringTableText(strid::kIdleMessage));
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
    // When nobody can be asked (an exit at logout), a driver that cannot be written where it belongs goes
    // to the recovery folder, which the next start names; so does one whose question such an exit took
    // away.
    const WriteFailureHandler ask
        = AskForAnotherName(m_frame.FrameWidget(), DriverPathChooser(filterId, title));
    std::string kept;
    QString reason;
    const auto onFailure
        = [&](const std::string& path, const DriverFileResult& failure) -> std::optional<std::string> {
        if (!m_app.m_bUnattendedExit) {
            std::optional<std::string> other = ask(path, failure);
            if (other || !m_app.m_bUnattendedExit)
                return other;
        }
        if (!kept.empty())
            return std::nullopt;
        reason = QStringLiteral("%1 could not be written back: %2.")
                     .arg(SystemToQString(path), SystemToQString(failure.reason));
        kept = QStringToSystem(m_app.RecoveryFilePath(m_driver.FileName()));
        if (kept.empty())
            return std::nullopt;
        return kept;
    };
    DriverWriteResult result = m_driver.WriteBack(onFailure);
    if (result.written && !kept.empty() && result.path == kept) {
        m_app.KeepRecoveredFile(SystemToQString(kept));
        result.status = QStringLiteral("%1 It is kept as %2.").arg(reason, SystemToQString(kept));
    }
    // After the window: the status of its close is the last word and outlives it.
    if (!result.status.isEmpty())
        m_frame.SetPaneText(IFrameServices::kMessagePane, result.status);
}

void CPortSession::SetMessagePane(const QString& text)
{
    m_strPaneText = text == StringTableText(strid::kIdleMessage) ? QString() : text;
    m_frame.SetPaneText(IFrameServices::kMessagePane, text);
}

void CPortSession::ShowNote(CMessageBar::Kind kind, const QString& text)
{
    // The message bar shows a message whole, and it goes with the window; pane 0 cuts what is long.
    if (m_pPanel)
        m_pPanel->AddMessage(kind, text);
    else
        SetMessagePane(text);
}

// ---- Transmission status ---------------------------------------------------------------------------

void CPortSession::ShowTransfer()
{
    if (!m_progress.IsActive())
        return;
    const auto now = CSendProgress::Clock::now();
    const QFileInfo file(SystemToQString(m_comm.SendingFileName()));
    if (m_progress.NeedsLength() && file.isFile())
        m_progress.SetLength(file.size());
    const QString name = file.fileName();
    SetMessagePane(m_progress.StatusText(name, now));
    m_frame.ShowProgress(m_progress.Percent());
    m_strTimeText = m_progress.ElapsedText(now);
    m_frame.SetPaneText(IFrameServices::kTimePane, m_strTimeText);
}

void CPortSession::ReportTransferEnd()
{
    const FileSendResult* result = m_comm.LastFileResult();
    if (!result)
        return;
    const QString text = CSendProgress::EndText(*result, SystemToQString(result->path));
    if (text.isEmpty())
        return;
    const bool failed = result->end != FileSendResult::End::Stopped;
    m_strFileFailure = failed ? text : QString();
    ShowNote(failed ? CMessageBar::Kind::Error : CMessageBar::Kind::Information, text);
}

void CPortSession::ShowMessage(const CString& text)
{
    // While a file goes out its figures stand in place of the engine's "Sending file".
    if (m_progress.IsActive()) {
        ShowTransfer();
        return;
    }
    SetMessagePane(SystemToQString(text));
}

void CPortSession::ShowProgress()
{
    // Every file starts here, Send File's and a function key's "^$F" alike.
    m_progress.Start(
        CSendProgress::Clock::now(), static_cast<std::uint32_t>(std::max(0, m_parameter.m_nBaudRate)));
    m_strFileFailure.clear();
    m_progressTimer.start();
    m_frame.ShowProgress(0);
    m_strTimeText = m_progress.ElapsedText(CSendProgress::Clock::now());
    m_frame.SetPaneText(IFrameServices::kTimePane, m_strTimeText);
}

void CPortSession::SetProgress(int percent)
{
    m_frame.ShowProgress(m_progress.IsActive() ? m_progress.Percent() : percent);
}

void CPortSession::ShowElapsed(const CString& elapsed)
{
    m_strTimeText = m_progress.IsActive() ? m_progress.ElapsedText(CSendProgress::Clock::now())
                                          : SystemToQString(elapsed);
    m_frame.SetPaneText(IFrameServices::kTimePane, m_strTimeText);
}

void CPortSession::HideProgress()
{
    m_progressTimer.stop();
    m_progress.Stop();
    m_frame.HideProgress();
}

void CPortSession::ReportUnwritten(std::uint64_t unwritten, std::uint64_t total, std::uint64_t dropped)
{
    ShowNote(CMessageBar::Kind::Warning,
        QStringLiteral("%1 of %2 bytes could not be sent (%3 since the port was opened).")
            .arg(unwritten)
            .arg(total)
            .arg(dropped));
}

void CPortSession::ReportFileNotSent(const CString& reason)
{
    if (m_pPanel)
        SetMessagePane(StringTableText(strid::kIdleMessage));
    ShowNote(CMessageBar::Kind::Error, SystemToQString(reason));
}

void CPortSession::ReportFileCutShort(const CString&, std::uint64_t, std::uint64_t, std::uint64_t)
{
    // Said with the bytes that did go out once the transmission has ended (ReportTransferEnd).
}

std::optional<std::uint32_t> CPortSession::AskSerialNumber()
{
    // A command file's "^$S" while the ports drain at an exit nobody can answer: not sent.
    if (m_app.m_bUnattendedExit)
        return std::nullopt;
    if (m_askSerialNumber)
        return m_askSerialNumber();
    CSerialNumberDlg dialog(m_frame.FrameWidget());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    std::uint32_t number = 0;
    dialog.GetSerialNumber(number);
    return number;
}
