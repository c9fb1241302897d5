// The program's string table: every user-visible text that has a resource id, and its lookup.
#pragma once

#include "records/Types.h"

// The text of string `id`; an empty text for an id that the table does not hold.
CString LoadString(unsigned id);

// Ids of the table, named after what the text is for.
namespace strid {
constexpr unsigned kOleInitFailed = 100;
constexpr unsigned kMainFrameTitle = 128;
constexpr unsigned kInstrumentDocument = 129; // document strings of the instrument template
constexpr unsigned kTerminalDocument = 130; // document strings of the terminal template
constexpr unsigned kSheetCaption = 1002;
constexpr unsigned kInstrumentDriverFilter = 1003; // default extension \n filter
constexpr unsigned kEmulationNames = 1004;
constexpr unsigned kConnectInstrument = 1005;
constexpr unsigned kDisconnectInstrument = 1006;
constexpr unsigned kAllFilesFilter = 1007;
constexpr unsigned kTerminalDriverFilter = 1008;
constexpr unsigned kProgressPaneWidth = 1010;
// Rows of the eight script commands: name \n syntax \n example \n description. Command c is row kFirst + c.
constexpr unsigned kScriptCommandFirst = 2000;
constexpr unsigned kScriptCommandCount = 8;
// Status-bar prompts and tooltips of the commands (prompt \n tooltip), under the command's own id.
constexpr unsigned kCmdConnectInstrument = 32771;
constexpr unsigned kCmdAddInstrument = 32772;
constexpr unsigned kCmdTerminalEmulation = 32774;
constexpr unsigned kCmdOptions = 32778;
constexpr unsigned kCmdModifyInstrument = 32779;
constexpr unsigned kCmdV24Printer = 32780;
constexpr unsigned kCmdSendFile = 32781;
constexpr unsigned kCmdAddTerminal = 32782;
constexpr unsigned kCmdModifyTerminal = 32783;
constexpr unsigned kCmdStopTransmission = 32784;
constexpr unsigned kAppTitle = 57344;
constexpr unsigned kIdleMessage = 57345;
// Texts of the status-bar indicator panes 2 to 4.
constexpr unsigned kIndicatorCaps = 59137;
constexpr unsigned kIndicatorNum = 59138;
constexpr unsigned kIndicatorScrl = 59139;
} // namespace strid
