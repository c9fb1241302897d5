// CParse tokenising of string resources and texts: outputs without a token keep their value.
#include "script/CParse.h"

#include <gtest/gtest.h>

TEST(ParseTokens, TwoTokensOfTheFileFilter)
{
    CString extension = "old", filter = "old";
    CParse("\n").LoadTokens(1003, extension, filter);
    EXPECT_EQ(extension, "tbb");
    EXPECT_EQ(filter, "Instrument Drivers (*.tbb)|*.tbb||");
}

TEST(ParseTokens, FourTokensOfAScriptRowAndOutputsLeftOver)
{
    CString name, syntax, example, description;
    CParse("\n").LoadTokens(2003, name, syntax, example, description);
    EXPECT_EQ(name, "InsertCharacter");
    EXPECT_EQ(syntax, "InsertCharacter(Position, Character)");
    EXPECT_EQ(example, "InsertCharacter(0, a)");
    EXPECT_EQ(description, "Inserts a character at the specified position in the output string. ");

    // String 1003 has two tokens: the last two outputs keep what they held; a missing id changes nothing.
    CString a = "a", b = "b", c = "c", d = "d";
    CParse("\n").LoadTokens(1003, a, b, c, d);
    EXPECT_EQ(c, "c");
    EXPECT_EQ(d, "d");
    CParse("\n").LoadTokens(4242, a, b);
    EXPECT_EQ(a, "tbb");
}

TEST(ParseTokens, TokenArrayAppends)
{
    CStringArray names { "x", "y" };
    CParse("\n").LoadTokenArray(1004, names);
    EXPECT_EQ(names, (CStringArray { "x", "y", "None", "TTY", "ANSI", "VT52", "VT100" }));
    CParse("\n").LoadTokenArray(4242, names);
    EXPECT_EQ(names.size(), 7u);
}

TEST(ParseTokens, RunsOfDelimitersCountAsOne)
{
    struct Case {
        const char* delimiters;
        CString text;
        CString first;
    };
    const Case cases[] = {
        { "\n", "a\n\nb", "a" },
        { "\n", "\n\nlater", "later" },
        { "(", "RemoveCharacters(0, 1)", "RemoveCharacters" },
        { "(", "((x", "x" },
        { " ,", " , a,b", "a" },
    };
    for (const Case& c : cases) {
        CString token = "unchanged";
        CParse(c.delimiters).GetFirstToken(c.text, token);
        EXPECT_EQ(token, c.first) << c.text;
    }
    // No token at all: the output keeps its value.
    CString token = "unchanged";
    CParse("\n").GetFirstToken("\n\n", token);
    EXPECT_EQ(token, "unchanged");
    CParse("\n").GetFirstToken("", token);
    EXPECT_EQ(token, "unchanged");
}

TEST(ParseNotation, EncodeThenDecodeGivesTheTextBack)
{
    // Every byte but code 0, in every position relative to "<" and ">".
    CString all;
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    all += "<<>>a<b<";
    CString text = all;
    CParse parse;
    parse.EncodeControlCodes(text);
    parse.DecodeControlCodes(text);
    EXPECT_EQ(text, all);

    // Decoding never makes a text longer.
    for (const CString& notation : { CString("<ESC1>"), CString("<<<"), CString("<SPC><SPC>"), all }) {
        CString decoded = notation;
        parse.DecodeControlCodes(decoded);
        EXPECT_LE(decoded.size(), notation.size());
    }
}
