// The broker's state in a few words, for a status bar or a line on standard error.
#include "publish/RowPublisher.h"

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
    if (status.waiting > 0 && status.broker != PublishStatus::Broker::Connected)
        text += ", " + std::to_string(status.waiting) + (status.waiting == 1 ? " row" : " rows") + " waiting";
    return text;
}
