// Where unsaved work goes when Vantrix is ended and nobody can be asked about it (SIGTERM at logout, a
// second Ctrl-C): the recovery folder $XDG_STATE_HOME/vantrix/recovery (~/.local/state/vantrix/recovery
// when the variable is not set). Each file is stamped with the time of the exit ("2025-01-31 14-03-07
// Book1.xlsx"), and no file there is ever replaced. Window texts and workbooks go there, and so does a
// driver that could not be written back ("… Balance.tbb"). The next start opens the texts and workbooks
// again, and says where everything lies.
//
// Threads: the user-interface thread.
#pragma once

#include <QDateTime>
#include <QString>

QString RecoveryFolder();
// A path in the recovery folder (made when it is missing) for `name` kept at `when`, that no file has
// yet; empty when the folder cannot be made.
QString RecoveryPath(const QString& name, const QDateTime& when);
// Whether the next start opens a kept file again (a text or a workbook) rather than only naming it (a
// driver).
bool IsReopenedAtStart(const QString& path);
// What the next start says in pane 0 of what the last exit kept: the file names of those it opened again
// and of those it only names.
QString RecoveredFilesText(const QStringList& opened, const QStringList& named);
