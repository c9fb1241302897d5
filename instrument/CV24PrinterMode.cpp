// The serial-printer mode: the printer port's engine and its notifications, the collected bytes and the
// raw print job they go into.
#include "instrument/CV24PrinterMode.h"

#include "printer/CCommPrinter.h"
#include "records/DriverDirectory.h"
#include "records/DriverFiles.h"
#include "res/Strings.h"
#include "session/CPortSession.h"
#include "session/Cp1252Text.h"
#include "session/IFrameServices.h"
#include "session/SystemText.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QSaveFile>

#include <algorithm>

namespace {

QString ModeMessage(const QString& text)
{
    return QStringLiteral("V24 Printer: ") + text;
}

} // namespace

CV24PrinterMode::CV24PrinterMode(CSharedAppState& app, IFrameServices& frame, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_frame(frame)
    , m_strMatch(CCommPrinter::kDefaultMatch)
{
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
    // The mode counts as on from here, whatever the steps below run into. Each one adds its
    // trouble to problems and the next still runs, so bytes can be collected even without a
    // working print job.
    m_bV24Printer = TRUE;
    QStringList problems;
    // Comes before the port is opened, because the session is built from the communication and
    // terminal records that this call fills.
    LoadPrinterDriver(problems);
    OpenPrinterPort(problems);

    m_pPrinter = std::make_unique<CCommPrinter>(m_strMatch);
    if (!m_pPrinter->IsJobOpen())
        problems << SystemToQString(m_pPrinter->Reason());

    if (problems.isEmpty()) {
        // An empty list means that the port is connected and the job is open. Passing both strings
        // to one arg() call fills the placeholders in a single pass, so a "%2" inside a device
        // path stays as it is.
        m_frame.SetPaneText(IFrameServices::kMessagePane,
            ModeMessage(QStringLiteral("what %1 receives goes to the printer \"%2\".")
                            .arg(SystemToQString(PrinterComm()->GetDevicePath()),
                                SystemToQString(m_pPrinter->PrinterName()))));
    } else {
        problems << QStringLiteral("The printer data is kept.");
        m_frame.SetPaneText(IFrameServices::kMessagePane, ModeMessage(problems.join(QLatin1Char(' '))));
    }
}

void CV24PrinterMode::LoadPrinterDriver(QStringList& problems)
{
    // A missing driver leaves the records as they are.
    const DriverFileResult result = ReadPrinterDriver(DriverPath(kDriverFileName), m_printerDriver,
        m_printerCommParameter, m_printerTerminal, m_printerScript);
    // Only damage is reported; a missing file passes silently and the port is then set up from the
    // records' present values.
    if (result.status == DriverFileStatus::Damaged)
        problems << SystemToQString(result.message);
}

void CV24PrinterMode::OpenPrinterPort(QStringList& problems)
{
    m_pPrinterSession
        = std::make_unique<CPortSession>(m_app, m_frame, m_printerCommParameter, m_printerTerminal);
    // The client is set before Create() and Connect(), so that this object is in place when the
    // first notification arrives.
    m_pPrinterSession->SetClient(this);
    // After a failure here or in Connect() the session object stays, so PrinterComm() is non-null
    // although no port is open. SwitchOff() later takes such a session down like a working one.
    if (!m_pPrinterSession->Create()) {
        problems << QStringLiteral("The printer port cannot be watched.");
        return;
    }
    if (!m_pPrinterSession->Connect())
        problems << SystemToQString(PrinterComm()->LastErrorText());
}

void CV24PrinterMode::SwitchOff(bool askToSave)
{
    // Makes a second call harmless, such as the destructor's after the user has already switched
    // the mode off. The flag is cleared before any work, so a call that comes in while a box below
    // is open returns here too.
    if (!m_bV24Printer)
        return;
    m_bV24Printer = FALSE;
    // The order matters: the last bytes are read while both the session and m_pPrinter exist, and
    // the job is ended afterwards. The budget is the count waiting at this moment, so a device
    // that keeps sending cannot hold up the switch-off.
    if (m_pPrinterSession) {
        // What the watch thread took from the line is still handed on; closing the port purges.
        ReadPrinterPort(PrinterComm()->GetInputCountFull());
        m_pPrinterSession->Shutdown();
        m_pPrinterSession.reset();
    }
    if (!m_pPrinter)
        return;
    // Moved into a local so that m_pPrinter is already null when a question box runs its own event
    // loop. The mode can then be switched on again with a new printer object while this one keeps
    // its bytes until the function returns.
    const std::unique_ptr<CCommPrinter> printer = std::move(m_pPrinter);
    const bool printed = printer->End();
    if (printed) {
        // A job that ended well without having received a byte leaves the pane unchanged.
        if (!printer->Collected().empty())
            m_frame.SetPaneText(IFrameServices::kMessagePane,
                ModeMessage(QStringLiteral("%1 bytes went to the printer \"%2\".")
                                .arg(printer->Collected().size())
                                .arg(SystemToQString(printer->PrinterName()))));
        return;
    }
    m_frame.SetPaneText(IFrameServices::kMessagePane,
        ModeMessage(QStringLiteral("%1 bytes did not reach a printer. %2")
                        .arg(printer->Collected().size())
                        .arg(SystemToQString(printer->Reason()))));
    if (askToSave)
        OfferToSave(printer->Collected(), printer->Reason());
}

void CV24PrinterMode::OfferToSave(const std::vector<BYTE>& data, const CString& reason)
{
    const auto answer = QMessageBox::question(m_frame.FrameWidget(), StringTableText(strid::kAppTitle),
        QStringLiteral("%1 bytes of serial printer data did not reach a printer.\n%2\n\nSave them to a file?")
            .arg(data.size())
            .arg(SystemToQString(reason)),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes)
        return;
    const QString title = QStringLiteral("Save Printer Data");
    const QString dir = SystemToQString(DriverDirectory());
    const QString filter = QStringLiteral("All Files (*)");
    // A chooser that was set replaces the file dialog; either one gives up the saving by returning
    // an empty path.
    const QString path = m_chooseFile
        ? m_chooseFile(title, dir, filter)
        : QFileDialog::getSaveFileName(m_frame.FrameWidget(), title, dir, filter);
    if (path.isEmpty())
        return;
    QString error;
    if (!SaveRawFile(path, data, error))
        QMessageBox::warning(m_frame.FrameWidget(), StringTableText(strid::kAppTitle),
            QStringLiteral("%1 could not be saved.\n%2").arg(path, error));
}

bool CV24PrinterMode::SaveRawFile(const QString& path, const std::vector<BYTE>& data, QString& error)
{
    // QSaveFile writes to a temporary file and puts it in place of the target on commit(), so a
    // failed save leaves an existing file at path untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    const auto size = static_cast<qint64>(data.size());
    // A short write counts as a failure, just like a failed commit. The error text is fetched
    // before cancelWriting() discards the temporary file. Empty data gives an empty file and
    // succeeds.
    if (file.write(reinterpret_cast<const char*>(data.data()), size) != size || !file.commit()) {
        error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

// ---- Printer port data -----------------------------------------------------------------------------

void CV24PrinterMode::OnComMessage(std::uintptr_t, std::intptr_t lParam)
{
    // Bytes are taken before the kind of message is looked at, so what arrived ahead of a lost
    // connection is still collected. A lost connection is reported but leaves the mode on.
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
    // The watch thread waits for this acknowledgement; if an exception skipped it, the port would
    // deliver nothing more.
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
    // Shared by the receive turns, with kTurnBudget, and by SwitchOff(), with the count still
    // waiting. A budget of 0 reads nothing.
    CComm* comm = PrinterComm();
    if (!comm)
        return;
    const bool crLf = m_printerTerminal.m_bReceiveCrLf != 0;
    std::string out;
    char buffer[4096];
    for (std::size_t taken = 0; taken < budget;) {
        // The loop condition keeps budget - taken above zero, so the unsigned subtraction cannot
        // wrap. With a budget of 5000 the first read asks for 4096 bytes and, if it gets them, the
        // second for 904.
        const int count = comm->ReadBytes(buffer, static_cast<int>(std::min(sizeof buffer, budget - taken)));
        if (count <= 0)
            break;
        taken += static_cast<std::size_t>(count);
        for (int i = 0; i < count; ++i) {
            const char c = buffer[i];
            // Going through signed char extends the sign: 0x41 is stored as 0x00000041, but 0xE4
            // as 0xFFFFFFE4. Code that compares elements with byte values above 127 must allow for
            // this.
            m_arrPrinterData.push_back(
                static_cast<DWORD>(static_cast<std::int32_t>(static_cast<signed char>(c))));
            out += c;
            // With the option on, "A\r" is stored as 65, 13, 10 and goes to the printer as three
            // bytes. The added LF does not count against the budget, so out can grow larger than
            // budget.
            if (c == '\r' && crLf) {
                m_arrPrinterData.push_back(10);
                out += '\n';
            }
        }
    }
    // Without a printer object the bytes stay in m_arrPrinterData but reach no job.
    if (out.empty() || !m_pPrinter)
        return;
    // Read before Append(), which may change it. A job that was not open at switch-on was reported
    // there, so its failing appends add no message here.
    const bool wasOpen = m_pPrinter->IsJobOpen();
    // A job that stops taking the data is told once; the bytes are kept by the printer object.
    if (!m_pPrinter->Append(out) && wasOpen)
        m_frame.SetPaneText(IFrameServices::kMessagePane,
            ModeMessage(
                SystemToQString(m_pPrinter->Reason()) + QStringLiteral(" The printer data is kept.")));
}
