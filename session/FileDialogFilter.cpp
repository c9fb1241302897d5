// File dialog name filters from the string table's filter texts.
#include "session/FileDialogFilter.h"

QStringList FileDialogFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts[i + 1];
        pattern.replace(QLatin1String("*.*"), QLatin1String("*"));
        filters << parts[i].section(QLatin1Char('('), 0, 0) + QLatin1Char('(') + pattern + QLatin1Char(')');
    }
    return filters;
}
