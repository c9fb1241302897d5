// The files capture writes, checked before anything is written: a worksheet file that exists is not
// replaced or added to unless --overwrite (or, for CSV, --append) says so, and a folder that does not
// exist is an error for every output option, the raw log's included (it is never created).
//
// Errors: each check returns the exit code and the sentence to print, naming the option, the file and
// what to do; nothing when the file may be written.
//
// Threads: any thread; each check looks at the file system once.
#pragma once

#include <optional>
#include <string>

namespace cli {

struct OutputRefusal {
    int code; // kExitUsage: an existing file; kExitIoFailed: a folder that is not there
    std::string message;
};

// What may happen to a worksheet file that exists already.
enum class ExistingFile {
    Refuse, // the default: the file stays as it is, and the capture does not start
    Overwrite, // --overwrite: replaced
    Append, // --append: a CSV file gets the new rows after its own
};

// A worksheet file of `option` ("--cells", "--xlsx"); `appendable` when --append would add to it (CSV).
std::optional<OutputRefusal> CheckWorksheetFile(
    const std::string& path, const std::string& option, bool appendable, ExistingFile existing);

// A log that is always appended to (--raw): only its folder must be there. `path` is the name the log
// writes now (the date put in).
std::optional<OutputRefusal> CheckLogFile(const std::string& path, const std::string& option);

} // namespace cli
