// vantrix-cli capture: an instrument window without a window. The driver's port is opened, the
// receive pipeline runs on the engine's notifications, and what the window would show is printed.
//
// The steps of a run, in order: the driver's records (or a new driver's, for a device without one),
// this run's settings on top, the checks that come before anything is written (the output files, the
// files that --send names), then the capture itself (CCaptureRun): connect, the loop, what had arrived
// at the stop, the drained close, and the exit status with what it means said on standard error.
#include "cli/CaptureClient.h"
#include "cli/CapturePublish.h"
#include "cli/CaptureUnmatched.h"
#include "cli/CommandFiles.h"
#include "cli/CommandRegistry.h"
#include "cli/DriverArgument.h"
#include "cli/ExitStatus.h"
#include "cli/LineOverrides.h"
#include "cli/Notation.h"
#include "cli/OutputFiles.h"
#include "cli/PortReport.h"
#include "cli/TextWarnings.h"
#include "comm/CComm.h"
#include "comm/CCommandFile.h"
#include "comm/TransmitStatus.h"
#include "pipeline/CCommPipelinePort.h"
#include "pipeline/CLineStamper.h"
#include "pipeline/CRawLog.h"
#include "pipeline/CReceivePipeline.h"
#include "records/DriverFiles.h"
#include "script/CScript.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

struct CaptureArgs {
    std::string driver;
    std::string port;
    std::string cells;
    std::string xlsx;
    bool overwrite = false;
    bool append = false;
    std::optional<long> idleExitMs;
    std::optional<double> seconds;
    std::vector<std::string> sends;
    std::string timestamps;
    std::string raw;
    std::string unmatched;
    cli::LineOverrides line;
    cli::PublishArgs publish;
};

// The records of the driver, as the window holds them while it is connected.
struct CaptureRecords {
    CDriverParameter driver;
    CCommParameter comm;
    CTerminalParameter terminal;
    CFunctionKeysParameter keys;
    CScript script;
    // What the run's outbox is named after: the driver file read, or the device of a capture without one.
    std::string outboxKey;
};

// The driver's records, or a new driver's for a device without one (plain mode, the default line
// settings). An exit code when the driver cannot be had.
std::optional<int> ReadCaptureDriver(const CaptureArgs& args, CaptureRecords& r)
{
    if (args.driver.empty()) {
        if (args.port.empty()) {
            std::cerr << "capture: give an instrument driver (DRIVER.tbb), or --port DEVICE for a device "
                         "without one\n";
            return cli::kExitUsage;
        }
        r.comm = cli::DefaultLineSettings();
        r.outboxKey = args.port;
        return std::nullopt;
    }
    const cli::DriverArgumentRead found
        = cli::ReadInstrumentDriverArgument(args.driver, r.driver, r.comm, r.terminal, r.keys, r.script);
    const DriverFileResult& read = found.result;
    r.outboxKey = found.path;
    if (!read) {
        std::cerr << "capture: " << read.message << "\n";
        return read.status == DriverFileStatus::CannotOpen ? cli::kExitPortFailed : cli::kExitIoFailed;
    }
    return std::nullopt;
}

// This run's settings over the driver's: the device, the line settings, and the worksheet, which an
// explicit --cells or --xlsx turns on as --baud sets the speed. Nothing reaches the driver file.
std::optional<int> ApplyRunSettings(const CaptureArgs& args, CaptureRecords& r)
{
    if (!args.port.empty()) {
        r.comm.m_strConnector = args.port;
        r.comm.m_nPort = -1;
    }
    if (auto error = cli::ApplyLineOverrides(args.line, r.comm)) {
        std::cerr << "capture: " << *error << "\n";
        return cli::kExitUsage;
    }
    std::vector<std::string> asked;
    for (const auto& [given, option] :
        { std::pair { !args.cells.empty(), "--cells" }, std::pair { !args.xlsx.empty(), "--xlsx" },
            std::pair { !args.publish.url.empty(), "--publish" } })
        if (given)
            asked.emplace_back(option);
    if (!asked.empty() && !r.driver.m_bExcel) {
        if (!args.driver.empty()) {
            std::cerr << "capture: the driver's worksheet is off (Use Excel OLE Automation); ";
            for (std::size_t i = 0; i < asked.size(); ++i)
                std::cerr << (i == 0 ? "" : i + 1 == asked.size() ? " and " : ", ") << asked[i];
            std::cerr << (asked.size() == 1 ? " turns" : " turn") << " it on for this run\n";
        }
        r.driver.m_bExcel = TRUE;
    }
    return std::nullopt;
}

// Everything that can be known to fail before the port opens and a file is written: the output files,
// and the files that --send names. The warnings of texts that may not mean what they say come too.
std::optional<int> CheckBeforeStart(const CaptureArgs& args)
{
    if (args.overwrite && args.append) {
        std::cerr << "capture: give --overwrite or --append, not both\n";
        return cli::kExitUsage;
    }
    const cli::ExistingFile existing = args.overwrite ? cli::ExistingFile::Overwrite
        : args.append                                 ? cli::ExistingFile::Append
                                                      : cli::ExistingFile::Refuse;
    std::optional<cli::OutputRefusal> refusal;
    if (!args.cells.empty())
        refusal = cli::CheckWorksheetFile(args.cells, "--cells", true, existing);
    if (!refusal && !args.xlsx.empty())
        refusal = cli::CheckWorksheetFile(args.xlsx, "--xlsx", false, existing);
    if (!refusal && !args.raw.empty())
        refusal = cli::CheckLogFile(CRawLog::PathForDay(args.raw, CRawLog::WallClock::now()), "--raw");
    if (!refusal && !args.unmatched.empty())
        refusal = cli::CheckLogFile(args.unmatched, "--unmatched");
    if (refusal) {
        std::cerr << "capture: " << refusal->message << "\n";
        return refusal->code;
    }
    for (const std::string& text : args.sends) {
        for (const std::string& warning : cli::NotationWarnings(text))
            std::cerr << "capture: warning: " << warning << "\n";
        if (const std::string error = cli::CheckCommandFiles(cli::DecodeNotation(text)); !error.empty()) {
            std::cerr << "capture: " << error << "\n";
            return cli::kExitPortFailed;
        }
    }
    return std::nullopt;
}

// What the engine reports of sending that the capture must say: a "^$F" file that does not open (from
// a command-file line, after the checks at the start). The rest is said at the end.
class CaptureTransmitStatus : public ITransmitStatus {
public:
    void ShowMessage(const CString&) override { }
    void ShowProgress() override { }
    void SetProgress(int) override { }
    void ShowElapsed(const CString&) override { }
    void HideProgress() override { }
    void ReportUnwritten(std::uint64_t, std::uint64_t, std::uint64_t) override { }
    void ReportFileNotSent(const CString& reason) override
    {
        std::cerr << "capture: " << reason << "\n";
        m_bFileNotSent = true;
    }
    bool m_bFileNotSent = false;
};

// One capture: the objects an instrument window holds while it is connected, in the order they are
// made (the stop signals first, so that a signal during the clean-up does not end the process).
class CCaptureRun {
public:
    CCaptureRun(const CaptureArgs& args, CaptureRecords& r)
        : m_args(args)
        , m_r(r)
        , m_loop(m_stopSignals)
        , m_cells(m_loop, std::cerr)
        , m_port(m_comm)
        , m_client(m_output, &m_cells, m_comm, m_loop)
        , m_pipeline(r.script, r.terminal, r.driver, m_port, m_client, &m_commandFile)
        , m_stamper(ParseStampFormat(args.timestamps).value_or(StampFormat::TimeOfDay))
    {
        m_client.SetUnmatched(&m_unmatched);
    }

    int Run()
    {
        if (const std::optional<int> failed = Open())
            return *failed;
        if (const std::optional<int> failed = Connect())
            return *failed;
        Loop();
        ShowWhatArrived();
        // A file still going out stops; what the line took goes out before the close purges, and a second
        // stop signal cuts that wait short.
        m_comm.CloseDrained(m_stopSignals.ReadFd());
        m_comm.JoinFileThread();
        return Finish();
    }

private:
    // The loop's descriptors and the output files; the stop signals caught from here on.
    std::optional<int> Open()
    {
        if (!m_loop.Ok()) {
            std::cerr << "capture: cannot create the event loop's descriptors\n";
            return cli::kExitIoFailed;
        }
        if (std::string error; (!m_args.cells.empty() && !m_cells.OpenCsv(m_args.cells, error, m_args.append))
            || (!m_args.xlsx.empty() && !m_cells.OpenXlsx(m_args.xlsx, error))
            || (!m_args.unmatched.empty() && !m_unmatched.Open(m_args.unmatched, error))) {
            std::cerr << "capture: " << error << "\n";
            return cli::kExitIoFailed;
        }
        if (const int opened = m_publish.Open(m_args.publish, m_r.outboxKey, m_r.driver, std::cerr);
            opened != cli::kExitOk)
            return opened;
        m_stopSignals.Catch();
        // A reader that goes away ends the capture through a failed write, not through SIGPIPE.
        std::signal(SIGPIPE, SIG_IGN);
        // Timestamps and the raw log as the window has them; the stamps count from the connect.
        if (!m_args.timestamps.empty()) {
            m_pipeline.SetLineStamper(&m_stamper);
            m_comm.KeepArrivalTimes(true);
        }
        // The rows' times are the arrival of their first byte, which the pipeline keeps only with a
        // stamper: the capture's own when it shows stamps, else one that shows none.
        if (m_publish.Active()) {
            m_client.SetPublish(&m_publish);
            m_publish.Attach(m_pipeline);
            m_comm.KeepArrivalTimes(true);
        }
        if (!m_args.raw.empty()) {
            m_pRawLog = std::make_unique<CRawLog>(m_args.raw);
            m_client.SetRawLog(m_pRawLog.get());
        }
        return std::nullopt;
    }

    std::optional<int> Connect()
    {
        m_comm.SetTerminal(&m_r.terminal);
        m_comm.SetCommandFile(&m_commandFile);
        m_comm.SetTransmitStatus(&m_status);
        if (!m_comm.Create(&m_loop) || !m_comm.Configure(m_r.comm)) {
            std::cerr << "capture: " << cli::PortFailureText(m_comm, m_r.comm, !m_args.port.empty()) << "\n";
            m_comm.SetPortOpen(FALSE);
            return cli::kExitPortFailed;
        }
        cli::PrintConnectWarnings(m_comm, "capture: ", std::cerr);
        m_stamper.Anchor();
        m_publish.Anchor();
        for (const std::string& text : m_args.sends)
            m_comm.SendCommand(cli::DecodeNotation(text));
        return std::nullopt;
    }

    // After every notification and every timer callback (the rest of a flood, a delayed command line):
    // the text goes out at once; bytes received (zero bytes too) or a file still going out keep the
    // capture alive.
    void AfterWork()
    {
        m_output.Flush();
        m_publish.Flush();
        if (m_port.BytesRead() != m_nLastRead || m_comm.IsSendingFile())
            m_loop.NoteActivity();
        m_nLastRead = m_port.BytesRead();
        if (m_output.Failed())
            m_loop.Stop();
    }

    void Loop()
    {
        const auto handler = [this](unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
            if (message == kComMessage) {
                m_pipeline.OnComMessage(wParam, lParam);
                if (lParam == kComConnectionLost) {
                    m_bConnectionLost = true;
                    m_loop.Stop();
                }
            } else if (message == kSendProgress) {
                m_comm.OnSendProgress(wParam, lParam);
            } else if (message == kEndOfTransmission) {
                m_comm.OnEndOfTransmission();
            }
            AfterWork();
        };
        std::optional<cli::CCaptureLoop::Clock::time_point> deadline;
        if (m_args.seconds)
            deadline = cli::CCaptureLoop::Clock::now()
                + std::chrono::duration_cast<cli::CCaptureLoop::Clock::duration>(
                    std::chrono::duration<double>(*m_args.seconds));
        std::optional<std::chrono::milliseconds> idle;
        if (m_args.idleExitMs)
            idle = std::chrono::milliseconds(*m_args.idleExitMs);
        m_loop.Run(handler, deadline, idle, [this] { AfterWork(); });
    }

    // What had arrived when the capture stopped still reaches the output (a slice at a time, as in the
    // loop). Only that much: an instrument that never pauses would keep the queue full for ever.
    void ShowWhatArrived()
    {
        const std::uint64_t arrived = m_port.BytesRead() + m_comm.GetInputCountFull();
        while (m_port.BytesRead() < arrived && m_comm.GetInputCountFull() > 0 && !m_output.Failed()) {
            const std::uint64_t before = m_port.BytesRead();
            m_pipeline.ReceiveWaiting();
            if (m_port.BytesRead() == before)
                break;
        }
        // A string still waiting for its end character is counted and kept, not dropped.
        m_pipeline.ReleaseHeldString();
        m_output.Flush();
    }

    // The end: what went wrong said once each, the files closed, and the exit status, the worst first.
    int Finish()
    {
        const int writeError = m_comm.LastWriteError();
        if (writeError == EIO || writeError == ENXIO || writeError == ENODEV)
            m_bConnectionLost = true;
        if (m_bConnectionLost)
            std::cerr << "capture: the connection to " << m_comm.GetDevicePath() << " was lost\n";
        ReportFile();
        // The window shows these in its status bar; here they would otherwise pass without a word.
        if (const std::uint64_t unsent = m_comm.GetDroppedWriteCount(); unsent > 0)
            std::cerr << "capture: " << unsent
                      << " bytes could not be sent (the line took nothing in time)\n";
        // A reader that went away (`capture | head -1`) ends the capture as a stop does; another failed
        // write of standard output lost text.
        const bool outputLost = m_output.Failed() && !m_output.ReaderGone();
        if (outputLost)
            std::cerr << "capture: writing standard output failed: " << std::strerror(m_output.Error())
                      << "\n";

        int status = m_bConnectionLost ? cli::kExitConnectionLost : cli::kExitOk;
        // A file of cells that could not be written lost data: that outranks the lost connection. A stop
        // signal from now on stops the .xlsx file's zip; one that came before (the one that cut the
        // drain short) has done its work.
        m_stopSignals.Drain();
        if (!m_cells.Close(m_stopSignals.ReadFd()))
            status = cli::kExitIoFailed;
        const auto unlessWorse = [&status](bool happened, int code) {
            if (happened && status == cli::kExitOk)
                status = code;
        };
        unlessWorse(outputLost, cli::kExitIoFailed);
        unlessWorse(m_pRawLog && m_pRawLog->Stopped(), cli::kExitIoFailed);
        unlessWorse(m_unmatched.Failed(), cli::kExitIoFailed);
        // The broker gets what waits; a second stop signal cuts that wait short.
        const int published = m_publish.Finish(m_stopSignals.ReadFd(), std::cerr);
        unlessWorse(published != cli::kExitOk, published);
        unlessWorse(m_output.ErrorCount() > 0, cli::kExitScriptError);
        unlessWorse(m_status.m_bFileNotSent, cli::kExitPortFailed);
        cli::CCaptureUnmatched::PrintSummary(std::cerr, m_pipeline.m_unmatched,
            static_cast<char>(m_pipeline.m_chEnd), m_pipeline.m_nMaxStringLength, !m_args.unmatched.empty());
        std::cerr << "Total Bytes: " << m_pipeline.m_nTotalBytes << "\n";
        return status;
    }

    // A "^$F" file that did not go out whole says how much of it did not.
    void ReportFile() const
    {
        const FileSendResult* file = m_comm.LastFileResult();
        if (!file || (file->end != FileSendResult::End::Failed && file->end != FileSendResult::End::Stopped))
            return;
        if (file->stream && file->end == FileSendResult::End::Stopped)
            std::cerr << "capture: sending " << file->path << " stopped with the capture after "
                      << file->written << " bytes\n";
        else
            std::cerr << "capture: the file " << file->path << " was cut short: " << file->NotSent() << " of "
                      << file->length << " bytes were not sent\n";
    }

    const CaptureArgs& m_args;
    CaptureRecords& m_r;
    cli::CStopSignals m_stopSignals;
    cli::CCaptureLoop m_loop;
    cli::CCaptureCells m_cells;
    cli::CCaptureOutput m_output;
    CCommandFile m_commandFile;
    CaptureTransmitStatus m_status;
    CComm m_comm;
    CCommPipelinePort m_port;
    // The loop's timers serve delayed command lines and the rest of a flood.
    cli::CCaptureUnmatched m_unmatched;
    cli::CCapturePublish m_publish;
    cli::CCaptureClient m_client;
    CReceivePipeline m_pipeline;
    CLineStamper m_stamper;
    std::unique_ptr<CRawLog> m_pRawLog;
    std::uint64_t m_nLastRead = 0;
    bool m_bConnectionLost = false;
};

int RunCapture(const CaptureArgs& args)
{
    CaptureRecords records;
    if (const std::optional<int> failed = ReadCaptureDriver(args, records))
        return *failed;
    if (const std::optional<int> failed = ApplyRunSettings(args, records))
        return *failed;
    if (const std::optional<int> failed = CheckBeforeStart(args))
        return *failed;
    CCaptureRun run(args, records);
    return run.Run();
}

const bool registered = cli::RegisterCommand(
    cli::Command<CaptureArgs>("capture",
        "Open an instrument driver's port, or a device without a driver, and print what its instrument "
        "window would show",
        {
            cli::Arg("DRIVER", &CaptureArgs::driver,
                "Instrument driver file (*.tbb): a path, or a name in the working folder or the driver "
                "directory; optional with --port"),
            cli::Arg("--port", &CaptureArgs::port,
                "Device to open instead of the driver's connector; without DRIVER, a new driver's settings "
                "(9600 8N1, no flow control, plain mode) with --baud, --framing and --flow on top"),
            cli::Arg("--cells", &CaptureArgs::cells,
                "Write the worksheet cells to this CSV file, row by row (turns the worksheet on)"),
            cli::Arg("--xlsx", &CaptureArgs::xlsx,
                "Write the worksheet cells into this .xlsx file row by row, saved when the capture ends "
                "(numbers as numbers; turns the worksheet on)"),
            cli::Arg("--overwrite", &CaptureArgs::overwrite,
                "Replace a --cells or --xlsx file that exists (one that exists is refused otherwise)"),
            cli::Arg("--append", &CaptureArgs::append, "Add the rows to a --cells file that exists"),
            cli::Arg("--idle-exit", &CaptureArgs::idleExitMs,
                "Stop after this many milliseconds without received bytes")
                .Positive(),
            cli::Arg("--seconds", &CaptureArgs::seconds, "Stop after this many seconds").Positive(),
            cli::Arg("--send", &CaptureArgs::sends,
                "Command string to send after connecting (control-code notation, repeatable; ^$F, ^$S, ^$E "
                "work)"),
            cli::Arg("--timestamps", &CaptureArgs::timestamps,
                "Begin each line with the arrival time of its first byte: time (14:03:07.123), iso "
                "(2025-01-31T14:03:07.123+01:00) or elapsed (seconds since connecting)")
                .OneOf({ "time", "iso", "elapsed" }),
            cli::Arg("--raw", &CaptureArgs::raw,
                "Log every byte received, exactly as received, to this file; it is appended to, never "
                "replaced, and its folder must exist (YYYYMMDD in the name becomes the date: a new file each "
                "day)"),
            cli::Arg("--unmatched", &CaptureArgs::unmatched,
                "Write the received strings that the script did not rewrite (no input string matched, or "
                "no end character came), exactly as received, to this file"),
        },
        RunCapture)
        .With(cli::LineOverrideArgs(&CaptureArgs::line))
        .With(cli::PublishArgDefs(&CaptureArgs::publish))
        .Footer("Stops on SIGINT or SIGTERM too, or when standard output is closed by its reader, then "
                "prints the bytes received on standard error and exits as when done. A string still waiting "
                "for its end character then counts as unmatched; the number of received strings that matched "
                "no input string is printed when there are any.\n\n"
            + cli::ExitStatusHelp({ cli::kExitOk, cli::kExitUsage, cli::kExitPortFailed, cli::kExitIoFailed,
                cli::kExitScriptError, cli::kExitConnectionLost })));

} // namespace
