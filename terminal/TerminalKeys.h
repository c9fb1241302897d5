// The keys of the terminal control: which Qt keys are keys of the terminal (cursor, keypad, editing keys
// and Return, with their codes in CTerminalScreen), which type a control character, and which belong to
// the line before any shortcut of the window while the control has the focus.
//
// Threads: the window's thread.
#pragma once

#include "screen/CTerminalScreen.h"

class QKeyEvent;

// The keypad keys that have codes of their own in some modes (only with Qt::KeypadModifier).
bool KeypadKey(int key, CVTerm::Key& out);
// Home, End, Page Up, Page Down, Insert, Delete and Return.
bool EditingKey(int key, CVTerm::Key& out);
bool CursorKey(int key, CVTerm::Key& out);
// Ctrl with a letter or one of @ [ \ ] ^ _ (or space): the control character of that key, whatever text
// the keyboard layout gives the event.
bool ControlCharacter(const QKeyEvent* event, char& out);
// Ctrl+Shift+C and Ctrl+Shift+V: copy and paste.
bool IsCopyOrPaste(const QKeyEvent* event);
// Keys that the control takes before the window's shortcuts: Ctrl with a letter (XON/XOFF and the rest
// of the control characters), copy and paste, and the unmodified keys that send codes. Ctrl+Shift with a
// letter stays the window's, as in desktop terminals.
bool TakesKey(const QKeyEvent* event);
