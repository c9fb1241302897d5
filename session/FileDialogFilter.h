// The name filters of a file dialog, made from a filter text of the string table.
#pragma once

#include <QString>
#include <QStringList>

// "Description (*.ext)|*.ext||" gives one "Description (pattern)" per pair of the text. "*.*" stands for
// every file, which a Linux file dialog writes "*".
QStringList FileDialogFilters(const QString& filter);
