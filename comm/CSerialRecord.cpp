// Building the S3 serial-number record and checking a record's form and checksum.
#include "comm/CSerialRecord.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// strtoul in automatic base with the results of a 32-bit unsigned long: a value beyond 32 bits gives
// 4294967295, and a minus sign negates modulo 2^32. The library's own unsigned long is 64 bits wide here.
unsigned long ToAddress(const CString& text)
{
    const char* p = text.c_str();
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = *p == '-';
    errno = 0;
    unsigned long value = std::strtoul(text.c_str(), nullptr, 0);
    if (errno == ERANGE)
        return 0xFFFFFFFFUL;
    unsigned long magnitude = negative ? 0UL - value : value;
    if (magnitude > 0xFFFFFFFFUL)
        return 0xFFFFFFFFUL;
    return negative ? (0x100000000UL - magnitude) & 0xFFFFFFFFUL : magnitude;
}

} // namespace

BOOL CSerialRecord::BuildSerialRecord(CString& record, const CString& address, std::uint32_t serialNumber)
{
    unsigned long value = ToAddress(address);
    char digits[32];
    std::snprintf(digits, sizeof digits, "%08lX%08lX", value, static_cast<unsigned long>(serialNumber));
    m_nError = kNoError;
    CString text = "S309";
    text += digits;
    char checksum[8];
    std::snprintf(checksum, sizeof checksum, "%02X", static_cast<unsigned>(ComputeChecksum(text)));
    text += checksum;
    record = text;
    return TRUE;
}

BYTE CSerialRecord::ComputeChecksum(const CString& record)
{
    bool malformed = false;
    std::size_t start = 1;
    if (!record.empty() && record[0] == 'S') {
        char type = record.size() > 1 ? record[1] : '\0';
        switch (type) {
        case '0':
            m_nRecordType = 0;
            break;
        case '3':
            m_nRecordType = 1;
            break;
        case '5':
            m_nRecordType = 2;
            break;
        case '7':
            m_nRecordType = 3;
            break;
        default:
            m_nError = kMalformed;
            malformed = true;
            break;
        }
        start = 2;
    } else {
        m_nError = kMalformed;
        malformed = true;
    }
    // The character at the start is tested even when it is the end of the text (its terminating zero),
    // so a text of two characters is malformed.
    if (start >= record.size()) {
        m_nError = kMalformed;
        malformed = true;
    }
    for (std::size_t i = start; i < record.size(); ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(record[i]))) {
            m_nError = kMalformed;
            malformed = true;
        }
    }
    if (m_nError == kNoError) {
        // A well-formed text here has at least three characters; the count's low digit may be the end.
        char low = record.size() > 3 ? record[3] : '\0';
        if (HexByte(record[2], low) * 2u != record.size() - 2)
            m_nError = kCountMismatch;
    }
    if (malformed)
        return 0xFF;
    unsigned sum = 0;
    for (std::size_t i = 2; i + 1 < record.size(); i += 2)
        sum += HexByte(record[i], record[i + 1]);
    // An odd text leaves a last half byte, which the original paired with the terminating zero.
    if (record.size() > 2 && (record.size() - 2) % 2 == 1)
        sum += HexByte(record.back(), '\0');
    return static_cast<BYTE>(~sum & 0xFF);
}

BYTE CSerialRecord::HexByte(char high, char low)
{
    auto digit = [](char c) {
        int v = static_cast<unsigned char>(c);
        return v < ':' ? v - 48 : v - 55;
    };
    return static_cast<BYTE>((16 * digit(high) + digit(low)) & 0xFF);
}
