// The driver directory: where drivers are saved, "v24print.drv" lies, "^$E" command files are found
// and file dialogs start. Every use goes through DriverDirectory().
//
// Order: the environment variable VANTRIX_DRIVER_DIR; else the directory set with
// SetDriverDirectoryOverride (the application passes its profile key "DriverDirectory"); else the
// directory of the program file when it holds a driver (a *.tbb or *.drv file, "v24print.drv" among
// them: a folder copied from Windows with the program in it keeps working); else the user's data
// folder $XDG_DATA_HOME/vantrix/drivers (~/.local/share/vantrix/drivers when XDG_DATA_HOME is unset,
// empty or relative). The data folder is created on first use and seeded with the demo drivers that
// lie in <directory of the program>/../share/vantrix/drivers, in the build tree as in an installed
// tree; a folder that exists already is left as it is, so drivers the user deleted stay deleted.
//
// Errors: nothing here fails. A folder that cannot be created or seeded is still the answer; the file
// operations on it then say why they fail.
//
// Threads: any thread. The override is guarded by a mutex; the rule reads the environment and the
// file system at every call.
#pragma once

#include <string>

std::string DriverDirectory();
void SetDriverDirectoryOverride(const std::string& directory);
// DriverDirectory() + "/" + name, with the name appended unchanged.
std::string DriverPath(const std::string& name);

// What the rule looks at; DriverDirectory() fills it from the process.
struct DriverDirectorySources {
    std::string environment; // VANTRIX_DRIVER_DIR
    std::string profile; // the override
    std::string programDirectory;
    std::string dataHome; // XDG_DATA_HOME
    std::string home; // HOME
};

// The rule applied to `sources`, with the data folder created and seeded when the rule comes to it.
std::string DriverDirectoryFor(const DriverDirectorySources& sources);
