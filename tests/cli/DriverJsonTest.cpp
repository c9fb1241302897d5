// Driver JSON read into records: every value fits its member and reads back from the file as given, or
// is refused with a message naming the member and its range.
#include "cli/DriverJson.h"

#include "records/DriverFiles.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Reads one JSON text into fresh instrument-driver records; returns the error message, or empty.
std::string Read(const std::string& json, DriverRecords& records, bool truncate = false)
{
    // Parsing and conversion share one try, so a syntax error and a refused member come back the
    // same way. Another exception type is not caught here and fails the test that called.
    try {
        DriverFromJson(ParseDriverJson(json), DriverKind::Instrument, records, truncate);
        return {};
    } catch (const CDriverJsonError& e) {
        return e.what();
    }
}

TEST(DriverJson, NumbersAtTheEdgesOfWhatTheFileKeeps)
{
    using Member = std::function<std::int64_t(const DriverRecords&)>;
    // The accessors widen to 64 bits so that one table can hold both -2147483648 from a signed
    // member and 4294967295 from an unsigned one.
    const Member baud = [](const DriverRecords& r) { return r.comm.m_nBaudRate; };
    const Member port = [](const DriverRecords& r) { return r.comm.m_nPort; };
    struct Case {
        const char* json;
        Member member;
        std::int64_t expected;
    };
    const Case cases[] = {
        { R"({"CCommParameter": {"m_nBaudRate": 65535}})", baud, 65535 },
        { R"({"CCommParameter": {"m_nBaudRate": 0}})", baud, 0 },
        { R"({"CCommParameter": {"m_nBaudRate": 921600}})", baud, 921600 }, // kept after the last record
        { R"({"CCommParameter": {"m_nBaudRate": 2147483647}})", baud, 2147483647 },
        { R"({"CCommParameter": {"m_nBaudRate": 300.0}})", baud, 300 },
        { R"({"CCommParameter": {"m_nPort": -32768}})", port, -32768 },
        { R"({"CCommParameter": {"m_nPort": 32767}})", port, 32767 },
        { R"({"CFunctionKeysParameter": {"m_bShowKeys": -2147483648}})",
            [](const DriverRecords& r) { return r.keys.m_bShowKeys; }, -2147483648LL },
        { R"({"CScript": {"m_bRegisteredInputStrings": 4294967295}})",
            [](const DriverRecords& r) { return r.script.m_bRegisteredInputStrings; }, 4294967295LL },
    };
    for (const auto& c : cases) {
        // Fresh records for each case, so a value accepted in one row cannot make a later row
        // pass.
        DriverRecords r;
        ASSERT_EQ(Read(c.json, r), "") << c.json;
        EXPECT_EQ(c.member(r), c.expected) << c.json;
        // What was accepted is what the file gives back.
        DriverRecords again;
        // The round trip goes into a second, untouched set of records. Comparing only r would show
        // that the JSON was read, not that the stored form keeps the value.
        EXPECT_TRUE(LoadRecords(StoreRecords(r.driver, r.comm, r.terminal, r.keys, r.script), again.driver,
            again.comm, again.terminal, again.keys, again.script));
        // This is the check that matters for 921600, which is 14 * 65536 + 4096: if only its low
        // 16 bits were kept, 4096 would come back here.
        EXPECT_EQ(c.member(again), c.expected) << c.json;
    }
}

TEST(DriverJson, RefusalsNameTheMemberAndItsRange)
{
    struct Case {
        const char* json;
        // A fragment that must occur somewhere in the refusal, so a row spells out only the part
        // it is about.
        const char* message;
    };
    // Two sorts of too large are told apart. 65544 fits the member's 32 bits but not the 16 the
    // file keeps, so the message offers --truncate; 4294967296 is 2^32 and does not fit the member
    // at all. The TrimAll() row needs the raw string delimiter j, because the text holds a
    // parenthesis followed by a quote, which would end a plain raw string.
    const Case cases[] = {
        { R"({"CCommParameter": {"m_nDataBits": 65544}})",
            "CCommParameter.m_nDataBits must be a whole number from 0 to 65535: the file keeps only its low "
            "16 bits, so 65544 would read back as 8 (give --truncate to store it so)" },
        { R"({"CCommParameter": {"m_nStopBits": 65536}})", "so 65536 would read back as 0" },
        { R"({"CCommParameter": {"m_nPort": 65535}})", "from -32768 to 32767: the file keeps only" },
        { R"({"CCommParameter": {"m_nBaudRate": 4294967296}})",
            "from 0 to 2147483647; 4294967296 does not even fit the member's 32 bits" },
        { R"({"CCommParameter": {"m_nBaudRate": -1}})",
            "CCommParameter.m_nBaudRate must be a whole number from 0 to 2147483647, not -1" },
        { R"({"CCommParameter": {"m_nBaudRate": 1e20}})", "does not even fit" },
        { R"({"CCommParameter": {"m_nBaudRate": 18446744073709551615}})", "does not even fit" },
        { R"({"CCommParameter": {"m_nBaudRate": 9600.9}})",
            "CCommParameter.m_nBaudRate must be a whole number from 0 to 2147483647, not 9600.9" },
        { R"({"CCommParameter": {"m_nBaudRate": "9600"}})", "m_nBaudRate must be a whole number" },
        { R"({"CCommParameter": {"m_nBaudRate": true}})", "m_nBaudRate must be a whole number" },
        { R"({"CScript": {"m_bRegisteredInputStrings": -1}})",
            "CScript.m_bRegisteredInputStrings must be a whole number from 0 to 4294967295; -1 does not" },
        { R"({"CTerminalParameter": {"m_nColumns": 70000}})",
            "m_nColumns must be a whole number from 0 to 65535" },
        { R"({"CDriverParameter": {"m_strName": 5}})", "CDriverParameter.m_strName must be a text, not 5" },
        { R"({"CDriverParameter": {"m_strName": "\u4e2d"}})", "m_strName must be a text in Windows-1252" },
        { R"({"CFunctionKeysParameter": {"m_arrNames": "F1"}})",
            "CFunctionKeysParameter.m_arrNames must be a list of texts, not \"F1\"" },
        { R"({"CFunctionKeysParameter": {"m_arrNames": {"a": "F1"}}})",
            "m_arrNames must be a list of texts" },
        { R"({"CFunctionKeysParameter": {"m_arrCommands": ["", 7]}})",
            "CFunctionKeysParameter.m_arrCommands[1] must be a text, not 7" },
        { R"j({"CScript": {"m_arrSequences": "TrimAll()"}})j",
            "CScript.m_arrSequences must be a list of command" },
        { R"({"CScript": {"m_arrSequences": [null, {"a": 1}]}})",
            "CScript.m_arrSequences[1] must be a list of texts" },
        { R"({"CScript": {"m_arrSequences": [["x", null]]}})",
            "CScript.m_arrSequences[0][1] must be a text" },
        { R"({"CScript": 3})", "CScript must be an object of members, not 3" },
        { R"({"CCommParameter": {"m_nBaudrate": 1}})", "CCommParameter has no member \"m_nBaudrate\"" },
        { R"({"CTerminal": {}})", "\"CTerminal\" is no record of an instrument driver (tbb)" },
        { R"([])", "must be a JSON object of records" },
        // A key given twice would let the later value replace the earlier one without a word.
        { R"({"CCommParameter": {"m_nBaudRate": 300}, "CCommParameter": {}})",
            "the record CCommParameter is given twice; give each record once" },
        { R"({"CCommParameter": {"m_nPort": -1, "m_nBaudRate": 300, "m_nPort": 3}})",
            "CCommParameter.m_nPort is given twice; give each member once" },
        // A connector beside a port number other than -1 would be left out of the file.
        { R"({"CCommParameter": {"m_nPort": 3, "m_strConnector": "/dev/ttyUSB0"}})",
            "CCommParameter.m_strConnector is kept in the file only when m_nPort is -1, and m_nPort is 3: "
            "give \"m_nPort\": -1, or leave m_nPort out, to keep the connector" },
        { R"({"CScript": )", "not JSON" },
    };
    for (const auto& c : cases) {
        DriverRecords r;
        const std::string message = Read(c.json, r);
        // Read returns an empty message for JSON it accepts, and no fragment is found in that, so
        // a value wrongly let through fails here as well.
        EXPECT_NE(message.find(c.message), std::string::npos) << c.json << "\n" << message;
    }
}

TEST(DriverJson, AConnectorGivenIsKeptInTheFile)
{
    struct Case {
        const char* json;
        // The port expected after the round trip. A connector given without a port brings -1 with
        // it, while a record that names neither comes back with port 1.
        std::int32_t port;
        const char* connector; // after the file is read back
    };
    // The row with port 3 passes because its connector is empty and nothing would be lost. The
    // same port with a connector that has text is refused, as the table of refusals shows.
    const Case cases[] = {
        { R"({"CCommParameter": {"m_strConnector": "/dev/ttyUSB0"}})", -1, "/dev/ttyUSB0" },
        { R"({"CCommParameter": {"m_nPort": -1, "m_strConnector": "COM2"}})", -1, "COM2" },
        // What dump prints for an old driver with a port number: no connector, the number kept.
        { R"({"CCommParameter": {"m_nPort": 3, "m_strConnector": ""}})", 3, "" },
        { R"({"CCommParameter": {"m_nBaudRate": 300}})", 1, "" },
    };
    for (const auto& c : cases) {
        DriverRecords r;
        ASSERT_EQ(Read(c.json, r), "") << c.json;
        DriverRecords again;
        // An assertion rather than an expectation: if the load fails, the fields compared below
        // say nothing about the file.
        ASSERT_TRUE(LoadRecords(StoreRecords(r.driver, r.comm, r.terminal, r.keys, r.script), again.driver,
            again.comm, again.terminal, again.keys, again.script));
        EXPECT_EQ(again.comm.m_nPort, c.port) << c.json;
        EXPECT_EQ(again.comm.m_strConnector, c.connector) << c.json;
    }
}

TEST(DriverJson, TruncateStoresWhatTheFileWillGiveBack)
{
    DriverRecords r;
    ASSERT_EQ(
        Read(R"({"CCommParameter": {"m_nDataBits": 65544, "m_nPort": 65535, "m_nParity": -1}})", r, true),
        "");
    // 65544 is 65536 + 8, and the low 16 bits leave 8.
    EXPECT_EQ(r.comm.m_nDataBits, 8);
    // The port is read back as a signed 16-bit number, so 65535, all sixteen bits set, becomes -1.
    EXPECT_EQ(r.comm.m_nPort, -1);
    // Parity goes the other way: it is read back unsigned, so the sixteen set bits of -1 become
    // 65535.
    EXPECT_EQ(r.comm.m_nParity, 65535);
    // Nothing that does not fit the member itself passes, truncating or not.
    EXPECT_NE(Read(R"({"CCommParameter": {"m_nBaudRate": 4294967296}})", r, true), "");
    // Truncating drops high bits, not decimals: 9600.5 is no whole number and is refused with the
    // flag as without it.
    EXPECT_NE(Read(R"({"CCommParameter": {"m_nBaudRate": 9600.5}})", r, true), "");
}

TEST(DriverJson, DeepNestingIsRefusedWhileParsing)
{
    // Properly closed brackets, so the depth alone is what is wrong with this text and the message
    // has to name it.
    const std::string deep = std::string(50000, '[') + std::string(50000, ']');
    DriverRecords r;
    EXPECT_NE(Read(deep, r).find("nested more than 16 levels deep"), std::string::npos);
    // Exactly at the limit: two objects, the two brackets written out and twelve more make 16
    // levels. The parser must let this through, so the refusal comes from the member check, which
    // finds a list where the first text of the first sequence belongs. The 14 closing brackets
    // match the 2 + 12 opened.
    const std::string sixteen
        = R"({"CScript": {"m_arrSequences": [[)" + std::string(12, '[') + std::string(14, ']') + "}}";
    EXPECT_NE(Read(sixteen, r).find("m_arrSequences[0][0] must be a text"), std::string::npos)
        << Read(sixteen, r);
}

TEST(DriverJson, ListsLongerThanADriverHoldsAreRefused)
{
    DriverRecords r;
    std::string json = R"({"CScript": {"m_arrInputStrings": [)";
    // Builds 65536 empty texts, one more than the limit. The first goes in without a comma to keep
    // the JSON valid; otherwise the refusal would be about syntax instead of length.
    for (int i = 0; i < 65536; ++i)
        json += i ? ",\"\"" : "\"\"";
    json += "]}}";
    EXPECT_NE(
        Read(json, r).find("CScript.m_arrInputStrings must be a list of at most 65535 texts, not 65536"),
        std::string::npos);
}

} // namespace
