// The records that a driver sheet edits, as references to the caller's own: a window's members, or
// the fresh or read records of a main-frame command.
#pragma once

#include "records/CCommParameter.h"
#include "records/CDriverParameter.h"
#include "records/CFunctionKeysParameter.h"
#include "records/CScriptRecord.h"
#include "records/CTerminalParameter.h"

struct InstrumentRecords {
    CDriverParameter& driver;
    CCommParameter& comm;
    CTerminalParameter& terminal;
    CFunctionKeysParameter& keys;
    CScriptRecord& script;
};

struct TerminalRecords {
    CCommParameter& comm;
    CTerminalParameter& terminal;
    CFunctionKeysParameter& keys;
};

// Records of their own, for commands that make or read a driver.
struct InstrumentDriver {
    CDriverParameter driver;
    CCommParameter comm;
    CTerminalParameter terminal;
    CFunctionKeysParameter keys;
    CScriptRecord script;
    InstrumentRecords Records() { return { driver, comm, terminal, keys, script }; }
};

struct TerminalDriver {
    CCommParameter comm;
    CTerminalParameter terminal;
    CFunctionKeysParameter keys;
    TerminalRecords Records() { return { comm, terminal, keys }; }
};
