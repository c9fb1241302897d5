// Command ids of the menus, toolbar and function-key bar, shared by the main frame and the windows.
#pragma once

namespace cmd {
// The program's own commands.
constexpr unsigned kConnectInstrument = 32771;
constexpr unsigned kAddInstrument = 32772;
constexpr unsigned kTerminalEmulation = 32774;
constexpr unsigned kOptions = 32778;
constexpr unsigned kModifyInstrument = 32779;
constexpr unsigned kV24Printer = 32780;
constexpr unsigned kSendFile = 32781;
constexpr unsigned kAddTerminal = 32782;
constexpr unsigned kModifyTerminal = 32783;
constexpr unsigned kStopTransmission = 32784;
// Extras > Timestamps and Raw Log (an addition of the Linux program).
constexpr unsigned kReceiveLog = 32795;
// Connect Another Instrument and Terminal Emulation in the menus of the windows on a port, where 32771 and
// 32774 are the window's own Disconnect and Close Terminal (additions of the Linux program).
constexpr unsigned kConnectAnother = 32796;
constexpr unsigned kOpenTerminal = 32797;
// Extras > Publish Readings: the worksheet's rows to an MQTT broker (an addition of the Linux program).
constexpr unsigned kPublish = 32798;
// Extras > Show Unmatched Strings (an addition of the Linux program).
constexpr unsigned kShowUnmatched = 32799;
// Function-key bar buttons F1 to F8.
constexpr unsigned kFunctionKeyFirst = 3048;
constexpr unsigned kFunctionKeyLast = 3055;

// The framework's standard commands, under their usual ids.
constexpr unsigned kFileNew = 57600;
constexpr unsigned kFileOpen = 57601;
constexpr unsigned kFileClose = 57602;
constexpr unsigned kFileSave = 57603;
constexpr unsigned kFileSaveAs = 57604;
constexpr unsigned kFilePrintSetup = 57606;
constexpr unsigned kFilePrint = 57607;
constexpr unsigned kFilePrintDirect = 57608;
constexpr unsigned kFilePrintPreview = 57609;
constexpr unsigned kFileMruFirst = 57616; // four entries
constexpr unsigned kEditCopy = 57634;
constexpr unsigned kEditCut = 57635;
constexpr unsigned kEditPaste = 57637;
constexpr unsigned kEditSelectAll = 57642;
constexpr unsigned kEditUndo = 57643;
constexpr unsigned kWindowNew = 57648;
constexpr unsigned kWindowArrange = 57649;
constexpr unsigned kWindowCascade = 57650;
constexpr unsigned kWindowTileHorz = 57651;
constexpr unsigned kAppAbout = 57664;
constexpr unsigned kAppExit = 57665;
constexpr unsigned kHelpFinder = 57667; // Help Topics
constexpr unsigned kContextHelp = 57669; // Shift+F1
constexpr unsigned kHelp = 57670; // F1
constexpr unsigned kDefaultHelp = 57671;
constexpr unsigned kViewToolbar = 59392;
constexpr unsigned kViewStatusBar = 59393;
} // namespace cmd
