// The broker's state in a few words, for a status bar or a line on standard error.
#include "publish/RowPublisher.h"

// Turns a publisher's status into one short line, the broker's state first and then the backlog,
// whose count RowsText groups in threes and gives a singular or plural noun.
std::string RowsText(std::uint64_t rows)
{
    const std::string digits = std::to_string(rows);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where a multiple of three digits is left: 1234 gets one at i = 1, with
        // three left. The test i > 0 keeps 312 from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped + (rows == 1 ? " row" : " rows");
}

std::string BrokerStateText(const PublishStatus& status)
{
    std::string text = "broker: ";
    switch (status.broker) {
    case PublishStatus::Broker::Connecting:
        text += "connecting";
        break;
    case PublishStatus::Broker::Connected:
        text += "connected";
        break;
    case PublishStatus::Broker::Away:
        text += "away";
        break;
    case PublishStatus::Broker::LoginRefused:
        text += "login refused";
        break;
    case PublishStatus::Broker::TlsFailed:
        text += "certificate not accepted";
        break;
    }
    // While the broker is connected a backlog is left out, even when rows still wait.
    if (status.waiting > 0 && status.broker != PublishStatus::Broker::Connected)
        text += ", " + RowsText(status.waiting) + " waiting";
    return text;
}
