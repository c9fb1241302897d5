// Where the bytes that leave the terminal control go: the owner of the control, which hands them to its
// port engine.
//
// Threads: called on the window's thread, from the control's key, mouse and input handling.
#pragma once

#include "records/Types.h"

class ITerminalClient {
public:
    virtual ~ITerminalClient() = default;

    // Characters typed or pasted (printable characters, CR for Enter, BS, HT, ESC and the control
    // characters of Ctrl+letter), as a keyboard's character messages bring them. The window passes each
    // through its engine's OnChar, where the line-end setting and the local echo apply.
    virtual void OnTerminalChars(const CString& chars) = 0;

    // Bytes the terminal sends by itself: the codes of cursor and keypad keys, and the answers to the
    // line's queries (device attributes, cursor position report, VT52 identify). They go to the port as
    // they are.
    virtual void OnTerminalSend(const CString& bytes) = 0;
};
