// The serial-printer mode: the printer port's engine and its notifications, the collected bytes, the
// printouts they make and what becomes of those that did not print.
#include "instrument/CV24PrinterMode.h"

#include "printer/CCommPrinter.h"
#include "records/DriverDirectory.h"
#include "records/DriverFiles.h"
#include "res/Strings.h"
#include "session/CPortSession.h"
#include "session/CSharedAppState.h"
#include "session/Cp1252Text.h"
#include "session/IFrameServices.h"
#include "session/SystemText.h"

#include <QDateTime>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>

#include <algorithm>

namespace {

QString ModeMessage(const QString& text)
{
    return QStringLiteral("V24 Printer: ") + text;
}

// A reason of the print service as a sentence of its own.
QString Sentence(const CString& reason)
{
    QString text = SystemToQString(reason).trimmed();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

std::uint64_t TotalBytes(const std::vector<std::unique_ptr<CSpooledPrintout>>& printouts)
{
    std::uint64_t bytes = 0;
    for (const auto& printout : printouts)
        bytes += printout->Size();
    return bytes;
}

QString Printouts(std::size_t count, std::uint64_t bytes)
{
    return (count == 1 ? QStringLiteral("1 printout") : QStringLiteral("%1 printouts").arg(count))
        + QStringLiteral(" (%1 bytes)").arg(bytes);
}

} // namespace

CV24PrinterMode::CV24PrinterMode(CSharedAppState& app, IFrameServices& frame, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_frame(frame)
    , m_strMatch(CCommPrinter::kDefaultMatch)
{
    m_pauseTimer.setSingleShot(true);
    connect(&m_pauseTimer, &QTimer::timeout, this, &CV24PrinterMode::OnPause);
}

CV24PrinterMode::~CV24PrinterMode()
{
    SwitchOff(false);
}

CComm* CV24PrinterMode::PrinterComm() const
{
    return m_pPrinterSession ? &m_pPrinterSession->Comm() : nullptr;
}

void CV24PrinterMode::LearnAvailability()
{
    m_bPrinterAvailable = CCommPrinter::DefaultPrinterQualifies(m_strMatch) ? TRUE : FALSE;
}

void CV24PrinterMode::OnV24Printer()
{
    if (m_bV24Printer)
        SwitchOff(true);
    else
        SwitchOn();
}

// ---- Switching on and off --------------------------------------------------------------------------

void CV24PrinterMode::SwitchOn()
{
    m_bV24Printer = TRUE;
    QStringList problems;
    LoadPrinterDriver(problems);
    OpenPrinterPort(problems);

    m_nPauseMs = m_app.GetProfileInt("Settings", kPauseKey, kDefaultPauseMs);
    if (m_nPauseMs < 0)
        m_nPauseMs = kDefaultPauseMs;
    m_pPrinter = std::make_unique<CCommPrinter>(m_strMatch);
    if (!m_pPrinter->IsAvailable())
        problems << SystemToQString(m_pPrinter->Reason());

    if (problems.isEmpty()) {
        m_frame.SetPaneText(IFrameServices::kMessagePane,
            ModeMessage(QStringLiteral("what %1 receives goes to the printer \"%2\".")
                            .arg(SystemToQString(PrinterComm()->GetDevicePath()),
                                SystemToQString(m_pPrinter->PrinterName()))));
    } else {
        problems << QStringLiteral("The printer data is kept.");
        m_frame.SetPaneText(IFrameServices::kMessagePane, ModeMessage(problems.join(QLatin1Char(' '))));
    }

    // Asked once the printer port is open, so that nothing the instrument prints meanwhile is lost.
    std::vector<std::unique_ptr<CSpooledPrintout>> left
        = CPrintoutSpool(m_pPrinter->SpoolFolder()).ClaimLeftovers();
    if (!left.empty())
        OfferKept(*m_pPrinter, std::move(left), true);
}

void CV24PrinterMode::LoadPrinterDriver(QStringList& problems)
{
    // A missing driver leaves the records as they are.
    const DriverFileResult result = ReadPrinterDriver(DriverPath(kDriverFileName), m_printerDriver,
        m_printerCommParameter, m_printerTerminal, m_printerScript);
    if (result.status == DriverFileStatus::Damaged)
        problems << SystemToQString(result.message);
}

void CV24PrinterMode::OpenPrinterPort(QStringList& problems)
{
    m_pPrinterSession
        = std::make_unique<CPortSession>(m_app, m_frame, m_printerCommParameter, m_printerTerminal);
    m_pPrinterSession->SetClient(this);
    if (!m_pPrinterSession->Create()) {
        problems << QStringLiteral("The printer port cannot be watched.");
        return;
    }
    if (!m_pPrinterSession->Connect())
        problems << SystemToQString(PrinterComm()->LastErrorText());
}

void CV24PrinterMode::SwitchOff(bool askToSave)
{
    if (!m_bV24Printer)
        return;
    m_bV24Printer = FALSE;
    m_pauseTimer.stop();
    if (m_pPrinterSession) {
        // What the watch thread took from the line is still handed on; closing the port purges.
        ReadPrinterPort(PrinterComm()->GetInputCountFull());
        m_pPrinterSession->Shutdown();
        m_pPrinterSession.reset();
    }
    if (!m_pPrinter)
        return;
    const std::unique_ptr<CCommPrinter> printer = std::move(m_pPrinter);
    if (const std::optional<PrintoutResult> result = printer->EndPrintout())
        Report(*result, *printer);
    std::vector<std::unique_ptr<CSpooledPrintout>> unsent = printer->TakeUnsent();
    if (askToSave && !unsent.empty())
        OfferKept(*printer, std::move(unsent), false);
}

void CV24PrinterMode::Report(const PrintoutResult& result, const CCommPrinter& printer)
{
    const QString name = SystemToQString(printer.PrinterName());
    QString text;
    if (result.bSent && result.bHeld)
        text = QStringLiteral(
            "%1 bytes sent to the printer \"%2\" (job %3), which is stopped: the job waits in "
            "its queue until the printer is started again.")
                   .arg(result.nBytes)
                   .arg(name)
                   .arg(result.nJobId);
    else if (result.bSent)
        text = QStringLiteral("%1 bytes sent to the printer \"%2\" (job %3).")
                   .arg(result.nBytes)
                   .arg(name)
                   .arg(result.nJobId);
    else
        text = QStringLiteral(
            "a printout of %1 bytes did not reach a printer. %2 It is kept %3 and offered again "
            "when the mode is switched off.")
                   .arg(result.nBytes)
                   .arg(Sentence(result.strReason))
                   .arg(result.strKeptIn.empty() ? QStringLiteral("in memory only")
                                                 : QStringLiteral("in ") + SystemToQString(result.strKeptIn));
    m_frame.SetPaneText(IFrameServices::kMessagePane, ModeMessage(text));
}

// ---- Printouts that did not print ------------------------------------------------------------------

void CV24PrinterMode::OfferKept(
    CCommPrinter& printer, std::vector<std::unique_ptr<CSpooledPrintout>> printouts, bool earlier)
{
    const QString what = Printouts(printouts.size(), TotalBytes(printouts));
    QString text;
    if (earlier) {
        const QDateTime oldest = QDateTime::fromSecsSinceEpoch(printouts.front()->Time());
        text = QStringLiteral("%1 of serial printer data from an earlier session did not reach a printer "
                              "(the first from %2).")
                   .arg(what, QLocale().toString(oldest, QLocale::ShortFormat));
    } else {
        text = QStringLiteral("%1 of serial printer data did not reach a printer.\n%2")
                   .arg(what, Sentence(printer.Reason()));
    }
    const bool canPrint = printer.IsAvailable();
    if (earlier && !canPrint)
        text += QLatin1Char('\n') + Sentence(printer.Reason());
    text += canPrint ? QStringLiteral("\n\nPrint them on \"%1\", save them to a file, keep them for later or "
                                      "discard them?")
                           .arg(SystemToQString(printer.PrinterName()))
                     : QStringLiteral("\n\nSave them to a file, keep them for later or discard them?");

    QMessageBox box(QMessageBox::Question, StringTableText(strid::kAppTitle), text, QMessageBox::NoButton,
        m_frame.FrameWidget());
    box.setObjectName(QStringLiteral("V24KeptPrintouts"));
    QPushButton* print
        = canPrint ? box.addButton(QStringLiteral("&Print"), QMessageBox::AcceptRole) : nullptr;
    QPushButton* save = box.addButton(QStringLiteral("&Save..."), QMessageBox::ActionRole);
    QPushButton* keep = box.addButton(QStringLiteral("&Keep for Later"), QMessageBox::RejectRole);
    QPushButton* discard = box.addButton(QStringLiteral("&Discard"), QMessageBox::DestructiveRole);
    if (print)
        print->setObjectName(QStringLiteral("print"));
    save->setObjectName(QStringLiteral("save"));
    keep->setObjectName(QStringLiteral("keep"));
    discard->setObjectName(QStringLiteral("discard"));
    box.setDefaultButton(print ? print : save);
    box.setEscapeButton(keep);
    box.exec();

    if (print && box.clickedButton() == print)
        PrintKept(printer, printouts);
    else if (box.clickedButton() == save)
        SaveKept(printouts);
    else if (box.clickedButton() == discard) {
        for (const auto& printout : printouts)
            printout->Remove();
        m_frame.SetPaneText(IFrameServices::kMessagePane, ModeMessage(what + QStringLiteral(" discarded.")));
        return;
    }
    KeepForLater(printouts);
}

void CV24PrinterMode::PrintKept(
    CCommPrinter& printer, std::vector<std::unique_ptr<CSpooledPrintout>>& printouts)
{
    std::vector<std::unique_ptr<CSpooledPrintout>> left;
    std::size_t sent = 0;
    std::uint64_t sentBytes = 0;
    CString reason;
    for (auto& printout : printouts) {
        const PrintoutResult result = printer.Send(*printout);
        if (result.bSent) {
            ++sent;
            sentBytes += result.nBytes;
        } else {
            if (reason.empty())
                reason = result.strReason;
            left.push_back(std::move(printout));
        }
    }
    printouts = std::move(left);
    QString text = Printouts(sent, sentBytes)
        + QStringLiteral(" sent to the printer \"%1\".").arg(SystemToQString(printer.PrinterName()));
    if (!printouts.empty())
        text = (sent > 0 ? text + QLatin1Char(' ') : QString())
            + QStringLiteral("%1 did not reach it and stay kept. %2")
                  .arg(Printouts(printouts.size(), TotalBytes(printouts)), Sentence(reason));
    m_frame.SetPaneText(IFrameServices::kMessagePane, ModeMessage(text));
}

void CV24PrinterMode::SaveKept(std::vector<std::unique_ptr<CSpooledPrintout>>& printouts)
{
    const QString title = QStringLiteral("Save Printer Data");
    const QString dir = SystemToQString(DriverDirectory());
    const QString filter = QStringLiteral("All Files (*)");
    const QString path = m_chooseFile
        ? m_chooseFile(title, dir, filter)
        : QFileDialog::getSaveFileName(m_frame.FrameWidget(), title, dir, filter);
    if (path.isEmpty())
        return;
    QString error;
    if (!SaveRawFile(path, printouts, error)) {
        QMessageBox::warning(m_frame.FrameWidget(), StringTableText(strid::kAppTitle),
            QStringLiteral("%1 could not be saved.\n%2\nThe printer data stays kept.").arg(path, error));
        return;
    }
    m_frame.SetPaneText(IFrameServices::kMessagePane,
        ModeMessage(
            Printouts(printouts.size(), TotalBytes(printouts)) + QStringLiteral(" saved to %1.").arg(path)));
    for (const auto& printout : printouts)
        printout->Remove();
    printouts.clear();
}

void CV24PrinterMode::KeepForLater(std::vector<std::unique_ptr<CSpooledPrintout>>& printouts)
{
    QString error;
    std::size_t inMemory = 0;
    for (const auto& printout : printouts) {
        std::string why;
        if (!printout->OnDisk() && !printout->Finish(why)) {
            ++inMemory;
            error = SystemToQString(why);
        }
    }
    if (inMemory == 0)
        return;
    const auto answer = QMessageBox::warning(m_frame.FrameWidget(), StringTableText(strid::kAppTitle),
        QStringLiteral("%1 of serial printer data cannot be kept on disk: %2\nUnless they are saved now, "
                       "they are lost.\n\nSave them to a file?")
            .arg(inMemory == 1 ? QStringLiteral("1 printout") : QStringLiteral("%1 printouts").arg(inMemory),
                error),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        SaveKept(printouts);
}

bool CV24PrinterMode::SaveRawFile(
    const QString& path, const std::vector<std::unique_ptr<CSpooledPrintout>>& printouts, QString& error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    for (const auto& printout : printouts) {
        std::string bytes;
        std::string why;
        if (!printout->Read(bytes, why)) {
            error = SystemToQString(why);
            file.cancelWriting();
            return false;
        }
        const auto size = static_cast<qint64>(bytes.size());
        if (file.write(bytes.data(), size) != size) {
            error = file.errorString();
            file.cancelWriting();
            return false;
        }
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

// ---- Printer port data -----------------------------------------------------------------------------

void CV24PrinterMode::OnComMessage(std::uintptr_t, std::intptr_t lParam)
{
    try {
        OnPrinterReceive();
    } catch (...) {
        // The acknowledgement below must come whatever happened.
    }
    if (lParam == kComConnectionLost) {
        m_frame.SetPaneText(IFrameServices::kMessagePane,
            ModeMessage(QStringLiteral("the printer port %1 went away; what it sent is kept.")
                            .arg(SystemToQString(PrinterComm()->GetDevicePath()))));
    }
    PrinterComm()->m_hHandshake.Set();
}

std::size_t CV24PrinterMode::WaitingBytes()
{
    return PrinterComm() ? PrinterComm()->GetInputCountFull() : 0;
}

void CV24PrinterMode::OnPrinterReceive()
{
    ReadPrinterPort(kTurnBudget);
}

void CV24PrinterMode::ReadPrinterPort(std::size_t budget)
{
    CComm* comm = PrinterComm();
    if (!comm)
        return;
    const bool crLf = m_printerTerminal.m_bReceiveCrLf != 0;
    std::string out;
    char buffer[4096];
    for (std::size_t taken = 0; taken < budget;) {
        const int count = comm->ReadBytes(buffer, static_cast<int>(std::min(sizeof buffer, budget - taken)));
        if (count <= 0)
            break;
        taken += static_cast<std::size_t>(count);
        for (int i = 0; i < count; ++i) {
            const char c = buffer[i];
            m_arrPrinterData.push_back(
                static_cast<DWORD>(static_cast<std::int32_t>(static_cast<signed char>(c))));
            out += c;
            if (c == '\r' && crLf) {
                m_arrPrinterData.push_back(10);
                out += '\n';
            }
        }
    }
    if (out.empty() || !m_pPrinter)
        return;
    for (const PrintoutResult& result : m_pPrinter->Append(out))
        Report(result, *m_pPrinter);
    // Every byte starts the pause anew; a printout ended by a form feed waits for its next byte.
    if (m_pPrinter->InPrintout() && m_nPauseMs > 0)
        m_pauseTimer.start(m_nPauseMs);
    else
        m_pauseTimer.stop();
}

void CV24PrinterMode::OnPause()
{
    if (!m_pPrinter)
        return;
    // Bytes that came while the timer's event waited its turn belong to this printout.
    if (WaitingBytes() > 0) {
        ReadPrinterPort(kTurnBudget);
        return;
    }
    if (const std::optional<PrintoutResult> result = m_pPrinter->EndPrintout())
        Report(*result, *m_pPrinter);
}
