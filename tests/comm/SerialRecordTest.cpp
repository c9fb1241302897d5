// The S3 serial-number record: built records, checksum form checks and the hexadecimal pair.
#include "comm/CSerialRecord.h"

#include <gtest/gtest.h>

namespace {

struct BuildCase {
    const char* address;
    std::uint32_t number;
    const char* record;
};

const BuildCase kBuildCases[] = {
    { "0x1F00", 1234, "S30900001F00000004D201" },
    { "0", 0, "S3090000000000000000F6" },
    { "4294967295", 9999, "S309FFFFFFFF0000270FC4" },
    { "017", 0, "S3090000000F00000000E7" }, // a leading 0 is octal
    { "", 0, "S3090000000000000000F6" },
    { "0X1f00", 1234, "S30900001F00000004D201" }, // either case of the prefix and the digits
    { "  +16", 1, "S3090000001000000001E5" },
    { "12abc", 2, "S3090000000C00000002E8" }, // conversion stops at the first character that does not fit
    { "junk", 3, "S3090000000000000003F3" }, // no digits give 0
    { "99999999999", 0, "S309FFFFFFFF00000000FA" }, // beyond 32 bits saturates
    { "-1", 0, "S309FFFFFFFF00000000FA" }, // a minus sign negates modulo 2^32
    { "-16", 0, "S309FFFFFFF00000000009" },
    { "0x", 0, "S3090000000000000000F6" },
};

TEST(SerialRecord, BuildsTheRecordsOfTheTable)
{
    for (const BuildCase& c : kBuildCases) {
        SCOPED_TRACE(std::string("address \"") + c.address + "\", number " + std::to_string(c.number));
        CSerialRecord builder;
        builder.m_nError = 4; // a stale result of an earlier check does not survive the build
        CString record = "stale";
        EXPECT_EQ(builder.BuildSerialRecord(record, c.address, c.number), TRUE);
        EXPECT_EQ(record, c.record);
        EXPECT_EQ(record.size(), 22u);
        EXPECT_EQ(builder.m_nError, 0);
        EXPECT_EQ(builder.m_nRecordType, 1);
    }
}

struct ChecksumCase {
    const char* text;
    int error;
    int recordType;
    int checksum; // -1: any value
};

const ChecksumCase kChecksumCases[] = {
    { "S30900001F00000004D2", 0, 1, 0x01 }, { "S0030000", 0, 0, 0xFC }, { "S5030001", 0, 2, 0xFB },
    { "S7050000FFFF", 0, 3, 0xFC },
    { "s30900001F00000004D2", 4, 0, 0xFF }, // the first character must be an upper-case S
    { "S1130000", 4, 0, 0xFF }, // S1 is no type of this program's
    { "S3", 4, 1, 0xFF }, // two characters: the scan starts at the end of the text
    { "S", 4, 0, 0xFF }, { "", 4, 0, 0xFF }, { "S309000G", 4, 1, 0xFF },
    { "S30900001F00000004D201", 3, 1, -1 }, // a whole record: the count no longer matches
    { "S30a00001f00000004d2", 3, 1, -1 }, // lower-case digits pass the form check but not HexByte
};

TEST(SerialRecord, ChecksumChecksTheForm)
{
    for (const ChecksumCase& c : kChecksumCases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        CSerialRecord checker;
        BYTE sum = checker.ComputeChecksum(c.text);
        EXPECT_EQ(checker.m_nError, c.error);
        EXPECT_EQ(checker.m_nRecordType, c.recordType);
        if (c.checksum >= 0) {
            EXPECT_EQ(sum, c.checksum);
        }
    }
}

TEST(SerialRecord, CountMismatchStillSums)
{
    // The sum goes on after a count mismatch: the checksum of the whole record sums its own checksum too.
    CSerialRecord checker;
    EXPECT_EQ(checker.ComputeChecksum("S30900001F00000004D201"), static_cast<BYTE>(~(0xFE + 0x01) & 0xFF));
    EXPECT_EQ(checker.m_nError, 3);
}

TEST(SerialRecord, HexByteTakesUpperCaseOnly)
{
    EXPECT_EQ(CSerialRecord::HexByte('0', '0'), 0x00);
    EXPECT_EQ(CSerialRecord::HexByte('9', 'F'), 0x9F);
    EXPECT_EQ(CSerialRecord::HexByte('F', 'F'), 0xFF);
    EXPECT_EQ(CSerialRecord::HexByte('A', '5'), 0xA5);
    // 'a' - 55 = 42: 16 * 42 + 42 = 714, modulo 256.
    EXPECT_EQ(CSerialRecord::HexByte('a', 'a'), 714 % 256);
}

} // namespace
