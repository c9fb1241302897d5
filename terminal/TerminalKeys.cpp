// The keys of the terminal control: Qt keys to the terminal's keys, and which keys are the line's.
#include "terminal/TerminalKeys.h"

#include <QKeyEvent>

// The keypad keys that have codes of their own in some modes.
bool KeypadKey(int key, CVTerm::Key& out)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        out = static_cast<CVTerm::Key>(static_cast<int>(CVTerm::Key::Kp0) + (key - Qt::Key_0));
        return true;
    }
    switch (key) {
    case Qt::Key_Period:
        out = CVTerm::Key::KpPeriod;
        return true;
    case Qt::Key_Enter:
        out = CVTerm::Key::KpEnter;
        return true;
    case Qt::Key_Minus:
        out = CVTerm::Key::KpMinus;
        return true;
    default:
        return false;
    }
}

// The editing keys above the cursor keys, and Return.
bool EditingKey(int key, CVTerm::Key& out)
{
    switch (key) {
    case Qt::Key_Home:
        out = CVTerm::Key::Home;
        return true;
    case Qt::Key_End:
        out = CVTerm::Key::End;
        return true;
    case Qt::Key_PageUp:
        out = CVTerm::Key::PageUp;
        return true;
    case Qt::Key_PageDown:
        out = CVTerm::Key::PageDown;
        return true;
    case Qt::Key_Insert:
        out = CVTerm::Key::Insert;
        return true;
    case Qt::Key_Delete:
        out = CVTerm::Key::Delete;
        return true;
    case Qt::Key_Return:
        out = CVTerm::Key::Enter;
        return true;
    default:
        return false;
    }
}

bool CursorKey(int key, CVTerm::Key& out)
{
    switch (key) {
    case Qt::Key_Up:
        out = CVTerm::Key::Up;
        return true;
    case Qt::Key_Down:
        out = CVTerm::Key::Down;
        return true;
    case Qt::Key_Right:
        out = CVTerm::Key::Right;
        return true;
    case Qt::Key_Left:
        out = CVTerm::Key::Left;
        return true;
    default:
        return false;
    }
}

// Ctrl with a letter or one of @ [ \ ] ^ _ types the control character of that key, whatever text the
// keyboard layout gives the event.
bool ControlCharacter(const QKeyEvent* event, char& out)
{
    const auto mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (!(mods & Qt::ControlModifier) || (mods & Qt::AltModifier))
        return false;
    const int key = event->key();
    if (key >= Qt::Key_At && key <= Qt::Key_Underscore) { // @, A to Z, [ \ ] ^ _
        out = static_cast<char>(key - Qt::Key_At);
        return true;
    }
    if (key == Qt::Key_Space) {
        out = '\0';
        return true;
    }
    return false;
}

bool IsCopyOrPaste(const QKeyEvent* event)
{
    const auto mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    return mods == (Qt::ControlModifier | Qt::ShiftModifier)
        && (event->key() == Qt::Key_C || event->key() == Qt::Key_V);
}

// Keys that belong to the line while the control has the focus, before any shortcut of the window:
// Ctrl with a letter (XON/XOFF and the rest of the control characters), and the unmodified keys that
// send codes. Ctrl+Shift with a letter stays the window's, as in desktop terminals.
bool TakesKey(const QKeyEvent* event)
{
    char control = 0;
    if (IsCopyOrPaste(event))
        return true;
    if (ControlCharacter(event, control))
        return !(event->modifiers() & Qt::ShiftModifier);
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    CVTerm::Key code;
    const int key = event->key();
    return EditingKey(key, code) || CursorKey(key, code) || key == Qt::Key_Enter || key == Qt::Key_Escape
        || key == Qt::Key_Backspace || key == Qt::Key_Tab || key == Qt::Key_Backtab;
}
