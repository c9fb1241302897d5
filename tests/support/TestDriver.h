// Drivers for the widget tests: the demo Balance and Vt100 drivers with their connector pointed at a
// test port.
#pragma once

#include "records/DriverFiles.h"
#include "script/CScript.h"

#include <functional>
#include <string>

namespace vtest {

struct InstrumentRecords {
    CDriverParameter driver;
    CCommParameter comm;
    CTerminalParameter terminal;
    CFunctionKeysParameter keys;
    CScript script;
};

// Reads the demo Balance.tbb, sets its connector, switches its worksheet off, lets `change` adjust the
// records, and writes it to `path`. False when the demo driver could not be read or the file not written.
inline bool WriteBalanceDriver(const std::string& path, const std::string& connector,
    const std::function<void(InstrumentRecords&)>& change = {})
{
    InstrumentRecords r;
    if (!ReadInstrumentDriver(std::string(VANTRIX_DEMO_DRIVERS_DIR) + "/Balance.tbb", r.driver, r.comm,
            r.terminal, r.keys, r.script))
        return false;
    r.comm.m_strConnector = connector;
    r.comm.m_nPort = -1;
    r.comm.m_nFlowControl = 0;
    // No workbook window unless a test asks for one: it would outlive the test with its save question.
    r.driver.m_bExcel = FALSE;
    if (change)
        change(r);
    return static_cast<bool>(WriteInstrumentDriver(path, r.driver, r.comm, r.terminal, r.keys, r.script));
}

struct TerminalRecords {
    CCommParameter comm;
    CTerminalParameter terminal;
    CFunctionKeysParameter keys;
};

// Reads the demo Vt100.drv, sets its connector (no flow control: a pty has no modem lines), lets
// `change` adjust the records, and writes it to `path`.
inline bool WriteVt100Driver(const std::string& path, const std::string& connector,
    const std::function<void(TerminalRecords&)>& change = {})
{
    TerminalRecords r;
    if (!ReadTerminalDriver(std::string(VANTRIX_DEMO_DRIVERS_DIR) + "/Vt100.drv", r.comm, r.terminal, r.keys))
        return false;
    r.comm.m_strConnector = connector;
    r.comm.m_nPort = -1;
    r.comm.m_nFlowControl = 0;
    if (change)
        change(r);
    return static_cast<bool>(WriteTerminalDriver(path, r.comm, r.terminal, r.keys));
}

} // namespace vtest
