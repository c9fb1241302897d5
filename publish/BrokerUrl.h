// BrokerUrl: where rows are published, as the user writes it: mqtt://[USER@]HOST[:PORT]/TOPIC, or
// mqtts:// for TLS. The port defaults to 1883 (mqtt) or 8883 (mqtts); an IPv6 host goes in brackets;
// %XX in the user and the topic stands for that byte. A password never goes into the URL: one given
// there is refused, so that it does not end up in a shell history or a process list.
//
// Errors: ParseBrokerUrl returns nothing and says in `error` what is wrong and what the URL should
// look like.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct BrokerUrl {
    bool tls = false;
    std::string user; // empty: no login
    std::string host; // without the brackets of an IPv6 address
    int port = 1883;
    std::string topic;

    // host:port, with brackets around an IPv6 address.
    std::string HostPort() const;
    // The URL again, without the user's name encoded: for messages.
    std::string Text() const;
};

std::optional<BrokerUrl> ParseBrokerUrl(std::string_view url, std::string& error);
