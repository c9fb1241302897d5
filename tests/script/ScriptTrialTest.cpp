// The trial of a received line: selection, the string collected, the output after every step and the
// cells, as a table; each final output is checked against the script's own ExecuteSequence.
#include "script/ScriptTrial.h"
#include "script/CParse.h"
#include "script/CScript.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: the first four fields set up the script, `line` is fed to it, and the rest
// is what the trial must report.
struct TrialCase {
    const char* name;
    std::vector<std::pair<CString, CStringArray>> inputs; // input string -> its sequence
    CString endOfString;
    DWORD registered;
    CString line; // control-code notation
    int index;
    CString received; // notation
    // A failing command ends the list: three commands of which the second fails give two entries,
    // as in { "ab<CR>", "!" }.
    CStringArray steps; // notation, or "!" + error for a failing step
    CStringArray cells;
    bool rowEnded;
};

CScript MakeScript(const TrialCase& c)
{
    CScript script;
    script.m_bRegisteredInputStrings = c.registered;
    script.m_strEndOfString = c.endOfString;
    // Both arrays grow together, so an input string and its sequence share one index; the expected
    // `index` is later passed to ExecuteSequence on that basis.
    for (const auto& [input, sequence] : c.inputs) {
        script.m_arrInputStrings.push_back(input);
        script.m_arrSequences.push_back(std::make_shared<CStringArray>(sequence));
    }
    return script;
}

TEST(ScriptTrialTest, LinesThroughTheirSequenceStepByStep)
{
    // For "S  12.5<HT>g<CR>" the first command drops the S, the second the two spaces, and the
    // third turns the point into a comma: "12,5<HT>g<CR>".
    const CStringArray balance { "SkipCharacters(1)", "TrimLeft()", "ChangeCharacters(., ,)" };
    const TrialCase cases[] = {
        { "weighing", { { "S<CR>", balance } }, "", 1, "S<SPC><SPC>12.5<HT>g<CR>", 0, "S  12.5<HT>g<CR>",
            { "  12.5<HT>g<CR>", "12.5<HT>g<CR>", "12,5<HT>g<CR>" }, { "12,5", "g" }, true },
        { "second input string, text after the end is the next string",
            { { "S<CR>", balance }, { "D<CR>", { "RemoveCharacters(0, 2)" } } }, "", 1, "D 7<CR>S 1<CR>", 1,
            "D 7<CR>", { "7<CR>" }, { "7" }, true },
        { "no input string begins with the first byte", { { "S<CR>", balance } }, "", 1, "X 1<CR>", -1, "",
            {}, {}, false },
        { "the end-of-string text sets the end", { { "S<CR>", { "TrimAll()" } } }, "<LF>", 1, "S 1<CR> 2<LF>",
            0, "S 1<CR> 2<LF>", { "S1<CR>2<LF>" }, { "S1" }, true },
        { "the end has not arrived yet", { { "~<CR>", { "SkipCharacters(2)" } } }, "", 1, "any 5", 0, "any 5",
            { "y 5" }, { "y 5" }, false },
        { "a failing command stops the string",
            { { "S<CR>", { "SkipCharacters(1)", "ChangeCharacter(9, a, b)", "TrimAll()" } } }, "", 1,
            "Sab<CR>", 0, "Sab<CR>", { "ab<CR>", "!" }, {}, false },
        { "comma-separated output split into cells", { { "S<CR>", { "ChangeCharacters(<COMMA>, <HT>)" } } },
            "", 1, "S,12.5,g<CR>", 0, "S,12.5,g<CR>", { "S<HT>12.5<HT>g<CR>" }, { "S", "12.5", "g" }, true },
        { "plain mode shows the line unchanged", { { "S<CR>", balance } }, "", 0, "S 1<HT>2<CR><LF>", -1, "",
            {}, { "S 1", "2" }, true },
    };
    for (const TrialCase& c : cases) {
        SCOPED_TRACE(c.name);
        CScript script = MakeScript(c);
        const ScriptTrial trial = TryReceivedLine(script, CParse::Decode(c.line));
        EXPECT_EQ(trial.inputIndex, c.index);
        EXPECT_EQ(CParse::Encode(trial.received), c.received);
        // Must stop the test on a mismatch, since the loop below indexes trial.steps by the length
        // of the expected list.
        ASSERT_EQ(trial.steps.size(), c.steps.size());
        for (std::size_t k = 0; k < c.steps.size(); ++k) {
            // Only the presence of an error is checked, not its wording.
            if (c.steps[k] == "!")
                EXPECT_FALSE(trial.steps[k].error.empty()) << k;
            else
                EXPECT_EQ(CParse::Encode(trial.steps[k].output), c.steps[k]) << k;
        }
        EXPECT_EQ(trial.cells, c.cells);
        EXPECT_EQ(trial.rowEnded, c.rowEnded);
        // In plain mode no sequence is selected, so the output must equal the whole decoded line
        // and there is nothing to run again.
        if (!c.registered) {
            EXPECT_EQ(trial.output, CParse::Decode(c.line));
            continue;
        }
        // The same calls as the receive pipeline: the whole sequence gives the last step's output.
        if (c.index >= 0) {
            // Starts from the string collected, not from the whole line: of "D 7<CR>S 1<CR>" only
            // "D 7<CR>" goes through the sequence. It is a copy because ExecuteSequence changes
            // its argument in place.
            CString whole = trial.received;
            bool failed = false;
            try {
                script.ExecuteSequence(c.index, whole);
            } catch (const std::exception&) {
                failed = true;
            }
            // Checked both ways: an error in the trial needs an exception here, and an exception
            // here needs an error in the trial. Outputs are compared only when neither failed.
            EXPECT_EQ(failed, !trial.error.empty());
            if (!failed) {
                EXPECT_EQ(whole, trial.output);
            }
        }
    }
}

} // namespace
