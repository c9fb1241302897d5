// Where unsaved work goes when Vantrix is ended and nobody can be asked about it (SIGTERM at logout, a
// second Ctrl-C): the recovery folder $XDG_STATE_HOME/vantrix/recovery (~/.local/state/vantrix/recovery
// when the variable is not set). Each file is stamped with the time of the exit ("2025-01-31 14-03-07
// Book1.xlsx"), and no file there is ever replaced. The next start opens what the last exit kept and says
// where it lies.
//
// Threads: the user-interface thread.
#pragma once

#include <QDateTime>
#include <QString>

QString RecoveryFolder();
// A path in the recovery folder (made when it is missing) for `name` kept at `when`, that no file has
// yet; empty when the folder cannot be made.
QString RecoveryPath(const QString& name, const QDateTime& when);
