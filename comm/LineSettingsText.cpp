// Speed, data bits, parity letter, stop bits and flow control in one short text.
#include "comm/LineSettingsText.h"

#include "records/CCommParameter.h"

// Writes speed, data bits, parity letter and stop bits, then a flow-control name for codes 1 to 3
// only: 9600, 8, 'N', 1 and code 2 give "9600 8N1 RTS/CTS".
std::string LineSettingsText(const CCommParameter& parameter)
{
    std::string text = std::to_string(parameter.m_nBaudRate) + " " + std::to_string(parameter.m_nDataBits);
    switch (parameter.m_nParity) {
    case 'N':
    case 'O':
    case 'E':
    case 'M':
    case 'S':
        // The parity is a character code; to_string would print 78 for 'N'.
        text.push_back(static_cast<char>(parameter.m_nParity));
        break;
    default:
        text.push_back('?');
        break;
    }
    text += std::to_string(parameter.m_nStopBits);
    switch (parameter.m_nFlowControl) {
    case 1:
        text += " Xon/Xoff";
        break;
    case 2:
        text += " RTS/CTS";
        break;
    case 3:
        text += " DTR/DSR";
        break;
    default:
        break;
    }
    return text;
}
