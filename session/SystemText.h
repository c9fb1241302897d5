// System texts at the widget edge: paths, file names, errno messages and the sentences of the core that
// name them, in the file-name encoding of the system (UTF-8 here), and file dialogs' paths back to
// bytes. Driver and line texts are Windows-1252 and go through Cp1252Text.h instead: a path decoded as
// Windows-1252 shows "Mesures-été" as "Mesures-Ã©tÃ©".
#pragma once

#include <QString>

#include <string>
#include <string_view>

QString SystemToQString(std::string_view text);
std::string QStringToSystem(const QString& text);
