// A driver file named on vantrix-cli's command line: found where the operator means it, and read with
// a message that says what the file is when it is no driver of the kind asked for.
//
// Finding: a name with a slash is a path and is used as it is; a bare name ("Balance.tbb") is taken from
// the working folder when it is there, else from the driver directory (DriverDirectory()), where the
// windows save their drivers.
//
// Errors: the results are those of the driver-file readers, with sentences that name the file: one that
// is in neither place names both; a terminal driver given for an instrument driver, JSON, an .xlsx
// workbook or a text file say so instead of the byte at which reading stopped.
//
// Threads: any thread; each call looks at the file system.
#pragma once

#include "records/DriverFiles.h"

#include <string>
#include <string_view>

namespace cli {

// The file a command-line DRIVER argument stands for: `given` itself, or the driver directory's file
// of that name when `given` is a bare name that the working folder does not hold.
std::string FindDriverFile(const std::string& given);

// What the file whose `bytes` did not read as an instrument driver is instead ("a terminal driver
// (.drv), not an instrument driver"), or empty when it is nothing better known. `path` gives the
// extension.
std::string WhatIsNoInstrumentDriver(const std::string& path, std::string_view bytes);

struct DriverArgumentRead {
    DriverFileResult result;
    std::string path; // the file read
    // The file is something else than an instrument driver (result Damaged); what was read of it means
    // nothing.
    bool otherKind = false;
};

// Reads the instrument driver that `given` names (found as FindDriverFile finds it) into the records.
// A file in neither place, or one that is no instrument driver, says so in the result's message.
DriverArgumentRead ReadInstrumentDriverArgument(const std::string& given, CDriverParameter& driver,
    CCommParameter& comm, CTerminalParameter& terminal, CFunctionKeysParameter& keys, CScriptRecord& script);

} // namespace cli
