// Parsing the broker URL of the publisher.
#include "publish/BrokerUrl.h"

#include <charconv>

namespace {

constexpr const char* kForm = "mqtt://[USER@]HOST[:PORT]/TOPIC or mqtts://...";

// The -1 for a character that is no hexadecimal digit is what PercentDecode tests for; real digits
// give 0 to 15.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// %XX decoded; false on a % without two hexadecimal digits.
bool PercentDecode(std::string_view text, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // A position past the end counts as a bad digit, so "%4" at the end of the text is refused
        // without reading beyond it.
        const int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0)
            return false;
        // "%2F" gives 2 * 16 + 15 = 47, the slash. Skipping two here and one in the loop header
        // moves past all three characters.
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

// The constant false lets a parser set its reason and leave in one return statement.
bool Fail(std::string& error, const std::string& what)
{
    error = what;
    return false;
}

// Fills url.host and, only when a port is given, url.port; otherwise the port the caller set for
// the scheme stands.
bool ParseHostPort(std::string_view part, BrokerUrl& url, std::string& error)
{
    std::string_view host = part;
    std::string_view port;
    if (!part.empty() && part.front() == '[') {
        const std::size_t close = part.find(']');
        if (close == std::string_view::npos)
            return Fail(error, "the IPv6 address has no closing ]");
        // For "[::1]:1883" the bracket closes at index 4, so three characters, "::1", become the
        // host and ":1883" is left for the port.
        host = part.substr(1, close - 1);
        const std::string_view rest = part.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return Fail(error, "after the ] of the address only :PORT may follow");
            port = rest.substr(1);
            if (port.empty())
                return Fail(error, "the port after the : is missing");
        }
    } else if (const std::size_t colon = part.rfind(':'); colon != std::string_view::npos) {
        // The split is at the last colon. An IPv6 address without brackets, such as "::1", leaves
        // ":" as host here, and the character check below refuses it.
        host = part.substr(0, colon);
        port = part.substr(colon + 1);
        if (port.empty())
            return Fail(error, "the port after the : is missing");
    }
    if (host.empty())
        return Fail(error, "the host name is missing");
    // A colon is accepted only in a bracketed host, which HostPort relies on. part.front() is
    // valid because a host that is not empty implies a `part` that is not empty.
    for (const char c : host)
        if (c == '/' || c == '@' || c == ' ' || c == '[' || c == ']' || (c == ':' && part.front() != '['))
            return Fail(error, "the host name \"" + std::string(host) + "\" is not a host name");
    url.host = host;
    if (!port.empty()) {
        int value = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        // from_chars stops at the first character that is not part of the number, so comparing
        // `end` refuses "1883x"; a value too large for int comes back in `ec`.
        if (ec != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535)
            return Fail(error, "the port \"" + std::string(port) + "\" is not a number from 1 to 65535");
        url.port = value;
    }
    return true;
}

// The checks run on the decoded topic, so "%23" is refused just like a plain #, and the length
// counts decoded bytes.
bool ParseTopic(std::string_view path, BrokerUrl& url, std::string& error)
{
    if (!PercentDecode(path, url.topic))
        return Fail(error, "the topic holds a % that is not followed by two hexadecimal digits");
    if (url.topic.empty())
        return Fail(error, "the topic after the host is missing");
    for (const char c : url.topic) {
        if (c == '+' || c == '#')
            return Fail(error,
                "the topic \"" + url.topic + "\" holds the wildcard " + std::string(1, c)
                    + ", which subscribers use; a publisher names one topic");
        if (c == '\0')
            return Fail(error, "the topic holds a zero byte");
    }
    // MQTT sends a topic with a two-byte length, which cannot express more than 65,535.
    if (url.topic.size() > 65535)
        return Fail(error, "the topic is longer than 65,535 bytes");
    return true;
}

} // namespace

std::string BrokerUrl::HostPort() const
{
    // A colon in the host marks an IPv6 address, whose brackets were removed in parsing; they go
    // back on so that the port stays distinguishable: "[::1]:1883".
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::string BrokerUrl::Text() const
{
    // User and topic appear decoded, so a topic given as "a%20b" shows a space.
    return std::string(tls ? "mqtts://" : "mqtt://") + (user.empty() ? "" : user + "@") + HostPort() + "/"
        + topic;
}

std::optional<BrokerUrl> ParseBrokerUrl(std::string_view text, std::string& error)
{
    BrokerUrl url;
    std::string why;
    const auto fail = [&](const std::string& reason) {
        error = "the broker URL \"" + std::string(text) + "\" is not valid: " + reason + " (give " + kForm
            + ")";
        return std::nullopt;
    };
    std::string_view rest = text;
    if (rest.substr(0, 7) == "mqtt://") {
        rest.remove_prefix(7);
    } else if (rest.substr(0, 8) == "mqtts://") {
        rest.remove_prefix(8);
        url.tls = true;
        // Set before the authority is parsed, so that an explicit :PORT still replaces it.
        url.port = 8883;
    } else {
        return fail("it must begin with mqtt:// or mqtts://");
    }
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos)
        return fail("the topic is missing");
    std::string_view authority = rest.substr(0, slash);
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view user = authority.substr(0, at);
        if (user.find(':') != std::string_view::npos) {
            // This message is set directly because fail() quotes the whole URL, which would repeat
            // the password in the error text.
            error = "a password does not go into the broker URL, where the shell history and the process "
                    "list keep it: give it in VANTRIX_MQTT_PASSWORD or in a file named by "
                    "--mqtt-password-file";
            return std::nullopt;
        }
        if (!PercentDecode(user, url.user) || url.user.empty())
            return fail("the user name before the @ is empty or holds a bad %");
        authority = authority.substr(at + 1);
    }
    // The host is checked first and || stops at the first failure, so `why` holds that one reason.
    if (!ParseHostPort(authority, url, why) || !ParseTopic(rest.substr(slash + 1), url, why))
        return fail(why);
    return url;
}
