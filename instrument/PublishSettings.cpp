// The driver's publishing settings: the profile's keys, and the broker URL made of the dialog's fields.
#include "instrument/PublishSettings.h"

#include "session/CSharedAppState.h"

#include <QFile>
#include <QFileInfo>

#include <cctype>

namespace {

// Moves the publishing settings between the profile and memory, and turns them into a checked
// broker URL. Load reads each key as text and replaces numbers that do not parse or are out of
// range, while Save writes the fields as they stand. Broker tests the fields one after another,
// joins broker, user and topic into one URL for ParseBrokerUrl, and stops at the first thing
// wrong. The helpers above it escape the parts of that URL and reword the parser's message for the
// dialog.
QString Read(const CSharedAppState& app, const QString& section, const char* key)
{
    return app.GetProfileText(section, QLatin1String(key), QString());
}

// Both bounds are allowed, and a value outside them gives the fallback, not the nearest bound: for
// PublishQos (fallback 1, range 0 to 2) a stored 2 stays 2, but 3 becomes 1. A missing key reads
// as empty text, which fails toInt and gives the fallback too.
int ReadInt(
    const CSharedAppState& app, const QString& section, const char* key, int fallback, int low, int high)
{
    bool ok = false;
    const int value = Read(app, section, key).trimmed().toInt(&ok);
    return ok && value >= low && value <= high ? value : fallback;
}

// Every byte but the unreserved ones as %XX, so that a user name may hold '@', ':' or '/'.
std::string EncodeUser(const QString& user)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    for (const char c : user.toUtf8()) {
        // Without the cast, a UTF-8 byte from 0x80 up could be negative, which neither isalnum nor
        // the index into kHex can take. '@' is 0x40 and comes out as %40.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

// The topic as typed: only its % stands for itself.
std::string EncodeTopic(const QString& topic)
{
    // lab/50% becomes lab/50%25, while slashes pass unchanged, so the topic keeps its levels.
    std::string out;
    for (const char c : topic.toUtf8())
        out += c == '%' ? std::string("%25") : std::string(1, c);
    return out;
}

// The reason of ParseBrokerUrl's message ("the broker URL "..." is not valid: REASON (give ...)"), which
// names the URL made of all the fields; the dialog names the field instead.
QString Reason(const std::string& error)
{
    const std::string marker = " is not valid: ";
    const std::size_t from = error.find(marker);
    // The last " (give " ends the reason, so the same words earlier in the message do not cut it
    // short.
    const std::size_t to = error.rfind(" (give ");
    if (from == std::string::npos || to == std::string::npos || to < from)
        return QString::fromStdString(error);
    return QString::fromStdString(error.substr(from + marker.size(), to - from - marker.size()));
}

QString Sentence(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

} // namespace

PublishSettings PublishSettings::Load(const CSharedAppState& app, const QString& section)
{
    PublishSettings settings;
    // Text that is not a number converts to 0, so a missing or garbled key leaves publishing off.
    settings.publish = Read(app, section, "Publish").trimmed().toInt() != 0;
    settings.broker = Read(app, section, "PublishBroker");
    settings.topic = Read(app, section, "PublishTopic");
    settings.qos = ReadInt(app, section, "PublishQos", 1, 0, 2);
    settings.caFile = Read(app, section, "PublishCaFile");
    settings.user = Read(app, section, "PublishUser");
    settings.outboxLimitMb
        = ReadInt(app, section, "OutboxLimitMB", kDefaultOutboxLimitMb, 1, kMaxOutboxLimitMb);
    return settings;
}

void PublishSettings::Save(CSharedAppState& app, const QString& section) const
{
    app.WriteProfileText(
        section, QStringLiteral("Publish"), publish ? QStringLiteral("1") : QStringLiteral("0"));
    app.WriteProfileText(section, QStringLiteral("PublishBroker"), broker);
    app.WriteProfileText(section, QStringLiteral("PublishTopic"), topic);
    app.WriteProfileText(section, QStringLiteral("PublishQos"), QString::number(qos));
    app.WriteProfileText(section, QStringLiteral("PublishCaFile"), caFile);
    app.WriteProfileText(section, QStringLiteral("PublishUser"), user);
    app.WriteProfileText(section, QStringLiteral("OutboxLimitMB"), QString::number(outboxLimitMb));
}

// `error` and `field` are written only on failure; after a success they hold whatever the caller
// put there.
std::optional<BrokerUrl> PublishSettings::Broker(QString& error, Field* field) const
{
    const QString address = broker.trimmed();
    Field about = Field::Broker;
    // The lambda holds `about` by reference and reports its value at the moment of failure, so
    // `about` has to move on before the checks of the next field begin.
    const auto fail = [&error, &about, field](const QString& message) {
        error = message;
        if (field)
            *field = about;
        return std::nullopt;
    };
    if (address.isEmpty())
        return fail(
            QStringLiteral("Give the broker, for example mqtt://broker.lab or mqtts://broker.lab:8883."));
    QString scheme;
    // At most one scheme can match, because the fifth character is ':' in one and 's' in the
    // other. `scheme` takes the lower-case constant, however the operator typed it.
    for (const QString& known : { QStringLiteral("mqtt://"), QStringLiteral("mqtts://") })
        if (address.startsWith(known, Qt::CaseInsensitive))
            scheme = known;
    if (scheme.isEmpty())
        return fail(QStringLiteral("The broker \"%1\" must begin with mqtt:// or mqtts:// (TLS), for example "
                                   "mqtt://broker.lab.")
                        .arg(address));
    QString authority = address.mid(scheme.size());
    if (const qsizetype slash = authority.indexOf(QLatin1Char('/')); slash >= 0) {
        if (slash + 1 < authority.size())
            return fail(QStringLiteral("The broker \"%1\" names the broker only: put the topic \"%2\" in the "
                                       "Topic field.")
                            .arg(address, authority.mid(slash + 1)));
        authority.truncate(slash);
    }
    // Everything before the last '@' counts as the login: in u:p@q@host that is u:p@q, and its
    // colon marks a password. The message for that case does not repeat what was typed.
    if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0) {
        if (authority.left(at).contains(QLatin1Char(':')))
            return fail(QStringLiteral("A password does not go into the broker URL, where the profile would "
                                       "keep it in the clear: give the user in the User field, and Vantrix "
                                       "asks for the password when it connects."));
        return fail(QStringLiteral("The user \"%1\" goes in the User field, not in the broker URL.")
                        .arg(authority.left(at)));
    }
    const QString trimmedTopic = topic.trimmed();
    about = Field::Topic;
    if (trimmedTopic.isEmpty())
        return fail(
            QStringLiteral("Give the topic the rows are published on, for example lab/bench3/balance."));

    const std::string url = scheme.toLower().toStdString() + (user.isEmpty() ? "" : EncodeUser(user) + "@")
        + authority.toStdString() + "/" + EncodeTopic(trimmedTopic);
    std::string parseError;
    std::optional<BrokerUrl> parsed = ParseBrokerUrl(url, parseError);
    if (!parsed) {
        const QString reason = Reason(parseError);
        // `about` is still Topic at this point, so a reason about the topic needs no new field;
        // for others the opening words decide between User and Broker.
        if (reason.startsWith(QLatin1String("the topic")))
            return fail(Sentence(reason));
        about = reason.startsWith(QLatin1String("the user")) ? Field::User : Field::Broker;
        return fail(Sentence(QStringLiteral("The broker \"%1\" is not valid: %2").arg(address, reason)));
    }
    about = Field::CaFile;
    if (!caFile.isEmpty()) {
        if (!parsed->tls)
            return fail(
                QStringLiteral("A CA file is for a TLS broker: give an mqtts:// broker, or leave the CA "
                               "file empty."));
        const QFileInfo info(caFile);
        if (!info.exists())
            return fail(QStringLiteral("The CA file %1 does not exist.").arg(caFile));
        if (!info.isFile())
            return fail(QStringLiteral("The CA file %1 is not a file.").arg(caFile));
        // Opened only to learn whether it can be read: the content is not looked at here, and
        // QFile closes it on return.
        QFile file(caFile);
        if (!file.open(QIODevice::ReadOnly))
            return fail(
                QStringLiteral("The CA file %1 cannot be opened: %2.").arg(caFile, file.errorString()));
    }
    return parsed;
}
