// The string table itself, sorted by id, and LoadString.
#include "res/Strings.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace {

// Keeps the program's texts in one constant table and hands them out by number. LoadString finds
// an entry by binary search, which relies on the ascending order that the static_assert checks
// when the file is compiled. Nothing here changes at run time, so lookups need no lock.
struct Entry {
    unsigned id;
    // A view of a string literal, which lives as long as the program, so the table owns and frees
    // nothing.
    std::string_view text;
};

// Sorted by id; LoadString searches it by halves.
constexpr Entry kTable[] = {
    { strid::kOleInitFailed,
        "OLE initialization failed.  Make sure that the OLE libraries are the correct version." },
    { strid::kMainFrameTitle, "Vantrix" },
    { strid::kInstrumentDocument, "\nVantri\nVantri\n\n\nVantrix.Document\nVantri Document" },
    { strid::kTerminalDocument, "\nTerminal\nTerminal\n\n\nTerminal.Document\nTerminal Document" },
    { strid::kSheetCaption, "Communication Setup" },
    { strid::kInstrumentDriverFilter, "tbb\nInstrument Drivers (*.tbb)|*.tbb||" },
    { strid::kEmulationNames, "None\nTTY\nANSI\nVT52\nVT100" },
    { strid::kConnectInstrument, "&Connect Instrument" },
    { strid::kDisconnectInstrument, "&Disconnect Instrument" },
    { strid::kAllFilesFilter, "*\nAll files (*.*)|*.*||" },
    { strid::kTerminalDriverFilter, "drv\nTerminal Drivers (*.drv)|*.drv||" },
    { strid::kProgressPaneWidth, "WWWWWWWWW" },
    { 2000,
        "ChangeCharacter\nChangeCharacter(Position, FromCharacter, ToCharacter)\nChangeCharacter(0, a, b)\n"
        "Changes the character at the specified position in the output string." },
    { 2001,
        "ChangeCharacters\nChangeCharacters(FromCharacter, ToCharacter)\nChangeCharacters(a, b)\n"
        "Changes all specified characters in the output string." },
    { 2002,
        "ChangeSpaces\nChangeSpaces(NewString)\nChangeSpaces(abc)\n"
        "Changes consecutive spaces to NewString in the output string." },
    // The trailing space of this description is part of the text.
    { 2003,
        "InsertCharacter\nInsertCharacter(Position, Character)\nInsertCharacter(0, a)\n"
        "Inserts a character at the specified position in the output string. " },
    { 2004,
        "RemoveCharacters\nRemoveCharacters(Position, Count)\nRemoveCharacters(0, 1)\n"
        "Removes Count characters from the specified position in the output string." },
    { 2005,
        "SkipCharacters\nSkipCharacters(Number)\nSkipCharacters(0)\n"
        "Skips a specified number of characters in the output string." },
    { 2006, "TrimAll\nTrimAll()\nTrimAll()\nRemoves all spaces from the output string." },
    { 2007, "TrimLeft\nTrimLeft()\nTrimLeft()\nRemoves leading spaces from the output string." },
    { strid::kCmdConnectInstrument, "Connect / Disconnect Instrument\nConnect/Disconnect" },
    { strid::kCmdAddInstrument, "Adds new Instruments\nNew Instruments" },
    { strid::kCmdTerminalEmulation, "Select terminal emulation (TTY, VT52, VT100)\nEmulation" },
    { strid::kCmdOptions, "Specify user options\nOptions" },
    { strid::kCmdModifyInstrument, "Modifies Instrument Parameters\nModify" },
    { strid::kCmdV24Printer, "Output of serial printer data to PC printer\nV24 Printer" },
    { strid::kCmdSendFile, "Send a file\nSend" },
    { strid::kCmdAddTerminal, "Adds new Terminal\nNew Terminal" },
    { strid::kCmdModifyTerminal, "Modifies Terminal Parameters\nModify" },
    { strid::kCmdStopTransmission, "Stop Transmission\nStop" },
    { strid::kAppTitle, "Vantrix" },
    { strid::kIdleMessage, "For Help, press F1" },
    { strid::kIndicatorCaps, "CAP" },
    { strid::kIndicatorNum, "NUM" },
    { strid::kIndicatorScrl, "SCRL" },
};

// An entry put in the wrong place would make the binary search miss texts that are present, so it
// stops the build instead. Equal ids pass this test, and LoadString would then return the first of
// them.
static_assert(std::is_sorted(std::begin(kTable), std::end(kTable),
                  [](const Entry& a, const Entry& b) { return a.id < b.id; }),
    "the string table must stay sorted by id");

} // namespace

// Gives an empty text for an id that is not in the table, so a caller cannot tell a missing entry
// from an empty one.
CString LoadString(unsigned id)
{
    // Finds the first entry whose id is not below the one asked for. For 2003 the entries up to
    // 2002 are smaller, so the search ends on 2003 itself.
    const auto* it = std::lower_bound(std::begin(kTable), std::end(kTable), id,
        [](const Entry& e, unsigned value) { return e.id < value; });
    // An id in a gap lands on the next larger entry, so the ids must be compared. An id above the
    // last one gives the end of the table, which has to be ruled out first because it must not be
    // dereferenced.
    if (it == std::end(kTable) || it->id != id)
        return {};
    // The caller gets its own copy of the whole text, line breaks included; splitting it is left
    // to the caller. Id 2006, for example, returns four parts in one text: the name, the form of
    // the call, a sample call and the description.
    return CString(it->text);
}
