// What send and capture say about the port they open: why it did not open, once and with the next
// step, and what the engine warns of after it connected.
//
// Threads: the command's thread, after Configure returned.
#pragma once

#include "comm/CComm.h"
#include "records/CCommParameter.h"

#include <ostream>
#include <string>

namespace cli {

// The engine's own sentence of a failed open (it names the device and the devices present). When the
// connector came from the driver (portOption false) and names no device there, the sentence says to
// give portOption's --port DEVICE, and which serial devices there are.
std::string PortFailureText(const CComm& comm, const CCommParameter& parameter, bool portOption);

// Each sentence of comm.ConnectWarnings() as its own line "<prefix>warning: <sentence>".
void PrintConnectWarnings(const CComm& comm, const std::string& prefix, std::ostream& out);

} // namespace cli
