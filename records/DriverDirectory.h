// The driver directory: where drivers are saved, "v24print.drv" lies, "^$E" command files are found
// and file dialogs start. Every use goes through DriverDirectory().
//
// Order: the environment variable VANTRIX_DRIVER_DIR; else the directory set with
// SetDriverDirectoryOverride (the application passes its profile key "DriverDirectory"); else the
// directory of the program file.
#pragma once

#include <string>

std::string DriverDirectory();
void SetDriverDirectoryOverride(const std::string& directory);
// DriverDirectory() + "/" + name, with the name appended unchanged.
std::string DriverPath(const std::string& name);
