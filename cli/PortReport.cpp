// Open failures and connect warnings of send and capture on standard error.
#include "cli/PortReport.h"

#include "comm/PortAdvice.h"

namespace cli {

namespace {

// Turns what a CComm reports after connecting into text for the user. A failed open yields the
// engine's sentence, extended or replaced by a hint at --port when the device came from the
// driver's parameters; warnings go straight to the given stream, one per line.
std::string DevicesPresent()
{
    const CStringArray devices = CComm::ListSerialDevices();
    if (devices.empty())
        return "No serial device is present; is the instrument's cable or adapter plugged in?";
    std::string text = "Serial devices present: ";
    for (std::size_t i = 0; i < devices.size(); ++i)
        text += (i ? ", " : "") + devices[i];
    return text + ".";
}

} // namespace

std::string PortFailureText(const CComm& comm, const CCommParameter& parameter, bool portOption)
{
    const std::string text = comm.LastErrorText();
    if (portOption || comm.LastError() != CommError::DeviceNotFound)
        return text;
    const std::string& connector = parameter.m_strConnector;
    // The engine's sentence is dropped here, since no device was named; the list of present
    // devices takes its place.
    if (connector.empty() || connector == "None")
        return "The driver selects no serial port: give --port DEVICE. " + DevicesPresent();
    return text + " Give --port DEVICE to open another device.";
}

void PrintConnectWarnings(const CComm& comm, const std::string& prefix, std::ostream& out)
{
    for (const std::string& warning : comm.ConnectWarnings())
        out << prefix << "warning: " << warning << "\n";
}

} // namespace cli
