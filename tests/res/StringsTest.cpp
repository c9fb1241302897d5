// The string table: texts whose exact bytes callers split or show, and ids the table does not hold.
#include "res/Strings.h"

#include <algorithm>
#include <gtest/gtest.h>

TEST(Strings, UnknownIdsGiveEmptyText)
{
    for (unsigned id : { 0u, 1u, 99u, 1009u, 1999u, 2008u, 32770u, 57346u, 0xFFFFFFFFu })
        EXPECT_EQ(LoadString(id), "") << "id " << id;
}

TEST(Strings, TextsKeepTheirExactBytes)
{
    // Two spaces after the first full stop.
    EXPECT_EQ(LoadString(100),
        "OLE initialization failed.  Make sure that the OLE libraries are the correct version.");
    EXPECT_EQ(LoadString(1003), "tbb\nInstrument Drivers (*.tbb)|*.tbb||");
    EXPECT_EQ(LoadString(1004), "None\nTTY\nANSI\nVT52\nVT100");
    EXPECT_EQ(LoadString(1007), "*\nAll files (*.*)|*.*||");
    EXPECT_EQ(LoadString(129), "\nVantri\nVantri\n\n\nVantrix.Document\nVantri Document");
    EXPECT_EQ(LoadString(32771), "Connect / Disconnect Instrument\nConnect/Disconnect");
    EXPECT_EQ(LoadString(57344), "Vantrix");
    EXPECT_EQ(LoadString(57345), "For Help, press F1");
    // The description of InsertCharacter ends in a space.
    EXPECT_EQ(LoadString(2003).back(), ' ');
}

TEST(Strings, EveryScriptRowHasFourPartsStartingWithItsName)
{
    const char* names[] = { "ChangeCharacter", "ChangeCharacters", "ChangeSpaces", "InsertCharacter",
        "RemoveCharacters", "SkipCharacters", "TrimAll", "TrimLeft" };
    for (unsigned c = 0; c < strid::kScriptCommandCount; ++c) {
        const CString row = LoadString(strid::kScriptCommandFirst + c);
        EXPECT_EQ(std::count(row.begin(), row.end(), '\n'), 3) << row;
        EXPECT_EQ(row.substr(0, row.find('\n')), names[c]);
    }
}
