// Splitting command strings at a pair of special-command marks.
#include "comm/CParseCommand.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase {
    const char* mark;
    const char* command;
    int result;
    const char* before;
    const char* argument;
    const char* rest;
    const char* commandAfter;
};

const ParseCase kCases[] = {
    { "^$F", "AB^$Ftest.txt^$F", 8, "AB", "test.txt", "", "" },
    { "^$S", "X^$S0x1F00^$S", 6, "X", "0x1F00", "", "" },
    { "^$E", "A^$Fa.txt^$FB^$Ecmd.txt^$EC", 7, "A^$Fa.txt^$FB", "cmd.txt", "C", "C" },
    { "^$S", "1^$S5^$S2^$Ff^$F", 1, "1", "5", "2^$Ff^$F", "2^$Ff^$F" },
    { "^$F", "^$F^$F", 0, "", "", "", "" },
    { "^$F", "a^$Fb^$Fc^$Fd^$Fe", 1, "a", "b", "c^$Fd^$Fe", "c^$Fd^$Fe" }, // only the first pair
    // A single mark: the mark and everything behind it is the argument, the command stays as it was.
    { "^$F", "AB^$Ftest.txt", -1, "AB", "^$Ftest.txt", "", "AB^$Ftest.txt" },
    { "^$S", "^$S", -1, "", "^$S", "", "^$S" },
    // No mark: nothing at all.
    { "^$E", "plain text\r", -1, "", "", "", "plain text\r" },
    { "^$F", "^$", -1, "", "", "", "^$" },
};

TEST(ParseCommand, SplitsAtTheFirstPairOfMarks)
{
    for (const ParseCase& c : kCases) {
        SCOPED_TRACE(std::string(c.mark) + " in \"" + c.command + "\"");
        CString command = c.command;
        CString before = "x", argument = "x", rest = "x";
        EXPECT_EQ(CParseCommand::Parse(c.mark, command, before, argument, rest), c.result);
        EXPECT_EQ(before, c.before);
        EXPECT_EQ(argument, c.argument);
        EXPECT_EQ(rest, c.rest);
        EXPECT_EQ(command, c.commandAfter);
    }
}

TEST(ParseCommand, KeepsEveryByteValue)
{
    CString command("\0A^$F\xff\0^$F\r", 11);
    CString before, argument, rest;
    EXPECT_EQ(CParseCommand::Parse("^$F", command, before, argument, rest), 2);
    EXPECT_EQ(before, CString("\0A", 2));
    EXPECT_EQ(argument, CString("\xff\0", 2));
    EXPECT_EQ(rest, "\r");
}

} // namespace
