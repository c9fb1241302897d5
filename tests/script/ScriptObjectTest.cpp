// CScript as an object: the eight command operations, errors of the sequence runner, copies and a
// script read from the demo Balance driver.
#include "records/CInvalidArgException.h"
#include "records/DriverFiles.h"
#include "script/CParse.h"
#include "script/CScript.h"

#include <gtest/gtest.h>

// These tests call CScript directly, without the command-line program. Single operations write
// their result through a pointer, ExecuteCommand picks one from command text, and ExecuteSequence
// runs a whole list on a text in place. FindInputString finds an entry by its first character and
// gives its index and end character; that index also selects the sequence. Lookups and sequences
// are cached, so the lists may be edited between calls only if the caches follow.
TEST(ScriptObject, CommandOperationsSetTheOutputFromTheInput)
{
    CScript script;
    CString out = "old content";
    script.ChangeCharacter("xyz", &out, 0, 'a', 'b');
    EXPECT_EQ(out, "ayz");
    script.ChangeCharacters("a.b.", &out, '.', ',');
    EXPECT_EQ(out, "a,b,");
    // A run of spaces is replaced once, not space by space.
    script.ChangeSpaces("a  b", &out, "_");
    EXPECT_EQ(out, "a_b");
    script.InsertCharacter("ac", &out, 1, 'b');
    EXPECT_EQ(out, "abc");
    // A negative count repeats text: the first 2 characters, "ab", are followed by everything from
    // position 2 - 1 = 1, "bcdef".
    script.RemoveCharacters("abcdef", &out, 2, -1);
    EXPECT_EQ(out, "abbcdef");
    // The literal is split because E and B are hex digits and would extend the \x1b escape. Here
    // 27 is matched as the code of ESC, found at position 1; as a position it would lie past the
    // text. Two characters go, leaving "AB".
    script.RemoveCharacters("A\x1b"
                            "EB",
        &out, 27, 2);
    EXPECT_EQ(out, "AB");
    script.SkipCharacters("abc", &out, 2);
    EXPECT_EQ(out, "c");
    script.TrimAll(" a b ", &out);
    EXPECT_EQ(out, "ab");
    script.TrimLeft("\t a ", &out);
    EXPECT_EQ(out, "a ");

    out = "old content";
    EXPECT_THROW(script.ChangeCharacter("xyz", &out, 3, 'a', 'b'), CInvalidArgException);
    // The output had already been set to the input when the position was refused, so its old
    // content is gone.
    EXPECT_EQ(out, "xyz");
}

TEST(ScriptObject, UnknownCommandLeavesTheOutputAsItWas)
{
    CScript script;
    CString out = "kept";
    EXPECT_EQ(script.ExecuteCommand("Frobnicate(1)", "input", &out), TRUE);
    EXPECT_EQ(out, "kept");
    // Without parentheses the name is not taken as a command, and the result is still TRUE.
    EXPECT_EQ(script.ExecuteCommand("TrimAll", "input", &out), TRUE);
    EXPECT_EQ(out, "kept");
}

TEST(ScriptObject, SequenceOfAMissingOrNullEntryIsAnError)
{
    CScript script;
    script.m_arrInputStrings = { "A<CR>", "B<CR>", "C<CR>" };
    script.m_arrSequences = { std::make_shared<CStringArray>(CStringArray { "SkipCharacters(1)" }), nullptr };
    CString text = "Axy";
    script.ExecuteSequence(0, text);
    EXPECT_EQ(text, "xy");
    // Index 1 is a null entry and 2 has an input string but no sequence. The text must be
    // unchanged after each throw.
    for (int index : { -1, 1, 2 }) {
        text = "Axy";
        EXPECT_THROW(script.ExecuteSequence(index, text), CInvalidArgException) << index;
        EXPECT_EQ(text, "Axy");
    }
}

TEST(ScriptObject, CopiesAndEditsKeepCachesTrue)
{
    CScript script;
    script.m_arrInputStrings = { "A<CR>" };
    script.m_arrSequences = { std::make_shared<CStringArray>(CStringArray { "TrimAll()" }) };
    char end = 0;
    int index = -1;
    CString text = "A b";
    ASSERT_TRUE(script.FindInputString('A', end, index));
    script.ExecuteSequence(0, text);
    EXPECT_EQ(text, "Ab");

    // A copy edited after the caches were filled must not see the original's cached entries.
    CScript copy = script;
    copy.m_arrInputStrings[0] = "A<LF>";
    (*copy.m_arrSequences[0])[0] = "SkipCharacters(1)"; // the copy shares the sequence object
    // A new array detaches the copy from the shared one, so from here their sequences differ.
    copy.m_arrSequences[0] = std::make_shared<CStringArray>(CStringArray { "SkipCharacters(2)" });
    ASSERT_TRUE(copy.FindInputString('A', end, index));
    EXPECT_EQ(end, '\n');
    text = "A b";
    copy.ExecuteSequence(0, text);
    EXPECT_EQ(text, "b");

    ASSERT_TRUE(script.FindInputString('A', end, index));
    EXPECT_EQ(end, '\r');
    text = "A b";
    script.ExecuteSequence(0, text);
    // The original sees the edit made through the copy: skipping one character gives " b", where a
    // stale cached TrimAll would give "Ab".
    EXPECT_EQ(text, " b");

    // DeleteContents empties the lists: nothing is selected any more.
    script.DeleteContents();
    // A failed search also resets the index to -1, replacing the 0 from the earlier match.
    EXPECT_FALSE(script.FindInputString('A', end, index));
    EXPECT_EQ(index, -1);
}

TEST(ScriptObject, DemoBalanceDriver)
{
    CDriverParameter driver;
    CCommParameter comm;
    CTerminalParameter terminal;
    CFunctionKeysParameter keys;
    CScript script;
    ASSERT_TRUE(
        ReadInstrumentDriver(VANTRIX_DEMO_DRIVERS_DIR "/Balance.tbb", driver, comm, terminal, keys, script));
    ASSERT_EQ(script.m_arrInputStrings.size(), 2u);

    char end = 0;
    int index = -1;
    ASSERT_TRUE(script.FindInputString('D', end, index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(end, '\n');

    // What the receive pipeline does with a weight string: the sequence, command by command.
    CString output = "S    12.50 g\n";
    // Input and output are the same string, so each command works on the result of the one before.
    for (int k = 0; k < static_cast<int>(script.m_arrSequences[0]->size()); ++k)
        script.ExecuteCommand(script.GetCommand(0, k), output, &output);
    // The leading "S" and spaces are gone, and a tab now separates value and unit.
    EXPECT_EQ(output, "12.50\tg\n");
    output = "D 7\n";
    script.ExecuteSequence(1, output);
    EXPECT_EQ(output, "~7\n");
}
