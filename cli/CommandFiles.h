// The files that a command string names, checked before it goes out: each "^$F" file to send and each
// "^$E" command file, found as SendCommand finds them (the command file in the driver directory), in
// the order SendCommand carries the special commands out.
//
// Errors: CheckCommandFiles returns the sentence of the first file that does not open, the engine's own
// ("Cannot send file x.bin: No such file or directory"), or empty.
//
// Threads: any thread; it opens and closes the files.
#pragma once

#include "records/Types.h"

#include <string>

namespace cli {

std::string CheckCommandFiles(const CString& command);

} // namespace cli
