// The file format of the profile: Qt's INI format, with section names written as they read. Qt's own
// writer encodes a space in a section name ("[Recent%20File%20List]"); this one writes
// "[Recent File List]", and reads either form.
#pragma once

#include <QSettings>

// Registered with QSettings on first use.
QSettings::Format ProfileFormat();
