// vantrix-cli send: opens a port and carries out command strings as a function key does, file
// transmissions and serial-number records included, with the progress on standard error.
#include "cli/CommandRegistry.h"
#include "cli/LineOverrides.h"
#include "cli/Notation.h"
#include "cli/PortReport.h"
#include "cli/Simulator.h"
#include "comm/CComm.h"
#include "comm/CNotifyQueue.h"
#include "comm/SerialNumberSource.h"
#include "comm/TransmitStatus.h"
#include "records/DriverFiles.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <memory>
#include <optional>

namespace {

// The status bar as one line on standard error, rewritten in place.
class StderrStatus : public ITransmitStatus {
public:
    void ShowMessage(const CString& text) override { m_strMessage = text; }
    void ShowProgress() override { }
    void SetProgress(int percent) override { m_nPercent = percent; }
    void ShowElapsed(const CString& elapsed) override
    {
        std::cerr << "\r" << m_strMessage << "  " << m_nPercent << "%  " << elapsed << std::flush;
        m_bLineOpen = true;
    }
    void HideProgress() override
    {
        if (m_bLineOpen)
            std::cerr << "\n";
        m_bLineOpen = false;
    }
    void ReportUnwritten(std::uint64_t unwritten, std::uint64_t total, std::uint64_t) override
    {
        HideProgress();
        std::cerr << "vantrix-cli: " << unwritten << " of " << total
                  << " bytes could not be written: the line was held or the device failed\n";
        m_nUnwritten += unwritten;
    }

    void ReportFileNotSent(const CString& reason) override
    {
        HideProgress();
        std::cerr << "vantrix-cli: " << reason << "\n";
        m_bFileNotSent = true;
    }

    std::uint64_t m_nUnwritten = 0;
    bool m_bFileNotSent = false;

private:
    CString m_strMessage;
    int m_nPercent = 0;
    bool m_bLineOpen = false;
};

class OptionSerialNumber : public ISerialNumberSource {
public:
    explicit OptionSerialNumber(std::optional<std::uint32_t> number)
        : m_number(number)
    {
    }
    std::optional<std::uint32_t> AskSerialNumber() override
    {
        if (!m_number)
            std::cerr
                << "vantrix-cli: a ^$S command needs --serial-number; the rest of the command is not sent\n";
        return m_number;
    }

private:
    std::optional<std::uint32_t> m_number;
};

struct SendArgs {
    std::string device;
    std::string settings;
    std::optional<std::uint32_t> serialNumber;
    std::vector<std::string> commands;
    cli::LineOverrides line;
};

bool EndsWith(std::string text, const std::string& suffix)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text.size() >= suffix.size()
        && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Reads the line settings of a driver file; the connector is the DEVICE argument's.
int ReadSettings(const std::string& path, CCommParameter& comm)
{
    CTerminalParameter terminal;
    CFunctionKeysParameter keys;
    DriverFileResult result;
    if (EndsWith(path, ".drv")) {
        result = ReadTerminalDriver(path, comm, terminal, keys);
    } else {
        CDriverParameter driver;
        CScriptRecord script;
        result = ReadInstrumentDriver(path, driver, comm, terminal, keys, script);
    }
    if (result.status == DriverFileStatus::CannotOpen) {
        std::cerr << "vantrix-cli: " << result.message << "\n";
        return cli::kExitPortFailed;
    }
    if (!result)
        std::cerr << "vantrix-cli: warning: " << result.message << "; using what was read\n";
    return cli::kExitOk;
}

// Handles posts as a window does until the file transmission has ended.
void WaitForEndOfTransmission(CComm& comm, CNotifyQueue& target)
{
    // The window side of the engine: posts from the watch and file threads wait in the queue.
    while (comm.IsSendingFile()) {
        const CNotification m = target.Next();
        if (m.message == kComMessage) {
            comm.ReadAvailable(); // what the device answers is not this command's business
            comm.m_hHandshake.Set();
        } else if (m.message == kSendProgress) {
            comm.OnSendProgress(m.wParam, m.lParam);
        } else if (m.message == kEndOfTransmission) {
            comm.OnEndOfTransmission();
        }
    }
}

int RunSend(const SendArgs& args)
{
    CCommParameter parameter;
    // Without a driver: 9600 baud, 8 data bits, no parity, one stop bit, no flow control.
    parameter.m_nFlowControl = 0;
    if (!args.settings.empty()) {
        if (int rc = ReadSettings(args.settings, parameter); rc != cli::kExitOk)
            return rc;
    }
    parameter.m_strConnector = args.device;
    parameter.m_nPort = -1;
    if (auto error = cli::ApplyLineOverrides(args.line, parameter)) {
        std::cerr << "vantrix-cli: " << *error << "\n";
        return cli::kExitUsage;
    }

    CNotifyQueue target;
    StderrStatus status;
    OptionSerialNumber serial(args.serialNumber);
    CComm comm;
    comm.SetTransmitStatus(&status);
    comm.SetSerialNumberSource(&serial);
    if (!comm.Create(&target) || !comm.Configure(parameter)) {
        std::cerr << "vantrix-cli: " << cli::PortFailureText(comm, parameter, true) << "\n";
        return cli::kExitPortFailed;
    }
    cli::PrintConnectWarnings(comm, "vantrix-cli: ", std::cerr);
    for (const std::string& command : args.commands) {
        // The simulator's decoding: <NUL> is a zero byte, where the script's would end the command there.
        comm.SendCommand(cli::DecodeNotation(command));
        // The next command's special commands run only after the file: during it they would be held back.
        WaitForEndOfTransmission(comm, target);
    }
    if (!comm.WaitUntilSent(std::chrono::seconds(30)))
        std::cerr << "vantrix-cli: the device had not sent everything after 30 seconds\n";
    comm.SetPortOpen(FALSE);
    // A file to send that does not open is 2, as a port that does not open.
    return status.m_nUnwritten > 0 ? cli::kExitIoFailed
        : status.m_bFileNotSent    ? cli::kExitPortFailed
                                   : cli::kExitOk;
}

const bool registered = cli::RegisterCommand(cli::Command<SendArgs>("send",
    "Open DEVICE and carry out each COMMAND as a function key does: \"^$F<file>^$F\" sends a file, "
    "\"^$S<address>^$S\" a serial-number S3 record",
    {
        cli::Arg("DEVICE", &SendArgs::device, "Serial device path (/dev/ttyUSB0) or COMn").Required(),
        cli::Arg("--settings", &SendArgs::settings,
            "Instrument (*.tbb) or terminal (*.drv) driver whose line settings to use; default 9600 8N1 "
            "without flow control"),
        cli::Arg(
            "--serial-number", &SendArgs::serialNumber, "The number that a \"^$S\" command sends (0 to 9999)")
            .InRange(0, 9999),
        cli::Arg(
            "COMMAND", &SendArgs::commands, "Command strings (control-code notation such as <CR> allowed)")
            .Required(),
    },
    RunSend)
                                                 .With(cli::LineOverrideArgs(&SendArgs::line)));

} // namespace
