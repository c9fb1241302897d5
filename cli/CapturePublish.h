// CCapturePublish: `vantrix-cli capture --publish URL`: every completed worksheet row of the capture
// goes to an MQTT broker as a JSON message, through the driver's outbox on disk. It holds the options
// (--publish, --qos, --mqtt-ca, --mqtt-password-file, --outbox-limit), collects each row's cells as the
// pipeline writes them (joined by TAB), stamps the row with the arrival of its first byte, and at the end
// waits for the broker to take what waits (a second stop signal cuts that short) and says what stays in the
// outbox.
//
// Errors: Open returns the exit code of a bad URL or option (kExitUsage), a password file that is
// refused (kExitUsage) or does not open, an outbox that cannot be opened (kExitPortFailed), with the
// message on `messages`. What happens later (the broker away, the login refused, the outbox full) is
// said on standard error as it happens, and the capture goes on.
//
// Threads: the capture loop's thread, except the notices, which the publisher's thread writes to
// standard error a line at a time.
#pragma once

#include "cli/CommandRegistry.h"
#include "pipeline/CLineStamper.h"
#include "publish/CMqttPublisher.h"
#include "publish/CRowText.h"
#include "records/CDriverParameter.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

class CReceivePipeline;

namespace cli {

struct PublishArgs {
    std::string url;
    std::string qos = "1";
    std::string caFile;
    std::string passwordFile;
    std::optional<long> outboxLimitMb;
};

class CCapturePublish {
public:
    CCapturePublish() = default;
    CCapturePublish(const CCapturePublish&) = delete;
    CCapturePublish& operator=(const CCapturePublish&) = delete;

    // Nothing to do (kExitOk, inactive) when no URL was given.
    int Open(const PublishArgs& args, const std::string& driverPath, const CDriverParameter& driver,
        std::ostream& messages);
    bool Active() const { return m_pPublisher != nullptr; }

    // The pipeline keeps the arrival of each line for the rows' time: with the capture's own stamper
    // when it shows stamps (set it first), else with one that shows none.
    void Attach(CReceivePipeline& pipeline);
    // At connect, as the capture's stamper is anchored.
    void Anchor();

    void SetCell(DWORD row, DWORD column, const CString& text);
    void EndRow(DWORD row);
    // After every notification: the rows go to the outbox on disk.
    void Flush();

    // The end of the capture: waits for the broker (until `cancelFd` is readable), stops the publisher
    // and says what was published and what waits. Returns the exit code it adds (kExitOk or kExitIoFailed
    // when rows could not be written to the outbox).
    int Finish(int cancelFd, std::ostream& messages);

private:
    std::unique_ptr<CMqttPublisher> m_pPublisher;
    std::string m_strUrl;
    CReceivePipeline* m_pPipeline = nullptr;
    CLineStamper m_silentStamper { StampFormat::None };
    // The steady clock's moment that was the wall clock's m_tWallAnchor: the rows' times.
    CLineStamper::Clock::time_point m_tSteadyAnchor;
    CLineStamper::WallClock::time_point m_tWallAnchor;
    CRowText m_row;
};

// The publishing options of capture, filled into the PublishArgs member `member`.
template <class Args> std::vector<ArgDef> PublishArgDefs(PublishArgs Args::*member)
{
    const auto arg = [member](std::string name, std::string type, auto field, std::string help) {
        ArgDef argument;
        argument.name = std::move(name);
        argument.typeName = std::move(type);
        argument.help = std::move(help);
        argument.bind = [member, field](void* args) -> ArgTarget {
            return &((static_cast<Args*>(args)->*member).*field);
        };
        return argument;
    };
    return {
        arg("--publish", "mqtt://[USER@]HOST[:PORT]/TOPIC", &PublishArgs::url,
            "Publish every worksheet row as a JSON message to this MQTT broker and topic (mqtts:// for TLS); "
            "rows wait in an outbox on disk while the broker is away"),
        arg("--qos", "", &PublishArgs::qos,
            "MQTT quality of service of the messages: 0 at most once, 1 at least once (the default), 2 "
            "exactly once")
            .OneOf({ "0", "1", "2" }),
        arg("--mqtt-ca", "FILE", &PublishArgs::caFile,
            "With mqtts://: the CA certificate (PEM) that signed the broker's certificate, instead of the "
            "system's"),
        arg("--mqtt-password-file", "FILE", &PublishArgs::passwordFile,
            "Read the broker password from this file, which only you may read (chmod 600); else "
            "VANTRIX_MQTT_PASSWORD"),
        arg("--outbox-limit", "MB", &PublishArgs::outboxLimitMb,
            "Largest size of the outbox in MiB (default 1024); rows beyond it are not published")
            .Positive(),
    };
}

} // namespace cli
