// The serial-number record of "^$S": one Motorola S3 record whose four data bytes are the number, and
// the checksum routine that checks a record's form on the way.
//
// Errors: ComputeChecksum only records what it found (m_nError, m_nRecordType); BuildSerialRecord
// builds the record whatever they hold.
//
// Threads: an object belongs to one thread.
#pragma once

#include "records/Types.h"

#include <cstdint>

class CSerialRecord {
public:
    // m_nError values.
    static constexpr int kNoError = 0;
    static constexpr int kCountMismatch = 3;
    static constexpr int kMalformed = 4;

    // "S3" "09" address number checksum, 22 upper-case hexadecimal characters, no line end. The address
    // text goes through strtoul in automatic base ("0x1F00" hexadecimal, "017" octal, "4096" decimal).
    BOOL BuildSerialRecord(CString& record, const CString& address, std::uint32_t serialNumber);

    // Checksum of a record that has no checksum yet: the ones' complement of the low byte of the sum of
    // its bytes from the count field on; 255 when the text is malformed.
    BYTE ComputeChecksum(const CString& record);

    // Value of a two-digit upper-case hexadecimal pair (lower-case letters give other values).
    static BYTE HexByte(char high, char low);

    int m_nError = kNoError; // result of the last checksum run: 0, 3 or 4
    int m_nRecordType = 0; // type found by the last checksum run: 0 S0, 1 S3, 2 S5, 3 S7
};
