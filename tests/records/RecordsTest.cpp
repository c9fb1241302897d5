// The records byte by byte: defaults, the worked examples, old-driver forms, and reading that stops early.
#include "records/CArchive.h"
#include "records/CCommParameter.h"
#include "records/CControlCode.h"
#include "records/CDriverParameter.h"
#include "records/CFunctionKeysParameter.h"
#include "records/CScriptRecord.h"
#include "records/CTerminalParameter.h"
#include "records/DriverFiles.h"
#include "tests/records/Hex.h"

#include <gtest/gtest.h>

namespace {

// Fills record objects, writes them with StoreRecords and compares the bytes as hex text, then
// reads bytes back with LoadRecords and checks the fields. Records lie back to back without
// separators, so both functions must get them in the same order. When the data runs out,
// LoadRecords returns false and leaves the fields it did not reach as they were. The example below
// has 61 bytes: 17 for the port settings, 20 for the terminal and 24 for the function keys. Later
// tests cut it, extend it and replace its rate, so their offsets follow from this layout.
const char* const kTerminalDriverExample
    = "FF FF 80 25 4E 00 08 00 01 00 02 00 04 43 4F 4D 31 "
      "50 00 18 00 02 00 01 00 00 00 00 00 00 00 00 00 00 00 01 00 "
      "00 00 00 00 08 00 00 00 00 00 00 00 00 00 08 00 00 00 00 00 00 00 00 00";

TEST(Records, DefaultsAndExamplesWrite)
{
    CCommParameter comm;
    // Port, rate, parity, data bits, stop bits and flow control take two bytes apiece, low byte
    // first: 80 25 is 0x2580 = 9600, and 4E 00 is the letter N.
    EXPECT_EQ(ToHex(StoreRecords(comm)), "01 00 80 25 4E 00 08 00 01 00 02 00");
    comm.m_nPort = -1;
    // Port -1 becomes FF FF and adds the connector name at the end, as a length byte and the
    // letters. An empty name is the single byte 00, so the record grows from 12 to 13 bytes.
    EXPECT_EQ(ToHex(StoreRecords(comm)), "FF FF 80 25 4E 00 08 00 01 00 02 00 00");
    comm.m_strConnector = "COM2";
    comm.m_nBaudRate = 19200;
    comm.m_nParity = 'E';
    comm.m_nDataBits = 7;
    comm.m_nStopBits = 2;
    comm.m_nFlowControl = 1;
    EXPECT_EQ(ToHex(StoreRecords(comm)), "FF FF 00 4B 45 00 07 00 02 00 01 00 04 43 4F 4D 32");

    CTerminalParameter terminal;
    EXPECT_EQ(ToHex(StoreRecords(terminal)), "50 00 18 00 02 00 01 00 00 00 00 00 00 00 00 00 00 00 01 00");

    CFunctionKeysParameter keys;
    // Brings both lists to eight strings. It has to run before the indexing below, because a new
    // record's command list is empty.
    keys.PadKeys();
    keys.m_arrNames[0] = "Reset";
    keys.m_arrCommands[0] = "\x1bR\r";
    // After four zero bytes come the two lists, names before commands. Both start with a 16-bit
    // count of 8, and an unset key costs one zero byte. The command is stored raw, with its ESC
    // and CR, as length 3 and 1B 52 0D.
    EXPECT_EQ(ToHex(StoreRecords(keys)),
        "00 00 00 00 08 00 05 52 65 73 65 74 00 00 00 00 00 00 00 "
        "08 00 03 1B 52 0D 00 00 00 00 00 00 00");

    CDriverParameter driver;
    driver.m_strName = "Test";
    driver.m_strFileName = "Test.tbb";
    EXPECT_EQ(ToHex(StoreRecords(driver)), "04 54 65 73 74 08 54 65 73 74 2E 74 62 62 00 00");

    CScriptRecord script;
    script.m_arrInputStrings = { "A" };
    script.m_arrSequences = { std::make_shared<CStringArray>(CStringArray { "TrimAll()" }) };
    // A sequence is written as an object: FF FF announces a class not yet named in this archive,
    // followed by 00 00, the name length 0C 00 and the 12 letters of CStringArray. Its own count
    // and strings come after that.
    EXPECT_EQ(ToHex(StoreRecords(script)),
        "00 00 00 00 00 01 00 01 41 01 00 FF FF 00 00 0C 00 "
        "43 53 74 72 69 6E 67 41 72 72 61 79 01 00 09 54 72 69 6D 41 6C 6C 28 29");
}

TEST(Records, TerminalDriverWorkedExampleBothWays)
{
    // Loading and storing again must give identical bytes, so a field that was read wrongly but
    // still plausibly would show up in the last comparison.
    const std::string bytes = FromHex(kTerminalDriverExample);
    ASSERT_EQ(bytes.size(), 61u);
    CCommParameter comm;
    CTerminalParameter terminal;
    CFunctionKeysParameter keys;
    ASSERT_TRUE(LoadRecords(bytes, comm, terminal, keys));
    EXPECT_EQ(comm.m_nPort, -1);
    EXPECT_EQ(comm.m_strConnector, "COM1");
    EXPECT_EQ(keys.m_arrNames.size(), 8u);
    EXPECT_EQ(StoreRecords(comm, terminal, keys), bytes);
}

TEST(Records, CommunicationFieldsKeepWhatTheFileHolds)
{
    struct Case {
        const char* hex;
        std::int32_t port;
        std::int32_t baud;
    };
    // The port is read as a signed 16-bit number, so 00 80 gives -32768, while the rate is read
    // unsigned: 00 C2 is 0xC200 = 49664, which is 115200 - 65536.
    const Case cases[] = {
        { "00 80 00 C2 4E 00 08 00 01 00 02 00", -32768, 49664 }, // 115200 kept in 16 bits
        { "00 01 80 25 4E 00 08 00 01 00 02 00", 256, 9600 },
        { "03 00 80 25 4E 00 08 00 01 00 02 00", 3, 9600 },
    };
    for (const auto& c : cases) {
        const std::string bytes = FromHex(c.hex);
        CCommParameter comm;
        // A value that could not come from the file, so that a load which cleared or overwrote the
        // name would be noticed.
        comm.m_strConnector = "kept";
        ASSERT_TRUE(LoadRecords(bytes, comm));
        EXPECT_EQ(comm.m_nPort, c.port);
        EXPECT_EQ(comm.m_nBaudRate, c.baud);
        EXPECT_EQ(comm.m_strConnector, "kept"); // no connector stored for a port number
        EXPECT_EQ(StoreRecords(comm), bytes);
    }
}

TEST(Records, FlagsKeepTheirValue)
{
    // Two empty strings take a byte each, and the flag takes the remaining two. The flag holds 2
    // rather than 1, so turning it into a plain true on load would change the bytes written back.
    const std::string bytes = FromHex("00 00 02 00");
    CDriverParameter driver;
    ASSERT_TRUE(LoadRecords(bytes, driver));
    EXPECT_TRUE(driver.m_bExcel);
    EXPECT_EQ(driver.m_bExcel, 2);
    EXPECT_EQ(StoreRecords(driver), bytes);
}

TEST(Records, ScriptWithLeadingNullSequenceHasNoSequences)
{
    // The sequence count is 1, but the object that follows is the null tag 00 00. Loading still
    // succeeds, and the list ends up empty rather than holding one null pointer.
    const std::string bytes = FromHex("01 00 00 00 00 01 00 01 41 01 00 00 00");
    CScriptRecord script;
    ASSERT_TRUE(LoadRecords(bytes, script));
    EXPECT_EQ(script.m_bRegisteredInputStrings, 1u);
    EXPECT_EQ(script.m_arrInputStrings, CStringArray { "A" });
    EXPECT_TRUE(script.m_arrSequences.empty());
    // The same rule after writing.
    script.m_arrSequences = { nullptr, std::make_shared<CStringArray>() };
    // Both entries still reach the file: count 2, the null tag, then an array object with no
    // strings in it.
    EXPECT_EQ(ToHex(StoreRecords(script)),
        "01 00 00 00 00 01 00 01 41 02 00 00 00 FF FF 00 00 0C 00 "
        "43 53 74 72 69 6E 67 41 72 72 61 79 00 00");
    // Storing changes the record too: a list that starts with null is emptied once it has been
    // written. Code that goes on using a record after StoreRecords must expect this.
    EXPECT_TRUE(script.m_arrSequences.empty());
}

TEST(Records, AccessorsOutsideTheirLists)
{
    CFunctionKeysParameter keys;
    keys.PadKeys();
    keys.m_arrNames[7] = "F8";
    EXPECT_EQ(keys.GetKeyName(7), "F8");
    // The lists have eight entries, so 7 is the last valid index. Outside that range the key
    // accessors return empty text, unlike the script accessors further down, which throw.
    EXPECT_EQ(keys.GetKeyName(8), "");
    EXPECT_EQ(keys.GetKeyName(-1), "");
    EXPECT_EQ(keys.GetKeyCommand(100), "");

    EXPECT_EQ(CControlCode::GetCodeName(13), "CR");
    EXPECT_EQ(CControlCode::GetCodeName(32), "SPC");
    EXPECT_EQ(CControlCode::GetCodeName(33), "");
    EXPECT_EQ(CControlCode::GetCodeName(-1), "");
    EXPECT_EQ(CControlCode::FindCode("ESC"), 27);
    EXPECT_EQ(CControlCode::FindCode("SPC"), 32);
    // The lookup is case sensitive and reports a miss as -1, since 0 would be a code itself.
    EXPECT_EQ(CControlCode::FindCode("Esc"), -1);

    CScriptRecord script;
    script.m_arrInputStrings = { "A", "B" };
    script.m_arrSequences = { std::make_shared<CStringArray>(CStringArray { "TrimAll()" }), nullptr };
    EXPECT_EQ(script.GetInputString(1), "B");
    EXPECT_THROW(script.GetInputString(2), std::invalid_argument);
    EXPECT_EQ(script.GetCommand(0, 0), "TrimAll()");
    EXPECT_THROW(script.GetCommand(0, 1), std::invalid_argument);
    // Sequence 1 exists but is a null pointer. It is refused with the same exception as an index
    // outside the list.
    EXPECT_THROW(script.GetCommand(1, 0), std::invalid_argument);
    EXPECT_THROW(script.GetCommand(-1, 0), std::invalid_argument);
}

// Cut the worked terminal driver at every offset: every record reads what is there, keeps the
// rest, and nothing after the cut is invented.
TEST(Records, TruncationAtEveryOffsetStopsCleanly)
{
    const std::string whole = FromHex(kTerminalDriverExample);
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        CCommParameter comm;
        CTerminalParameter terminal;
        // These starting values differ from those in the file (80 columns, scroll bar 1, eight
        // names), so a field that was read can be told from one left alone.
        terminal.m_nColumns = 1;
        terminal.m_bScrollBar = 7;
        CFunctionKeysParameter keys;
        keys.m_arrNames = { "keep" };
        EXPECT_FALSE(LoadRecords(std::string_view(whole).substr(0, cut), comm, terminal, keys)) << cut;
        // Port number and baud rate come from the first four bytes.
        EXPECT_EQ(comm.m_nPort, cut >= 2 ? -1 : 1) << cut;
        // The default equals the rate in the file, so this holds at every cut. At cut 3 just the
        // low byte 80 is present, and a rate built from half a field would not be 9600.
        EXPECT_EQ(comm.m_nBaudRate, 9600) << cut;
        EXPECT_EQ(comm.m_strConnector, cut >= 17 ? "COM1" : "") << cut;
        // The terminal record starts at byte 17 and its first field ends at byte 19. The scroll
        // bar is its last field and ends at byte 37.
        EXPECT_EQ(terminal.m_nColumns, cut >= 19 ? 80 : 1) << cut;
        EXPECT_EQ(terminal.m_bScrollBar, cut >= 37 ? 1 : 7) << cut;
        // A list is replaced only when it was read whole.
        EXPECT_EQ(keys.m_arrNames.size(), cut >= 51 ? 8u : 1u) << cut;
        // The command list ends with byte 61, and the largest cut is 60, so it is incomplete in
        // every pass.
        EXPECT_TRUE(keys.m_arrCommands.empty()) << cut;
    }
}

TEST(Records, EmptyDataKeepsEveryDefault)
{
    CDriverParameter driver;
    CCommParameter comm;
    CTerminalParameter terminal;
    CFunctionKeysParameter keys;
    CScriptRecord script;
    // With no bytes at all the load reports failure, yet the records stay usable with the values
    // they were constructed with.
    EXPECT_FALSE(LoadRecords(std::string_view(), driver, comm, terminal, keys, script));
    EXPECT_EQ(comm.m_nPort, 1);
    EXPECT_EQ(comm.m_nFlowControl, 2);
    EXPECT_EQ(terminal.m_nRows, 24);
    EXPECT_EQ(script.m_bRegisteredInputStrings, 0u);
}

TEST(Records, BytesAfterTheLastRecordAreNotRead)
{
    const std::string bytes = FromHex(std::string(kTerminalDriverExample) + " DE AD BE EF");
    CCommParameter comm;
    CTerminalParameter terminal;
    CFunctionKeysParameter keys;
    // Four unknown bytes after the last record do not make the load fail. They are also not kept:
    // storing again gives just the 61 bytes of the records.
    EXPECT_TRUE(LoadRecords(bytes, comm, terminal, keys));
    EXPECT_EQ(StoreRecords(comm, terminal, keys), bytes.substr(0, 61));
}

// A rate above 65535: the field keeps its low 16 bits, which is all an older reader sees, and the
// whole rate follows the last record. Trailers that do not fit the field read as not there.
TEST(Records, RateBeyondSixteenBitsFollowsTheLastRecord)
{
    // Position 6, length 5 is the text "80 25" in the hex string, right after "FF FF ", so the
    // replacement must also be two bytes written as five characters.
    const auto terminalDriver = [](const char* rateHex) {
        return FromHex(std::string(kTerminalDriverExample).replace(6, 5, rateHex));
    };
    const std::string tag = "0C 56 61 6E 74 72 69 78 20 72 61 74 65 "; // "Vantrix rate"
    struct Written {
        std::int32_t rate;
        const char* field;
        const char* trailer; // "": none
    };
    // 65535 is the largest rate without a trailer. 921600 is 0x000E1000, so the field holds 00 10
    // and the trailer, low byte first, 00 10 0E 00.
    for (const Written& w : { Written { 57600, "00 E1", "" }, Written { 65535, "FF FF", "" },
             Written { 65536, "00 00", "00 00 01 00" }, Written { 115200, "00 C2", "00 C2 01 00" },
             Written { 921600, "00 10", "00 10 0E 00" } }) {
        SCOPED_TRACE(w.rate);
        CCommParameter comm;
        CTerminalParameter terminal;
        CFunctionKeysParameter keys;
        ASSERT_TRUE(LoadRecords(FromHex(kTerminalDriverExample), comm, terminal, keys));
        comm.m_nBaudRate = w.rate;
        const std::string file = terminalDriver(w.field) + (*w.trailer ? FromHex(tag + w.trailer) : "");
        EXPECT_EQ(ToHex(StoreRecords(comm, terminal, keys)), ToHex(file));

        CCommParameter back;
        ASSERT_TRUE(LoadRecords(file, back, terminal, keys));
        EXPECT_EQ(back.m_nBaudRate, w.rate);
        // Calling Serialize directly reads the record alone and does not look for a trailer, so
        // 115200 comes back as 49664.
        CCommParameter older;
        CArchive ar = CArchive::ForLoading(file);
        older.Serialize(ar);
        EXPECT_EQ(older.m_nBaudRate, w.rate & 0xFFFF);
    }

    struct Ignored {
        const char* name;
        std::string file;
        std::int32_t rate;
    };
    // A trailer counts if it starts right after the last record, ends the data, carries the exact
    // tag, and holds a rate above 65535 that fits 31 bits and whose low half equals the field. In
    // the first row the trailer's low half is 0xC200 but the field is 0x2580, so the field wins.
    // The last row changes a single letter of the tag and keeps its length.
    const Ignored ignored[] = {
        { "rewritten at 9600 by a reader of the records",
            terminalDriver("80 25") + FromHex(tag + "00 C2 01 00"), 9600 },
        { "a byte after it", terminalDriver("00 C2") + FromHex(tag + "00 C2 01 00 00"), 49664 },
        { "cut short", terminalDriver("00 C2") + FromHex(tag + "00 C2 01"), 49664 },
        { "after leftover bytes", terminalDriver("00 C2") + FromHex("DE AD " + tag + "00 C2 01 00"), 49664 },
        { "a rate that fits the field", terminalDriver("00 C2") + FromHex(tag + "00 C2 00 00"), 49664 },
        { "beyond 31 bits", terminalDriver("00 C2") + FromHex(tag + "00 C2 00 80"), 49664 },
        { "another tag", terminalDriver("00 C2") + FromHex("0C 76" + tag.substr(5) + "00 C2 01 00"), 49664 },
    };
    for (const Ignored& c : ignored) {
        SCOPED_TRACE(c.name);
        CCommParameter comm;
        CTerminalParameter terminal;
        CFunctionKeysParameter keys;
        // A trailer that does not count is no error: the load succeeds and the rate is the field's
        // 16 bits.
        ASSERT_TRUE(LoadRecords(c.file, comm, terminal, keys));
        EXPECT_EQ(comm.m_nBaudRate, c.rate);
    }
}

} // namespace
