// The communication record an engine test connects with: the connector given, no flow control, the
// record's other line settings as they come.
#pragma once

#include "records/CCommParameter.h"

#include <string>

namespace vtest {

inline CCommParameter PortParameter(const std::string& connector, int flowControl = 0)
{
    CCommParameter p;
    p.m_strConnector = connector;
    p.m_nPort = -1;
    p.m_nFlowControl = flowControl;
    return p;
}

} // namespace vtest
