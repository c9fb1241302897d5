// The driver's section of the profile: read and written key by key.
#include "instrument/ReceiveLogSettings.h"

#include "session/CSharedAppState.h"

namespace {

// Keeps a driver's timestamp and raw-log choices as text in one section of the profile. Load and
// Save use the same five keys, which must stay in step. Flags are stored as 1 or 0, and a missing
// one reads as off.
bool ReadFlag(const CSharedAppState& app, const QString& section, const char* key)
{
    return app.GetProfileText(section, QLatin1String(key), QString()).trimmed().toInt() != 0;
}

QString Flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

ReceiveLogSettings ReceiveLogSettings::Load(const CSharedAppState& app, const QString& section)
{
    ReceiveLogSettings settings;
    settings.timestamps = ReadFlag(app, section, "Timestamps");
    const QString format
        = app.GetProfileText(section, QStringLiteral("TimestampFormat"), QString()).trimmed();
    // A name that ParseStampFormat does not accept falls back to TimeOfDay; blanks around it were
    // trimmed before.
    settings.format = ParseStampFormat(format.toStdString()).value_or(StampFormat::TimeOfDay);
    settings.stampColumn = ReadFlag(app, section, "TimestampColumn");
    settings.rawLog = ReadFlag(app, section, "RawLog");
    // Taken without trimming, and an empty pattern stays empty here instead of being replaced by
    // the default.
    settings.rawLogFile = app.GetProfileText(section, QStringLiteral("RawLogFile"), QString());
    return settings;
}

void ReceiveLogSettings::Save(CSharedAppState& app, const QString& section) const
{
    app.WriteProfileText(section, QStringLiteral("Timestamps"), Flag(timestamps));
    app.WriteProfileText(section, QStringLiteral("TimestampFormat"), QLatin1String(StampFormatName(format)));
    app.WriteProfileText(section, QStringLiteral("TimestampColumn"), Flag(stampColumn));
    app.WriteProfileText(section, QStringLiteral("RawLog"), Flag(rawLog));
    app.WriteProfileText(section, QStringLiteral("RawLogFile"), rawLogFile);
}
