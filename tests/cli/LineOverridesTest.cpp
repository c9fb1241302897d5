// --baud, --framing and --flow onto a communication record: what each value sets, and the refusals that
// name the option and leave the record as it was.
#include "cli/LineOverrides.h"

#include <gtest/gtest.h>

namespace {

// The fields the overrides may change, as one comparable value.
struct Line {
    std::int32_t baud;
    std::int32_t dataBits;
    // Kept as a character so that the tables below can write 'E' or 'N' as the option does.
    char parity;
    std::int32_t stopBits;
    std::int32_t flow;
    // Compares all five fields. A further setting that the overrides may change has to be added
    // here and in Of, or the tests would not notice it changing.
    bool operator==(const Line&) const = default;
};

Line Of(const CCommParameter& p)
{
    // The cast is needed because list initialization does not allow the wider parity value to
    // narrow to char by itself.
    return { p.m_nBaudRate, p.m_nDataBits, static_cast<char>(p.m_nParity), p.m_nStopBits, p.m_nFlowControl };
}

// A driver's record: 2400 baud 7E2 with RTS/CTS.
CCommParameter Driver()
{
    CCommParameter p;
    p.m_strConnector = "COM2";
    p.m_nPort = -1;
    p.m_nBaudRate = 2400;
    p.m_nDataBits = 7;
    p.m_nParity = 'E';
    p.m_nStopBits = 2;
    p.m_nFlowControl = 2;
    return p;
}

TEST(LineOverrides, GivenValuesReplaceTheDriversAndTheRestStays)
{
    struct Case {
        cli::LineOverrides given;
        Line expected;
    };
    // Each row gives baud, framing and flow in that order, and an empty text leaves its setting
    // alone. In 5o2 the small letter is stored as 'O'. The rts row expects 2, which the driver
    // already has, so it shows only that the word is accepted.
    const Case cases[] = {
        { {}, { 2400, 7, 'E', 2, 2 } },
        { { "9600", "", "" }, { 9600, 7, 'E', 2, 2 } },
        { { "115200", "", "" }, { 115200, 7, 'E', 2, 2 } }, // more than the file's 16 bits: this run only
        { { "2147483647", "", "" }, { 2147483647, 7, 'E', 2, 2 } },
        { { "", "8N1", "" }, { 2400, 8, 'N', 1, 2 } },
        { { "", "5o2", "" }, { 2400, 5, 'O', 2, 2 } },
        { { "", "6M1", "" }, { 2400, 6, 'M', 1, 2 } },
        { { "", "8S2", "" }, { 2400, 8, 'S', 2, 2 } },
        { { "", "", "none" }, { 2400, 7, 'E', 2, 0 } },
        { { "", "", "xon" }, { 2400, 7, 'E', 2, 1 } },
        { { "", "", "rts" }, { 2400, 7, 'E', 2, 2 } },
        { { "300", "8N2", "none" }, { 300, 8, 'N', 2, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.baud + "|" + c.given.framing + "|" + c.given.flow);
        CCommParameter p = Driver();
        // No value means no refusal; a refusal would come back as text.
        EXPECT_EQ(cli::ApplyLineOverrides(c.given, p), std::nullopt);
        EXPECT_EQ(Of(p), c.expected);
        EXPECT_EQ(p.m_strConnector, "COM2");
        EXPECT_EQ(p.m_nPort, -1);
    }
}

TEST(LineOverrides, BadValuesAreRefusedByNameAndChangeNothing)
{
    struct Case {
        cli::LineOverrides given;
        const char* message; // the start of the refusal
    };
    // 2147483648 is one past the largest 32-bit signed number and gets a message about that limit,
    // while the twenty nines get the general one. Flow words must be in small letters: RTS is
    // refused though rts is accepted above.
    const Case cases[] = {
        { { "0", "", "" }, "--baud takes the line speed in bits per second, such as 9600, not 0" },
        { { "-9600", "", "" },
            "--baud takes the line speed in bits per second, such as 9600, not \"-9600\"" },
        { { "9600.5", "", "" }, "--baud takes" },
        { { "96OO", "", "" }, "--baud takes" },
        { { " 9600", "", "" }, "--baud takes" },
        { { "2147483648", "", "" },
            "--baud 2147483648 is more than a driver's settings can hold (at most 2147483647)" },
        { { "99999999999999999999", "", "" }, "--baud takes" },
        { { "", "9N1", "" },
            "--framing takes data bits (5 to 8), parity (N, O, E, M or S) and stop bits (1 or 2)" },
        { { "", "4N1", "" }, "--framing takes" },
        { { "", "8X1", "" }, "--framing takes" },
        { { "", "8N3", "" }, "--framing takes" },
        { { "", "8N", "" }, "--framing takes" },
        { { "", "8N12", "" }, "--framing takes" },
        { { "", "8N1.5", "" }, "--framing 8N1.5: a driver's settings hold 1 or 2 stop bits, not 1.5" },
        { { "", "", "hardware" }, "--flow takes none, xon (Xon/Xoff) or rts (RTS/CTS), not \"hardware\"" },
        { { "", "", "RTS" }, "--flow takes" },
        // The good values before a bad one are not applied either.
        { { "4800", "8N1", "dtr" }, "--flow takes" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.baud + "|" + c.given.framing + "|" + c.given.flow);
        CCommParameter p = Driver();
        const std::optional<std::string> error = cli::ApplyLineOverrides(c.given, p);
        ASSERT_TRUE(error.has_value());
        // Searching backwards from position 0 can match only at the very start, so this tests that
        // the refusal begins with the expected words.
        EXPECT_EQ(error->rfind(c.message, 0), 0u) << *error;
        // Compared with a fresh driver record. In the last row 4800 and 8N1 are good, yet the
        // record must still read 2400 7E2, so all three options have to be checked before one is
        // stored.
        EXPECT_EQ(Of(p), Of(Driver()));
    }
}

} // namespace
