// Splits a command string at a special command ("^$F", "^$S", "^$E") written as a pair of marks.
//
// Threads: no state; any thread.
#pragma once

#include "records/Types.h"

// The three marks of the special commands. Arrays, not pointers: an inline array is one object with
// one address in every file, so NextMark's result compares equal to them; a pointer constant would
// stand for a string literal whose address may differ from file to file.
inline constexpr char kMarkFile[] = "^$F";
inline constexpr char kMarkSerialNumber[] = "^$S";
inline constexpr char kMarkCommandFile[] = "^$E";

class CParseCommand {
public:
    // The mark of the special command that SendCommand carries out next in `command`: "^$E" wherever it
    // stands, else of "^$F" and "^$S" the one that stands first; null when the command holds none.
    static const char* NextMark(const CString& command);

    // Finds the first pair of `mark` in `command`. With a pair: `before` is the text in front of the first
    // mark, `argument` the text between the two, `command` and `rest` the text behind the second; the
    // result is the position of the second mark within the text behind the first. With a single mark:
    // `before` as above, `argument` the mark and everything behind it, `command` unchanged, result -1.
    // Without any mark: all three outputs empty, `command` unchanged, result -1.
    static int Parse(
        const CString& mark, CString& command, CString& before, CString& argument, CString& rest);
};
