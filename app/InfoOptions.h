// The options that only print something: --help and --version. They are answered before the windows
// start (and before -D and -S are read), so they work without a display.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

// The text of --help.
std::string UsageText();

// When an argument is exactly --help, -h or --version, prints its text to `out` and gives the exit
// code; the first of them counts. Otherwise nothing.
std::optional<int> HandleInfoOptions(int argc, char** argv, std::FILE* out);
