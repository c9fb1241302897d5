// Qt's INI reader and writer behind the profile, with readable section names.
#include "app/ProfileFormat.h"

#include <QFile>
#include <QTemporaryFile>

namespace {

// Qt's INI code works on files only, so a profile passes through a private temporary file (mode 0600)
// on its way in and out: every value keeps the exact form Qt gives it.
bool ReadProfile(QIODevice& device, QSettings::SettingsMap& map)
{
    QTemporaryFile file;
    if (!file.open() || file.write(device.readAll()) < 0 || !file.flush())
        return false;
    const QSettings ini(file.fileName(), QSettings::IniFormat);
    for (const QString& key : ini.allKeys())
        map.insert(key, ini.value(key));
    return ini.status() == QSettings::NoError;
}

bool WriteProfile(QIODevice& device, const QSettings::SettingsMap& map)
{
    QTemporaryFile file;
    if (!file.open())
        return false;
    file.close();
    {
        QSettings ini(file.fileName(), QSettings::IniFormat);
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            ini.setValue(it.key(), it.value());
        ini.sync();
        if (ini.status() != QSettings::NoError)
            return false;
    }
    QFile written(file.fileName());
    if (!written.open(QIODevice::ReadOnly))
        return false;
    QByteArray text;
    for (QByteArray line : written.readAll().split('\n')) {
        // Only a space is given back to section names: Qt reads it as written, and no other character
        // of a name is touched.
        if (line.startsWith('[') && line.trimmed().endsWith(']'))
            line.replace("%20", " ");
        text += line + '\n';
    }
    text.chop(1);
    return device.write(text) == text.size();
}

} // namespace

QSettings::Format ProfileFormat()
{
    static const QSettings::Format format
        = QSettings::registerFormat(QStringLiteral("ini"), ReadProfile, WriteProfile);
    return format;
}
