// IRowPublisher: what a window or the capture gives its completed worksheet rows to, so that they reach
// other systems (the lab network's broker), and the broker's state it shows ("broker: connected",
// "broker: away, 312 rows waiting").
//
// Errors: none are thrown; what goes wrong is in Status() and, as a sentence for the user, in the
// publisher's notices.
//
// Threads: PublishRow and Flush on the host's thread (the window's), which they never hold up for the
// network: a row goes into the outbox on disk, and the publisher's own thread sends it. Status may be
// called from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

struct PublishStatus {
    enum class Broker { Connecting, Connected, Away, LoginRefused, TlsFailed };
    Broker broker = Broker::Connecting;
    std::uint64_t waiting = 0; // rows in the outbox the broker has not acknowledged
    std::uint64_t acknowledged = 0; // rows acknowledged in this run
    std::uint64_t notPublished = 0; // rows refused by a full outbox
    std::uint64_t lostToWrites = 0; // rows whose write to the outbox failed
    std::string problem; // why the broker is away, as a sentence; empty when connected
};

// "1 row", "1,234 rows".
std::string RowsText(std::uint64_t rows);

// "broker: connected", "broker: away, 312 rows waiting", "broker: login refused, 3 rows waiting", ...
std::string BrokerStateText(const PublishStatus& status);

class IRowPublisher {
public:
    virtual ~IRowPublisher() = default;
    // A completed worksheet row: its number, the arrival of its first byte, and its cells as the
    // worksheet got them, joined by TAB (Windows-1252).
    virtual void PublishRow(
        std::uint64_t row, std::chrono::system_clock::time_point firstByte, std::string_view text)
        = 0;
    // The rows given so far go to disk now: call it when a notification's work is done, as the capture
    // writes its output then. Rows also go once enough of them wait.
    virtual void Flush() = 0;
    virtual PublishStatus Status() const = 0;
};
