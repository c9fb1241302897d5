// System texts through the file-name encoding.
#include "session/SystemText.h"

#include <QByteArray>
#include <QFile>

// Passes byte strings and QString through QFile's file-name conversion, one function for each
// direction, with no shared state.
QString SystemToQString(std::string_view text)
{
    return QFile::decodeName(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

std::string QStringToSystem(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}
