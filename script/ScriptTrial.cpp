// The trial of a received line, step by step with the pipeline's own script calls.
#include "script/ScriptTrial.h"

#include "records/CInvalidArgException.h"
#include "script/CParse.h"
#include "script/CScript.h"

namespace {

// Replays one received line through a script and records what each stage made of it.
// TryReceivedLine drops zero bytes, lets the first byte select an input string, cuts the line at
// the end character and runs the commands in turn, each on the output of the one before.
// SplitCells then turns the final string into cells. When a stage stops the trial early, the
// result keeps what the earlier stages filled in.
constexpr char kTab = '\t';
constexpr char kCR = '\r';
constexpr char kLF = '\n';

} // namespace

// Decoding comes first, so a control-code name that decodes to TAB or CR splits like the raw byte.
// With "A", TAB, "B", CR, "C" the cells are "A" and "B", and "C" is dropped because the CR returns
// at once.
CStringArray SplitCells(const CString& output, bool& rowEnded)
{
    const CString text = CParse::Decode(output);
    CStringArray cells;
    CString cell;
    rowEnded = false;
    for (char ch : text) {
        if (ch == kTab) {
            cells.push_back(cell);
            cell.clear();
        } else if (ch == kCR) {
            cells.push_back(cell);
            rowEnded = true;
            return cells;
        } else {
            cell.push_back(ch);
        }
    }
    // Without a CR an empty last cell is left out: "A", TAB gives one cell, while "A", TAB, CR
    // gives two.
    if (!cell.empty())
        cells.push_back(cell);
    return cells;
}

ScriptTrial TryReceivedLine(CScript& script, const CString& line)
{
    ScriptTrial trial;
    CString bytes;
    // Zero bytes are dropped before anything else sees them.
    for (char ch : line) {
        if (ch != 0)
            bytes.push_back(ch);
    }
    trial.registered = script.m_bRegisteredInputStrings != 0;
    // Without registered input strings no command runs. LF is removed only from the copy that is
    // split into cells; the output keeps it.
    if (!trial.registered) {
        trial.output = bytes;
        CString row;
        for (char ch : bytes) {
            if (ch != kLF)
                row.push_back(ch);
        }
        trial.cells = SplitCells(row, trial.rowEnded);
        return trial;
    }
    if (bytes.empty())
        return trial;

    char chEnd = 0;
    int index = -1;
    script.FindInputString(bytes.front(), chEnd, index);
    trial.chEnd = chEnd;
    trial.inputIndex = index;
    if (index < 0)
        return trial;
    // The search starts at 1 so that the first byte cannot end its own string. With '#' as end
    // character, "*12#x" is found at 3 and collects "*12#". An end character of 0 is never found,
    // since zero bytes are already gone, and the whole line is collected.
    const std::size_t end = bytes.find(chEnd, 1);
    trial.ended = end != CString::npos;
    trial.received = trial.ended ? bytes.substr(0, end + 1) : bytes;
    // A script without any sequence shows nothing for a selected string.
    if (script.m_arrSequences.empty())
        return trial;

    // An index beyond the array is handled like an empty entry, so both give the same error.
    const auto& sequence = static_cast<std::size_t>(index) < script.m_arrSequences.size()
        ? script.m_arrSequences[static_cast<std::size_t>(index)]
        : nullptr;
    if (!sequence) {
        trial.error = "Input string " + std::to_string(index) + " has no command sequence.";
        return trial;
    }
    CString output = trial.received;
    // The bound of the whole sequence is that of the received string, as for the pipeline's run.
    const std::size_t limit = CScript::OutputLimit(trial.received.size());
    for (const CString& command : *sequence) {
        // The step starts with its input as output, so a command that fails without writing still
        // shows the string it was given.
        ScriptTrialStep step { command, output, {} };
        try {
            script.ExecuteCommand(command, output, &step.output, limit);
        } catch (const CInvalidArgException& e) {
            step.error = e.what();
            trial.error = step.error;
            trial.steps.push_back(std::move(step));
            return trial;
        }
        output = step.output;
        trial.steps.push_back(std::move(step));
    }
    // An empty result counts as a lost string: the steps stay for display, but output and cells
    // remain empty.
    if (output.empty()) {
        trial.error = "The command sequence of input string " + std::to_string(index)
            + " left the output string empty.";
        return trial;
    }
    trial.output = output;
    trial.cells = SplitCells(output, trial.rowEnded);
    return trial;
}
