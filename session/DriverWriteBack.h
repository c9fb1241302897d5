// Writing a driver file for a window or a driver command: through the atomic writer of records/, a
// damaged original kept first as NAME.bak (NAME.1.bak and so on when an earlier backup is there: no
// backup is ever overwritten), and a write that fails said in a message box that names the file and the
// reason and offers another file name, until one works or the user gives up. Where nobody can be asked
// (the exit of a logout), the caller's failure handler names another place without a question.
//
// Threads: the user-interface thread only.
#pragma once

#include "records/DriverFiles.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>

class QWidget;

struct DriverWriteResult {
    bool written = false; // a driver file was written at `path`
    std::string path;
    std::string backupPath; // where the damaged original was kept, or empty
    QString status; // for the status bar
};

// Asks for a file name to save under (a save dialog); nothing for Cancel.
using SavePathChooser
    = std::function<std::optional<std::string>(QWidget* parent, const std::string& suggestion)>;
// Writes the driver's records to the path given.
using DriverWriter = std::function<DriverFileResult(const std::string& path)>;
// What follows a write to `path` that failed (`failure` says why): the path to try next, or nothing to
// give up.
using WriteFailureHandler
    = std::function<std::optional<std::string>(const std::string& path, const DriverFileResult& failure)>;

// `damagedOriginal` names the file the records were read from when it could not be read to its end; it
// is kept as a backup when `path` is that file. A write that fails goes on at the path that onFailure
// gives, until one works or onFailure gives none.
DriverWriteResult WriteDriverFile(std::string path, const std::string& damagedOriginal,
    const WriteFailureHandler& onFailure, const DriverWriter& write);
// The failure said in a message box over `parent` that names the file and the reason and offers
// another file name (chooseOther).
WriteFailureHandler AskForAnotherName(QWidget* parent, SavePathChooser chooseOther);
// The two together: the write of a window or a driver command that someone is there to answer.
DriverWriteResult WriteDriverFile(QWidget* parent, std::string path, const std::string& damagedOriginal,
    const SavePathChooser& chooseOther, const DriverWriter& write);

// Keeps the bytes of the driver at `path` as NAME.bak (NAME.1.bak and so on when an earlier backup is
// there), whose path goes to `backupPath`; the result of reading or writing them.
DriverFileResult KeepDriverBackup(const std::string& path, std::string& backupPath);

// Whether both paths name one file that exists.
bool IsSameFile(const std::string& a, const std::string& b);
