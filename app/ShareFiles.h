// The program's data beside it: the share/ folder next to bin/ (the build tree has the same layout), and
// the program's icon from it.
#pragma once

#include <QIcon>
#include <QString>

// <directory of the program>/../share, cleaned.
QString ShareDirectory();

// The program's icon in every size that share/icons holds, the icon theme's "vantrix" when the folder
// has none, and the platform's computer icon when neither has it.
QIcon ProgramIcon();
