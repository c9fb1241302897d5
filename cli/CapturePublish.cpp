// The capture's rows to the broker: the options, the row's text and time, the end of the run.
#include "cli/CapturePublish.h"

#include "pipeline/CReceivePipeline.h"
#include "publish/BrokerPassword.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace cli {

namespace {

// Turns the publishing options into a running MQTT publisher and feeds it one message for each
// completed row. Open checks the options and starts the publisher; without a URL m_pPublisher
// stays null, and SetCell, EndRow, Flush and Finish then do nothing. EndRow also needs the
// pipeline that Attach stores, and its row times rest on the pair of clock readings that Anchor
// takes. Finish drains, stops and then reports, in that order.
constexpr std::chrono::milliseconds kDrainPatience { 3000 };

// One line on standard error in one write: the publisher's thread writes these while the capture's
// thread prints its own lines.
void WriteLine(const std::string& text)
{
    // Joined before writing, so that one call normally carries the whole line; the loop goes round
    // again only after a partial write or an interrupted call.
    const std::string line = "capture: " + text + "\n";
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(2, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

int CCapturePublish::Open(const PublishArgs& args, const std::string& driverPath,
    const CDriverParameter& driver, std::ostream& messages)
{
    if (args.url.empty()) {
        // An explicit --qos 1 equals the default and passes here without a URL; --qos 2 alone ends
        // with kExitUsage.
        const std::pair<const char*, bool> given[] = { { "--qos", args.qos != "1" },
            { "--mqtt-ca", !args.caFile.empty() }, { "--mqtt-password-file", !args.passwordFile.empty() },
            { "--outbox-limit", args.outboxLimitMb.has_value() } };
        for (const auto& [option, isGiven] : given)
            if (isGiven) {
                messages << "capture: " << option << " needs --publish URL\n";
                return kExitUsage;
            }
        return kExitOk;
    }
    MqttSettings settings;
    std::string error;
    const std::optional<BrokerUrl> url = ParseBrokerUrl(args.url, error);
    if (!url) {
        messages << "capture: " << error << "\n";
        return kExitUsage;
    }
    settings.url = *url;
    if (!args.caFile.empty() && !url->tls) {
        messages << "capture: --mqtt-ca is for a TLS broker: give an mqtts:// URL\n";
        return kExitUsage;
    }
    if (!args.caFile.empty()) {
        // Opened only to find out now whether it can be read, with errno's reason in the message;
        // the publisher gets the path, not this descriptor.
        const int fd = ::open(args.caFile.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            messages << "capture: cannot open the CA file " << args.caFile << ": " << std::strerror(errno)
                     << "\n";
            return kExitPortFailed;
        }
        ::close(fd);
        settings.caFile = args.caFile;
    }
    // The file wins over the environment variable. A URL without a user is an error with the file,
    // but merely leaves the variable unused, since that may be set for other runs.
    if (!args.passwordFile.empty()) {
        if (url->user.empty()) {
            messages << "capture: a password needs a user name: give mqtt://USER@HOST/TOPIC\n";
            return kExitUsage;
        }
        std::string password;
        if (!ReadPasswordFile(args.passwordFile, password, error)) {
            messages << "capture: " << error << "\n";
            return kExitUsage;
        }
        settings.password = std::move(password);
        settings.passwordOrigin = "read from " + args.passwordFile;
    } else if (auto fromEnvironment = PasswordFromEnvironment(); fromEnvironment && !url->user.empty()) {
        settings.password = std::move(fromEnvironment);
        settings.passwordOrigin = std::string("taken from ") + kPasswordVariable;
    } else if (!url->user.empty()) {
        settings.passwordOrigin
            = std::string("none was given: set ") + kPasswordVariable + " or give --mqtt-password-file";
    }
    // Needs exactly one digit, which the option's OneOf list ensures: "2" gives '2' - '0' = 2.
    settings.qos = args.qos[0] - '0';
    // MiB to bytes: 1024 << 20 is 1073741824. The option accepts only positive numbers, so the
    // cast to unsigned cannot turn a negative one into a huge limit.
    if (args.outboxLimitMb)
        settings.outboxLimit = static_cast<std::uint64_t>(*args.outboxLimitMb) << 20;
    settings.outboxDir = OutboxDirFor(driverPath);
    m_strUrl = url->Text();
    settings.driverName = driver.m_strName;
    settings.driverFile = driver.m_strFileName;
    m_pPublisher = std::make_unique<CMqttPublisher>(std::move(settings));
    // Set before Start, so that a notice raised as soon as the publisher runs already has its way
    // out.
    m_pPublisher->SetNotice(WriteLine);
    if (!m_pPublisher->Start(error)) {
        messages << "capture: " << error << "\n";
        // Makes Active() false again, so a failed start looks like no publisher to the other
        // methods.
        m_pPublisher.reset();
        return kExitPortFailed;
    }
    if (const std::uint64_t earlier = m_pPublisher->WaitingAtStart())
        messages << "capture: " << RowsText(earlier) << " of an earlier run wait in the outbox "
                 << m_pPublisher->OutboxDir() << "; they go out first\n";
    return kExitOk;
}

void CCapturePublish::Attach(CReceivePipeline& pipeline)
{
    m_pPipeline = &pipeline;
    // A stamper that is already set prints the capture's timestamps; replacing it here would lose
    // them.
    if (!pipeline.LineStamper())
        pipeline.SetLineStamper(&m_silentStamper);
}

void CCapturePublish::Anchor()
{
    // The two clocks are read back to back because EndRow treats them as one moment: a gap between
    // the readings would shift the time of every row by as much.
    m_tSteadyAnchor = CLineStamper::Clock::now();
    m_tWallAnchor = CLineStamper::WallClock::now();
    m_silentStamper.Anchor(m_tSteadyAnchor, m_tWallAnchor);
}

void CCapturePublish::SetCell(DWORD row, DWORD column, const CString& text)
{
    // Without a publisher EndRow never takes the row out of m_row, so cells are not collected
    // either.
    if (m_pPublisher)
        m_row.SetCell(row, column, text);
}

void CCapturePublish::EndRow(DWORD row)
{
    if (!m_pPublisher || !m_pPipeline)
        return;
    // The wall time is the anchor plus the steady time since then: with anchors at 500 s and
    // 14:00:00, a line begun at 502.25 s is stamped 14:00:02.25. Setting the system clock during
    // the capture therefore does not move the rows' times.
    const auto firstByte = m_tWallAnchor
        + std::chrono::duration_cast<CLineStamper::WallClock::duration>(
            m_pPipeline->LineStart() - m_tSteadyAnchor);
    m_pPublisher->PublishRow(row, firstByte, m_row.Take(row));
}

void CCapturePublish::Flush()
{
    if (m_pPublisher)
        m_pPublisher->Flush();
}

int CCapturePublish::Finish(int cancelFd, std::ostream& messages)
{
    if (!m_pPublisher)
        return kExitOk;
    m_pPublisher->Drain(cancelFd, kDrainPatience);
    m_pPublisher->Stop();
    // Read after Drain and Stop, so that the counts include what the broker took during the wait.
    const PublishStatus status = m_pPublisher->Status();
    messages << "capture: " << RowsText(status.acknowledged) << " published to " << m_strUrl;
    if (status.waiting > 0)
        messages << "; " << RowsText(status.waiting) << " wait in the outbox " << m_pPublisher->OutboxDir()
                 << " for the next capture with this driver";
    messages << "\n";
    if (status.notPublished > 0)
        messages << "capture: " << RowsText(status.notPublished)
                 << " were not published: the outbox was full\n";
    if (status.lostToWrites > 0)
        messages << "capture: " << RowsText(status.lostToWrites)
                 << " were not published: they could not be written to the outbox\n";
    // Only rows lost to failed writes change the exit code; rows still waiting, or turned away by
    // a full outbox, are reported but leave kExitOk.
    return status.lostToWrites > 0 ? kExitIoFailed : kExitOk;
}

} // namespace cli
