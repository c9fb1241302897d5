// Serialisation of the communication record; parity comes before data bits on file.
#include "records/CCommParameter.h"

#include "records/CArchive.h"

#include <limits>

namespace {

// Stores the serial settings as 16-bit words and carries a baud rate too large for its word in a
// separate trailer. On loading, Serialize must run before ReadRateTrailer, which checks the
// trailer against the truncated rate that Serialize left in m_nBaudRate.
constexpr const char* kRateTrailerTag = "Vantrix rate";
// A signed 64-bit type, so that comparisons with both the signed rate and a DWORD are free of sign
// conversion.
constexpr std::int64_t kLargestFieldRate = 0xFFFF;

} // namespace

void CCommParameter::Serialize(CArchive& ar)
{
    try {
        if (ar.IsStoring()) {
            ar.WriteWord(static_cast<WORD>(m_nPort));
            // The cast drops the high bits: 115200 (0x1C200) is stored as 49664 (0xC200).
            ar.WriteWord(static_cast<WORD>(m_nBaudRate));
            ar.WriteWord(static_cast<WORD>(m_nParity));
            ar.WriteWord(static_cast<WORD>(m_nDataBits));
            ar.WriteWord(static_cast<WORD>(m_nStopBits));
            ar.WriteWord(static_cast<WORD>(m_nFlowControl));
            if (m_nPort == -1)
                ar.WriteString(m_strConnector);
        } else {
            // Port -1 is stored as 0xFFFF; without the signed cast it would load as 65535 and the
            // connector string would be left unread.
            m_nPort = static_cast<std::int16_t>(ar.ReadWord()); // the port number is signed
            m_nBaudRate = ar.ReadWord();
            m_nParity = ar.ReadWord();
            m_nDataBits = ar.ReadWord();
            m_nStopBits = ar.ReadWord();
            m_nFlowControl = ar.ReadWord();
            if (m_nPort == -1)
                m_strConnector = ar.ReadString();
        }
    } catch (const CArchiveException&) {
        // Closing makes later reads from this archive throw at once, so records after a failure
        // don't read from the wrong position.
        ar.Close();
    }
}

CString CCommParameter::RateTrailer() const
{
    if (m_nBaudRate <= kLargestFieldRate)
        return {};
    CArchive ar = CArchive::ForStoring();
    ar.WriteString(kRateTrailerTag);
    ar.WriteDword(static_cast<DWORD>(m_nBaudRate));
    return ar.Data();
}

bool CCommParameter::ReadRateTrailer(std::string_view rest)
{
    // Byte for byte what RateTrailer writes: a one-byte length, the tag, then the DWORD.
    const std::string_view tag(kRateTrailerTag);
    // The size is tested first, which makes the accesses to rest[0] and the tag valid.
    if (rest.size() != 1 + tag.size() + 4 || static_cast<unsigned char>(rest[0]) != tag.size()
        || rest.substr(1, tag.size()) != tag)
        return false;
    CArchive ar = CArchive::ForLoading(rest.substr(1 + tag.size()));
    const DWORD rate = ar.ReadDword();
    // With 49664 in the field, a trailer of 115200 matches, since its low 16 bits are 49664; with
    // 9600 there it is refused. The upper limit keeps the rate from turning negative in the cast.
    if (rate <= kLargestFieldRate || rate > static_cast<DWORD>(std::numeric_limits<std::int32_t>::max())
        || static_cast<std::int32_t>(rate & 0xFFFF) != m_nBaudRate)
        return false;
    m_nBaudRate = static_cast<std::int32_t>(rate);
    return true;
}
