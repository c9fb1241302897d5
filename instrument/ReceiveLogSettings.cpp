// The driver's section of the profile: read and written key by key.
#include "instrument/ReceiveLogSettings.h"

#include "instrument/CSharedAppState.h"

namespace {

bool ReadFlag(const CSharedAppState& app, const QString& section, const char* key)
{
    return app.GetProfileString(section, QLatin1String(key), QString()).trimmed().toInt() != 0;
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
        = app.GetProfileString(section, QStringLiteral("TimestampFormat"), QString()).trimmed();
    settings.format = ParseStampFormat(format.toStdString()).value_or(StampFormat::TimeOfDay);
    settings.stampColumn = ReadFlag(app, section, "TimestampColumn");
    settings.rawLog = ReadFlag(app, section, "RawLog");
    settings.rawLogFile = app.GetProfileString(section, QStringLiteral("RawLogFile"), QString());
    return settings;
}

void ReceiveLogSettings::Save(CSharedAppState& app, const QString& section) const
{
    app.WriteProfileString(section, QStringLiteral("Timestamps"), Flag(timestamps));
    app.WriteProfileString(
        section, QStringLiteral("TimestampFormat"), QLatin1String(StampFormatName(format)));
    app.WriteProfileString(section, QStringLiteral("TimestampColumn"), Flag(stampColumn));
    app.WriteProfileString(section, QStringLiteral("RawLog"), Flag(rawLog));
    app.WriteProfileString(section, QStringLiteral("RawLogFile"), rawLogFile);
}
