// What an instrument window would make of one received line: which input string its first byte
// selects, the string that is collected up to the end character, the output string after every command
// of the sequence, and the worksheet cells of the result. The Script page's "Try a received line" group
// shows it while the user edits the script.
//
// The trial runs the script's own FindInputString and ExecuteCommand, the calls the receive pipeline
// makes, on a window that has just connected (no end character from an earlier string).
//
// Errors: none escape. A command that raises CInvalidArgException ends the trial at that step, with
// the error in the step and in `error`, as the window would lose the string.
//
// Threads: one thread at a time per script (the script's caches are filled).
#pragma once

#include "records/Types.h"

#include <string>
#include <vector>

class CScript;

struct ScriptTrialStep {
    CString command;
    CString output; // the output string after this command (raw bytes)
    std::string error; // set when the command failed; output then holds its unchanged input
};

struct ScriptTrial {
    bool registered = false; // the script's registered-input-strings flag; otherwise lines pass unchanged
    int inputIndex = -1; // input string selected by the first byte, -1 for none
    char chEnd = 0; // the character that ends the string (0: none known)
    bool ended = false; // the line holds the end character after its first byte
    CString received; // the collected string: first byte up to and including the end character
    std::vector<ScriptTrialStep> steps;
    CString output; // what the window shows (raw bytes); empty when nothing is shown
    std::string error; // set when the string is lost
    CStringArray cells; // cells of the worksheet row, split at TAB
    bool rowEnded = false; // a CR ended the row (cells are complete)
};

// `line` is raw bytes as they arrive (decode control-code notation first).
ScriptTrial TryReceivedLine(CScript& script, const CString& line);

// The cells that an output string writes: control-code names decoded, split at TAB, ended at CR.
CStringArray SplitCells(const CString& output, bool& rowEnded);
