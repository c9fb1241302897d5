// The recovery folder and its file names.
#include "app/RecoveryFiles.h"

#include <QDir>
#include <QFileInfo>

QString RecoveryFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty())
        state = QDir::home().filePath(QStringLiteral(".local/state"));
    return QDir(state).filePath(QStringLiteral("vantrix/recovery"));
}

QString RecoveryPath(const QString& name, const QDateTime& when)
{
    const QDir folder(RecoveryFolder());
    if (!folder.mkpath(QStringLiteral(".")))
        return {};
    const QString stamp = when.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    // A file name has no slash, whatever the window's title holds.
    QString safe = name;
    safe.replace(QLatin1Char('/'), QLatin1Char('_'));
    QString path = folder.filePath(stamp + QLatin1Char(' ') + safe);
    for (int n = 2; QFileInfo::exists(path); ++n) {
        const QFileInfo info(safe);
        path = folder.filePath(
            QStringLiteral("%1 %2 (%3)%4")
                .arg(stamp, info.completeBaseName())
                .arg(n)
                .arg(info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix()));
    }
    return path;
}
