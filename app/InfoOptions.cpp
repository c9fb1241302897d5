// --help and --version of vantrix.
#include "app/InfoOptions.h"

#include "res/CModuleVersion.h"

#include <cstring>

// Compares the raw command-line arguments with the information options and writes the matching
// text to the stream that the caller passes. A match gives exit code 0, which main returns before
// it creates the QApplication; without a match start-up goes on. Neither function here keeps state
// between calls.
std::string UsageText()
{
    return "Usage: vantrix [-D<driver.tbb>] [-Sminimize] [DRIVER-FILE] [Qt options]\n"
           "Instrument and terminal windows on serial lines.\n"
           "\n"
           "  -D<driver.tbb>  connect the instrument driver <driver.tbb> of the driver directory at "
           "start-up\n"
           "  -Sminimize      start with the main window minimised\n"
           "  DRIVER-FILE     an instrument driver (*.tbb) to connect at start-up, or a terminal\n"
           "                  driver (*.drv) to open in a terminal window, by its path\n"
           "  --help          print this help and exit\n"
           "  --version       print the version and exit\n"
           "\n"
           "\"/\" may stand for \"-\" in -D and -S. Qt's own options such as -platform offscreen are\n"
           "accepted as well. The profile is Vantrix.ini in the configuration folder\n"
           "($VANTRIX_CONFIG_DIR, else ~/.config); VANTRIX_DRIVER_DIR names the driver directory. The\n"
           "manual is in share/doc/vantrix/html beside the program (Help > Help Topics).\n"
           "\n"
           "Example:\n"
           "  vantrix -DBalance.tbb\n";
}

std::optional<int> HandleInfoOptions(int argc, char** argv, std::FILE* out)
{
    // Starts at 1 because argv[0] is the program name. With "-Sminimize --version --help" the
    // first argument matches nothing, the second prints the version, and the third is not reached.
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            std::fputs(UsageText().c_str(), out);
            return 0;
        }
        if (std::strcmp(argument, "--version") == 0) {
            std::fputs(ProgramVersionText("vantrix").c_str(), out);
            return 0;
        }
    }
    // Empty rather than 0, since 0 is itself an exit code that would end the program.
    return std::nullopt;
}
