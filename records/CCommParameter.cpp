// Serialisation of the communication record; parity comes before data bits on file.
#include "records/CCommParameter.h"

#include "records/CArchive.h"

// Stores or loads the line settings as six WORDs, followed by the connector text only when the
// port is -1. An archive error closes the archive, so records read from it afterwards fail too and
// keep their values.
void CCommParameter::Serialize(CArchive& ar)
{
    try {
        if (ar.IsStoring()) {
            ar.WriteWord(static_cast<WORD>(m_nPort));
            ar.WriteWord(static_cast<WORD>(m_nBaudRate));
            ar.WriteWord(static_cast<WORD>(m_nParity));
            ar.WriteWord(static_cast<WORD>(m_nDataBits));
            ar.WriteWord(static_cast<WORD>(m_nStopBits));
            ar.WriteWord(static_cast<WORD>(m_nFlowControl));
            if (m_nPort == -1)
                ar.WriteString(m_strConnector);
        } else {
            // The signed cast turns 0xFFFF into -1; as 65535 it would fail the test below and
            // leave the connector text unread.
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
        ar.Close();
    }
}
