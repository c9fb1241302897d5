// The four driver commands of the main frame as functions: Add Instrument, Modify Instrument, Add
// Terminal and Modify Terminal. Each makes or reads the records, runs its sheet, and writes the
// confirmed driver through the atomic writer of records/. The main frame supplies the file dialogs
// and shows the result's status text.
//
// Instrument drivers are written as the driver directory plus the General page's file name, whatever
// directory a modified driver was read from. A driver that could not be read to its end keeps its
// original bytes as NAME.bak beside it before the repaired one replaces it. Add Instrument and Add
// Terminal ask before they replace a driver that is there (No asks for another name), and keep the
// replaced driver as NAME.bak in the same way. A driver that cannot be
// written is reported in a message box that names the path and the reason and offers another file
// name; the confirmed records are kept until one works or the user gives up.
//
// Threads: the user-interface thread only.
#pragma once

#include "editors/DriverRecords.h"
#include "session/DriverWriteBack.h"

#include <string>

class QWidget;

// The status is empty when the sheet was cancelled.
struct DriverCommandResult : DriverWriteResult {
    bool confirmed = false; // the sheet ended with OK
};

// Fresh records, the sheet at page 0, written to the driver directory under the file name entered (or,
// when the user keeps the driver of that name, under the name chosen then).
DriverCommandResult AddInstrument(QWidget* parent, const SavePathChooser& chooseOther);
// `chosenPath` read into fresh records (defaults when it does not open), the sheet at `page`; on OK
// `page` becomes the page in front and the driver is written to the driver directory.
DriverCommandResult ModifyInstrument(
    QWidget* parent, const std::string& chosenPath, int& page, const SavePathChooser& chooseOther);
// Fresh records, the sheet at page 0, then the save dialog; Cancel there writes nothing.
DriverCommandResult AddTerminal(QWidget* parent, const SavePathChooser& chooseSavePath);
// `chosenPath` read, the sheet at `page`, written back in place.
DriverCommandResult ModifyTerminal(
    QWidget* parent, const std::string& chosenPath, int& page, const SavePathChooser& chooseOther);

// The writes behind the commands, for callers that ran a sheet of their own (Options of a window).
// `damagedOriginal` names the file the records were read from when it could not be read to its end;
// it is kept as a backup when `path` is that file.
DriverCommandResult SaveInstrumentDriver(QWidget* parent, const std::string& path,
    const InstrumentRecords& records, const std::string& damagedOriginal, const SavePathChooser& chooseOther);
DriverCommandResult SaveTerminalDriver(QWidget* parent, const std::string& path,
    const TerminalRecords& records, const std::string& damagedOriginal, const SavePathChooser& chooseOther);
