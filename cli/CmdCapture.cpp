// vantrix-cli capture: an instrument window without a window. The driver's port is opened, the
// receive pipeline runs on the engine's notifications, and what the window would show is printed.
#include "cli/CaptureClient.h"
#include "cli/CapturePublish.h"
#include "cli/CommandRegistry.h"
#include "cli/ExitStatus.h"
#include "cli/LineOverrides.h"
#include "cli/Notation.h"
#include "cli/PortReport.h"
#include "comm/CComm.h"
#include "comm/CCommandFile.h"
#include "pipeline/CCommPipelinePort.h"
#include "pipeline/CLineStamper.h"
#include "pipeline/CRawLog.h"
#include "pipeline/CReceivePipeline.h"
#include "records/DriverFiles.h"
#include "script/CScript.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>

namespace {

struct CaptureArgs {
    std::string driver;
    std::string port;
    std::string cells;
    std::string xlsx;
    std::optional<long> idleExitMs;
    std::optional<double> seconds;
    std::vector<std::string> sends;
    std::string timestamps;
    std::string raw;
    cli::LineOverrides line;
    cli::PublishArgs publish;
};

int RunCapture(const CaptureArgs& args)
{
    CDriverParameter driver;
    CCommParameter commParameter;
    CTerminalParameter terminal;
    CFunctionKeysParameter keys;
    CScript script;
    const DriverFileResult read
        = ReadInstrumentDriver(args.driver, driver, commParameter, terminal, keys, script);
    if (!read) {
        std::cerr << "capture: " << read.message << "\n";
        return read.status == DriverFileStatus::CannotOpen ? cli::kExitPortFailed : cli::kExitIoFailed;
    }
    if (!args.port.empty())
        commParameter.m_strConnector = args.port;
    if (auto error = cli::ApplyLineOverrides(args.line, commParameter)) {
        std::cerr << "capture: " << *error << "\n";
        return cli::kExitUsage;
    }

    // Before everything that cleans up: a stop signal during the clean-up must not end the process.
    cli::CStopSignals stopSignals;
    cli::CCaptureLoop loop(stopSignals);
    if (!loop.Ok()) {
        std::cerr << "capture: cannot create the event loop's descriptors\n";
        return cli::kExitIoFailed;
    }
    cli::CCaptureCells cells(loop, std::cerr);
    if (std::string error; (!args.cells.empty() && !cells.OpenCsv(args.cells, error))
        || (!args.xlsx.empty() && !cells.OpenXlsx(args.xlsx, error))) {
        std::cerr << "capture: " << error << "\n";
        return cli::kExitIoFailed;
    }
    cli::CCapturePublish publish;
    if (const int opened = publish.Open(args.publish, args.driver, driver, std::cerr); opened != cli::kExitOk)
        return opened;
    stopSignals.Catch();
    // A reader that goes away ends the capture through a failed write, not through SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);

    cli::CCaptureOutput output;
    CCommandFile commandFile;
    CComm comm;
    CCommPipelinePort port(comm);
    // The loop's timers serve delayed command lines and the rest of a flood.
    cli::CCaptureClient client(output, cells.Active() ? &cells : nullptr, comm, loop);
    client.SetPublish(publish.Active() ? &publish : nullptr);
    CReceivePipeline pipeline(script, terminal, driver, port, client, &commandFile);
    // Timestamps and the raw log as the window has them; the stamps count from the connect below.
    CLineStamper stamper(ParseStampFormat(args.timestamps).value_or(StampFormat::TimeOfDay));
    if (!args.timestamps.empty()) {
        pipeline.SetLineStamper(&stamper);
        comm.KeepArrivalTimes(true);
    }
    if (publish.Active()) {
        publish.Attach(pipeline);
        comm.KeepArrivalTimes(true);
    }
    std::unique_ptr<CRawLog> rawLog;
    if (!args.raw.empty()) {
        rawLog = std::make_unique<CRawLog>(args.raw);
        client.SetRawLog(rawLog.get());
    }
    // The worksheet gets cells only when the driver asks for Excel, as in the window.
    for (const std::string& file : { args.cells, args.xlsx })
        if (!file.empty() && !driver.m_bExcel)
            std::cerr << "capture: the driver does not use Excel; " << file << " stays empty\n";
    if (publish.Active() && !driver.m_bExcel)
        std::cerr << "capture: the driver does not use Excel; it makes no rows to publish\n";

    comm.SetTerminal(&terminal);
    comm.SetCommandFile(&commandFile);
    if (!comm.Create(&loop) || !comm.Configure(commParameter)) {
        std::cerr << "capture: " << cli::PortFailureText(comm, commParameter, !args.port.empty()) << "\n";
        comm.SetPortOpen(FALSE);
        return cli::kExitPortFailed;
    }
    cli::PrintConnectWarnings(comm, "capture: ", std::cerr);
    stamper.Anchor();
    publish.Anchor();
    for (const std::string& text : args.sends)
        comm.SendCommand(cli::DecodeNotation(text));

    bool connectionLost = false;
    std::uint64_t lastRead = 0;
    // After every notification and every timer callback (the rest of a flood, a delayed command line):
    // the text goes out at once; bytes received (zero bytes too) or a file still going out keep the
    // capture alive.
    const auto afterWork = [&] {
        output.Flush();
        publish.Flush();
        if (port.BytesRead() != lastRead || comm.IsSendingFile())
            loop.NoteActivity();
        lastRead = port.BytesRead();
        if (output.Failed())
            loop.Stop();
    };
    const auto handler = [&](unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
        if (message == kComMessage) {
            pipeline.OnComMessage(wParam, lParam);
            if (lParam == kComConnectionLost) {
                connectionLost = true;
                loop.Stop();
            }
        } else if (message == kSendProgress) {
            comm.OnSendProgress(wParam, lParam);
        } else if (message == kEndOfTransmission) {
            comm.OnEndOfTransmission();
        }
        afterWork();
    };

    std::optional<cli::CCaptureLoop::Clock::time_point> deadline;
    if (args.seconds)
        deadline = cli::CCaptureLoop::Clock::now()
            + std::chrono::duration_cast<cli::CCaptureLoop::Clock::duration>(
                std::chrono::duration<double>(*args.seconds));
    std::optional<std::chrono::milliseconds> idle;
    if (args.idleExitMs)
        idle = std::chrono::milliseconds(*args.idleExitMs);
    loop.Run(handler, deadline, idle, afterWork);

    // What had arrived when the capture stopped still reaches the output (a slice at a time, as in the
    // loop). Only that much: an instrument that never pauses would keep the queue full for ever.
    const std::uint64_t arrived = port.BytesRead() + comm.GetInputCountFull();
    while (port.BytesRead() < arrived && comm.GetInputCountFull() > 0 && !output.Failed()) {
        const std::uint64_t before = port.BytesRead();
        pipeline.ReceiveWaiting();
        if (port.BytesRead() == before)
            break;
    }
    output.Flush();
    // A file still going out stops; what the line took goes out before the close purges, and a second
    // stop signal cuts that wait short.
    comm.CloseDrained(stopSignals.ReadFd());
    comm.JoinFileThread();
    const int writeError = comm.LastWriteError();
    if (writeError == EIO || writeError == ENXIO || writeError == ENODEV)
        connectionLost = true;

    if (connectionLost)
        std::cerr << "capture: the connection to " << comm.GetDevicePath() << " was lost\n";
    // A "^$F" file that did not go out whole says how much of it did not.
    if (const FileSendResult* file = comm.LastFileResult();
        file && (file->end == FileSendResult::End::Failed || file->end == FileSendResult::End::Stopped))
        std::cerr << "capture: the file " << file->path << " was cut short: " << file->NotSent() << " of "
                  << file->length << " bytes were not sent\n";
    // The window shows these in its status bar; here they would otherwise pass without a word.
    if (const std::uint64_t unsent = comm.GetDroppedWriteCount(); unsent > 0)
        std::cerr << "capture: " << unsent << " bytes could not be sent (the line took nothing in time)\n";
    int status = connectionLost ? cli::kExitConnectionLost : cli::kExitOk;
    // A file of cells that could not be written lost data: that outranks the lost connection.
    if (!cells.Close())
        status = cli::kExitIoFailed;
    if (output.Failed() && status == cli::kExitOk)
        status = cli::kExitIoFailed;
    if (rawLog && rawLog->Stopped() && status == cli::kExitOk)
        status = cli::kExitIoFailed;
    // The broker gets what waits; a second stop signal cuts that wait short.
    if (const int published = publish.Finish(stopSignals.ReadFd(), std::cerr); status == cli::kExitOk)
        status = published;
    if (output.ErrorCount() > 0 && status == cli::kExitOk)
        status = cli::kExitScriptError;
    std::cerr << "Total Bytes: " << pipeline.m_nTotalBytes << "\n";
    return status;
}

const bool registered = cli::RegisterCommand(
    cli::Command<CaptureArgs>("capture",
        "Open an instrument driver's port and print what its instrument window would show",
        {
            cli::Arg("driver", &CaptureArgs::driver, "Instrument driver file (*.tbb)").Required(),
            cli::Arg("--port", &CaptureArgs::port, "Device to open instead of the driver's connector"),
            cli::Arg(
                "--cells", &CaptureArgs::cells, "Write the worksheet cells to this CSV file, row by row"),
            cli::Arg("--xlsx", &CaptureArgs::xlsx,
                "Save the worksheet cells in this .xlsx file when the capture ends (numbers as numbers)"),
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
                "Append every byte received, exactly as received, to this file (YYYYMMDD in the name "
                "becomes the date: a new file each day)"),
        },
        RunCapture)
        .With(cli::LineOverrideArgs(&CaptureArgs::line))
        .With(cli::PublishArgDefs(&CaptureArgs::publish))
        .Footer("Stops on SIGINT or SIGTERM too, then prints the bytes received on standard error and exits "
                "as when done.\n\n"
            + cli::ExitStatusHelp({ cli::kExitOk, cli::kExitUsage, cli::kExitPortFailed, cli::kExitIoFailed,
                cli::kExitScriptError, cli::kExitConnectionLost })));

} // namespace
