// vantrix-cli send: opens a port and carries out command strings as a function key does, file
// transmissions and serial-number records included, with the progress on standard error. It ends with
// the engine's drained close, so what the line took reaches the device; SIGINT and SIGTERM stop the file
// and cut that wait short (exit 128 + the signal); a device that went away exits 5.
#include "cli/CommandRegistry.h"
#include "cli/DriverArgument.h"
#include "cli/LineOverrides.h"
#include "cli/Notation.h"
#include "cli/PortReport.h"
#include "cli/SendProgress.h"
#include "cli/Simulator.h"
#include "cli/StopSignals.h"
#include "cli/TextWarnings.h"
#include "comm/CComm.h"
#include "comm/CFileSender.h"
#include "comm/CNotifyQueue.h"
#include "comm/SerialNumberSource.h"
#include "comm/TransmitStatus.h"
#include "records/DriverDirectory.h"
#include "records/DriverFiles.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <iostream>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the engine reports beyond the progress: bytes that could not be written, files that did not open
// or did not go out whole. The progress itself is CSendProgress, fed from the progress messages.
class StderrStatus : public ITransmitStatus {
public:
    explicit StderrStatus(cli::CSendProgress& progress)
        : m_progress(progress)
    {
    }
    void ShowMessage(const CString&) override { }
    void ShowProgress() override { }
    void SetProgress(int) override { }
    void ShowElapsed(const CString&) override { }
    void HideProgress() override { }
    void ReportUnwritten(std::uint64_t unwritten, std::uint64_t total, std::uint64_t) override
    {
        m_progress.Break();
        std::cerr << "vantrix-cli: " << unwritten << " of " << total
                  << " bytes could not be written: the line was held or the device failed\n";
        m_nUnwritten += unwritten;
    }
    void ReportFileCutShort(
        const CString& path, std::uint64_t notSent, std::uint64_t length, std::uint64_t) override
    {
        m_progress.Break();
        std::cerr << "vantrix-cli: " << path << ": " << notSent << " of " << length
                  << " bytes of the file were not sent\n";
        m_nUnwritten += notSent;
    }

    void ReportFileNotSent(const CString& reason) override
    {
        m_progress.Break();
        std::cerr << "vantrix-cli: " << reason << "\n";
        m_bFileNotSent = true;
    }

    std::uint64_t m_nUnwritten = 0;
    bool m_bFileNotSent = false;

private:
    cli::CSendProgress& m_progress;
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
    bool quiet = false;
    std::vector<std::string> commands;
    cli::LineOverrides line;
};

bool EndsWith(std::string text, const std::string& suffix)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text.size() >= suffix.size()
        && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Reads the line settings of a driver file (a bare name may be one of the driver directory); the
// connector is the DEVICE argument's.
int ReadSettings(const std::string& given, CCommParameter& comm)
{
    const std::string path = cli::FindDriverFile(given);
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
        if (path == given && given.find('/') == std::string::npos)
            std::cerr << "vantrix-cli: \"" << given
                      << "\" is neither in the working folder nor in the driver directory ("
                      << DriverDirectory() << ")\n";
        else
            std::cerr << "vantrix-cli: " << result.message << "\n";
        return cli::kExitPortFailed;
    }
    if (!result)
        std::cerr << "vantrix-cli: warning: " << result.message << "; using what was read\n";
    return cli::kExitOk;
}

// How the commands ended, beyond what the status reported.
struct SendState {
    int signal = 0; // SIGINT or SIGTERM that stopped the tool
    bool connectionLost = false;
};

// Handles posts as a window does until the file transmission has ended; a stop signal stops it.
void WaitForEndOfTransmission(CComm& comm, CNotifyQueue& target, cli::CStopSignals& signals,
    cli::CSendProgress& progress, SendState& state)
{
    while (comm.IsSendingFile()) {
        pollfd fds[2] = { { target.WakeFd(), POLLIN, 0 }, { signals.ReadFd(), POLLIN, 0 } };
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents & POLLIN) {
            if (const int signal = signals.Drain(); signal != 0 && state.signal == 0) {
                state.signal = signal;
                comm.StopTransmission();
            }
        }
        // Drained before the posts are taken, so one made after the last take wakes the next poll().
        target.DrainWake();
        // The window side of the engine: posts from the watch and file threads wait in the queue.
        while (const std::optional<CNotification> m = target.TryNext()) {
            if (m->message == kComMessage) {
                comm.ReadAvailable(); // what the device answers is not this command's business
                if (m->lParam == kComConnectionLost)
                    state.connectionLost = true;
                comm.m_hHandshake.Set();
            } else if (m->message == kSendProgress) {
                // Chunks are counted whole: the count passes the length at the end. A stream (-1) counts
                // what it gave.
                const auto total = static_cast<std::uint64_t>(std::max<std::intptr_t>(m->lParam, 0));
                progress.Update(m->lParam < 0 ? m->wParam : std::min<std::uint64_t>(m->wParam, total));
            } else if (m->message == kEndOfTransmission) {
                // The last state of the file first, then what the end of the transmission reports.
                comm.JoinFileThread();
                if (const FileSendResult* result = comm.LastFileResult();
                    result && result->end != FileSendResult::End::NotOpened)
                    progress.Finish(result->written);
                comm.OnEndOfTransmission();
            }
        }
    }
}

// The file a transmission has just begun with: its length, or for a stream what it is ("a pipe").
void StartProgress(cli::CSendProgress& progress, const std::string& path)
{
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0)
        progress.Start(path, 0);
    else if (S_ISREG(st.st_mode))
        progress.Start(path, static_cast<std::uint64_t>(st.st_size));
    else
        progress.Start(path, 0, FileKindText(st.st_mode));
}

bool DeviceWentAway(const CComm& comm, const SendState& state)
{
    const int error = comm.LastWriteError();
    return state.connectionLost || comm.IsConnectionLost() || error == EIO || error == ENXIO
        || error == ENODEV;
}

// After the commands: the drained close, then the exit status with what it means said once.
int EndOfSend(CComm& comm, cli::CStopSignals& signals, cli::CSendProgress& progress,
    const StderrStatus& status, SendState& state)
{
    bool tailDiscarded = false;
    if (state.signal == 0) {
        // What the line took goes out before the close purges; a stop signal cuts the wait short.
        const CComm::CloseOutcome outcome = comm.CloseDrained(signals.ReadFd());
        if (outcome == CComm::CloseOutcome::CutShort)
            state.signal = signals.Drain();
        else if (outcome == CComm::CloseOutcome::TimedOut && !DeviceWentAway(comm, state)) {
            std::cerr << "vantrix-cli: the device had not sent everything in time; the rest was discarded\n";
            tailDiscarded = true;
        }
    }
    comm.SetPortOpen(FALSE);
    if (state.signal != 0) {
        progress.Break();
        std::cerr << "vantrix-cli: stopped by " << (state.signal == SIGTERM ? "SIGTERM" : "SIGINT");
        const FileSendResult* result = comm.LastFileResult();
        if (result && result->end != FileSendResult::End::NotOpened)
            std::cerr << ": " << result->written << " bytes of " << result->path << " sent, "
                      << result->NotSent() << " not sent";
        std::cerr << "\n";
        return state.signal == SIGTERM ? cli::kExitTerminated : cli::kExitInterrupted;
    }
    if (DeviceWentAway(comm, state)) {
        std::cerr << "vantrix-cli: the connection to " << comm.GetDevicePath() << " was lost\n";
        return cli::kExitConnectionLost;
    }
    // A file to send that does not open is 2, as a port that does not open.
    if (status.m_nUnwritten > 0 || tailDiscarded)
        return cli::kExitIoFailed;
    return status.m_bFileNotSent ? cli::kExitPortFailed : cli::kExitOk;
}

int RunSend(const SendArgs& args)
{
    CCommParameter parameter = cli::DefaultLineSettings();
    if (!args.settings.empty()) {
        if (int rc = ReadSettings(args.settings, parameter); rc != cli::kExitOk)
            return rc;
    }
    for (const std::string& command : args.commands)
        for (const std::string& warning : cli::NotationWarnings(command))
            std::cerr << "vantrix-cli: warning: " << warning << "\n";
    parameter.m_strConnector = args.device;
    parameter.m_nPort = -1;
    if (auto error = cli::ApplyLineOverrides(args.line, parameter)) {
        std::cerr << "vantrix-cli: " << *error << "\n";
        return cli::kExitUsage;
    }

    // Before the engine starts its threads, so that they inherit the blocked stop signals.
    cli::CStopSignals signals;
    if (!signals.Ok()) {
        std::cerr << "vantrix-cli: cannot catch the stop signals\n";
        return cli::kExitIoFailed;
    }
    signals.Catch();
    CNotifyQueue target(CNotifyQueue::Wake::Pollable);
    const auto style = args.quiet ? cli::CSendProgress::Style::Quiet
        : ::isatty(STDERR_FILENO) ? cli::CSendProgress::Style::Terminal
                                  : cli::CSendProgress::Style::Lines;
    cli::CSendProgress progress(std::cerr, style);
    StderrStatus status(progress);
    OptionSerialNumber serial(args.serialNumber);
    CComm comm;
    comm.SetTransmitStatus(&status);
    comm.SetSerialNumberSource(&serial);
    if (!target.Ok() || !comm.Create(&target) || !comm.Configure(parameter)) {
        std::cerr << "vantrix-cli: " << cli::PortFailureText(comm, parameter, true) << "\n";
        return cli::kExitPortFailed;
    }
    cli::PrintConnectWarnings(comm, "vantrix-cli: ", std::cerr);
    SendState state;
    for (const std::string& command : args.commands) {
        // The simulator's decoding: <NUL> is a zero byte, where the script's would end the command there.
        comm.SendCommand(cli::DecodeNotation(command));
        if (comm.IsSendingFile())
            StartProgress(progress, comm.SendingFileName());
        // The next command's special commands run only after the file: during it they would be held back.
        WaitForEndOfTransmission(comm, target, signals, progress, state);
        // A stop signal during a command without a file ends the commands here too.
        pollfd stop { signals.ReadFd(), POLLIN, 0 };
        if (state.signal == 0 && ::poll(&stop, 1, 0) > 0)
            state.signal = signals.Drain();
        if (state.signal != 0 || DeviceWentAway(comm, state))
            break;
    }
    return EndOfSend(comm, signals, progress, status, state);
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
        cli::Arg("--quiet", &SendArgs::quiet, "Show no progress"),
        cli::Arg(
            "COMMAND", &SendArgs::commands, "Command strings (control-code notation such as <CR> allowed)")
            .Required(),
    },
    RunSend)
                                                 .With(cli::LineOverrideArgs(&SendArgs::line)));

} // namespace
