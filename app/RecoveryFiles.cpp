// The recovery folder and its file names.
#include "app/RecoveryFiles.h"

#include "records/DriverKind.h"
#include "session/SystemText.h"

#include <QDir>
#include <QFileInfo>

// Builds stamped paths for work kept at an exit, tells by name which kept files are reopened, and
// words the report on them. RecoveryPath and RecoveredFilesText both ask RecoveryFolder for the
// place, so the report matches it while XDG_STATE_HOME stays the same. Only the folder is created
// here; writing the files is left to the caller.
QString RecoveryFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // Set but empty counts as not set.
    if (state.isEmpty())
        state = QDir::home().filePath(QStringLiteral(".local/state"));
    return QDir(state).filePath(QStringLiteral("vantrix/recovery"));
}

QString RecoveryPath(const QString& name, const QDateTime& when)
{
    const QDir folder(RecoveryFolder());
    if (!folder.mkpath(QStringLiteral(".")))
        return {};
    // Sorts by time as plain text; files kept within one second share a stamp.
    const QString stamp = when.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    // A file name has no slash, whatever the window's title holds.
    QString safe = name;
    safe.replace(QLatin1Char('/'), QLatin1Char('_'));
    QString path = folder.filePath(stamp + QLatin1Char(' ') + safe);
    // A taken "Book1.xlsx" becomes "Book1 (2).xlsx", then "(3)". The path is only tested, not
    // reserved, so write each file before asking for the next.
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

bool IsReopenedAtStart(const QString& path)
{
    // Goes by the name alone: whatever is not recognised as a driver is reopened.
    return DriverKindOfName(QStringToSystem(path)) == DriverKind::None;
}

QString RecoveredFilesText(const QStringList& opened, const QStringList& named)
{
    QStringList described;
    for (const QString& name : named)
        described << QStringLiteral(
            "%1 (a driver that could not be written back; put it in place of the driver to keep its changes)")
                         .arg(name);
    const QString start
        = QStringLiteral("Vantrix was ended last time with work nobody could be asked to save.");
    if (opened.isEmpty() && described.isEmpty())
        return {};
    if (opened.isEmpty())
        return QStringLiteral("%1 It was kept in %2: %3.")
            .arg(start, RecoveryFolder(), described.join(QStringLiteral(", ")));
    QString text = QStringLiteral("%1 It was kept in %2 and is open again: %3.")
                       .arg(start, RecoveryFolder(), opened.join(QStringLiteral(", ")));
    if (!described.isEmpty())
        text += QStringLiteral(" Kept there as well: %1.").arg(described.join(QStringLiteral(", ")));
    return text;
}
