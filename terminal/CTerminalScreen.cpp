// The terminal screen: emulations, scroll-back and keys over the libvterm wrapper.
#include "terminal/CTerminalScreen.h"

#include "terminal/ByteGlyphs.h"

#include <algorithm>

namespace {

// Bytes below 0x80 read the same in ASCII and UTF-8, so Feed can hand such a slice on without
// translating it. The cast matters where char is signed: 0xE9 would be negative there and pass as
// seven-bit.
bool IsSevenBit(std::string_view bytes)
{
    return std::none_of(
        bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// What a keypad key types when it sends no code of its own.
char KeypadCharacter(CVTerm::Key key)
{
    // The default branch counts from Kp0, so the digit keys must stay consecutive in the enum: Kp7
    // lies 7 past Kp0 and gives '7'.
    switch (key) {
    case CVTerm::Key::KpPeriod:
        return '.';
    case CVTerm::Key::KpEnter:
        return '\r';
    case CVTerm::Key::KpMinus:
        return '-';
    default:
        return static_cast<char>('0' + (static_cast<int>(key) - static_cast<int>(CVTerm::Key::Kp0)));
    }
}

// VT52 alternate keypad: ESC ? and a lower-case letter (p to y for 0 to 9), M for Enter.
char Vt52KeypadFinal(CVTerm::Key key)
{
    switch (key) {
    case CVTerm::Key::KpPeriod:
        return 'n';
    case CVTerm::Key::KpEnter:
        return 'M';
    case CVTerm::Key::KpMinus:
        return 'm';
    default:
        // Same arithmetic from 'p': Kp3 gives 's'.
        return static_cast<char>('p' + (static_cast<int>(key) - static_cast<int>(CVTerm::Key::Kp0)));
    }
}

} // namespace

CTerminalScreen::CTerminalScreen(ITerminalScreenListener* listener, int rows, int cols)
    : m_pListener(listener)
    , m_vterm(rows, cols, this)
{
    m_vt52.SetSize(rows, cols);
}

void CTerminalScreen::SetEmulation(Emulation emulation)
{
    // Setting the current emulation again must not reset the VT52 translator and lose its state.
    if (emulation == m_emulation)
        return;
    m_emulation = emulation;
    m_vt52.Reset();
}

void CTerminalScreen::SetSize(int rows, int cols)
{
    // Neither the translator nor libvterm is given a size below one row and one column, and both
    // get the same one.
    rows = std::max(rows, 1);
    cols = std::max(cols, 1);
    m_vt52.SetSize(rows, cols);
    m_vterm.SetSize(rows, cols);
    // Damage and scroll-out callbacks during the resize only set the flag; the listener hears of
    // them once, here.
    if (m_bChanged && m_pListener) {
        m_bChanged = false;
        m_pListener->OnScreenChanged();
    }
}

void CTerminalScreen::Feed(std::string_view bytes)
{
    if (bytes.empty())
        return;
    m_strBuffer.clear();
    m_strAnswer.clear();
    switch (m_emulation) {
    case Emulation::Ansi:
    case Emulation::Vt100:
        if (IsSevenBit(bytes)) {
            // Skips the answer step below, which only the VT52 translator can fill; libvterm's own
            // answers leave through OnVTermOutput.
            Write(bytes);
            return;
        }
        TranslateAnsiBytes(bytes, m_strBuffer);
        break;
    case Emulation::Vt52:
        m_vt52.Translate(bytes, m_strBuffer, m_strAnswer);
        break;
    case Emulation::Tty:
        TranslateTtyBytes(bytes, m_strBuffer);
        break;
    case Emulation::None:
        TranslateNoneBytes(bytes, m_strBuffer);
        break;
    }
    // The screen is written before the answer goes out, so a listener that looks at it then sees
    // this slice applied.
    Write(m_strBuffer);
    if (!m_strAnswer.empty() && m_pListener)
        m_pListener->OnScreenAnswer(m_strAnswer);
}

void CTerminalScreen::Clear()
{
    // Goes past the emulation's translator, so the ANSI erase sequence works in VT52, Tty and None
    // as well.
    Write("\x1b[2J");
}

void CTerminalScreen::Write(std::string_view utf8)
{
    m_vterm.Write(utf8);
    if (m_bChanged && m_pListener) {
        // Cleared before the call, so a change made from inside the listener raises a notification
        // of its own. Without a listener the flag stays set.
        m_bChanged = false;
        m_pListener->OnScreenChanged();
    }
}

std::string CTerminalScreen::LineText(int line) const
{
    std::u32string chars;
    for (int col = 0; col < Columns(); ++col)
        chars += Cell(line, col).ch;
    // Drops trailing blanks: "ab  " has its last non-blank at 1 and is cut from 2. On a blank line
    // the search gives npos, npos + 1 wraps to 0 and the whole text goes.
    chars.erase(chars.find_last_not_of(U' ') + 1);
    std::string out;
    for (char32_t c : chars)
        AppendUtf8(c, out);
    return out;
}

std::string CTerminalScreen::KeyBytes(Key key)
{
    // Relies on the keypad keys standing last in the enum, from Kp0 on.
    const bool keypad = key >= Key::Kp0;
    switch (m_emulation) {
    case Emulation::Vt100:
        return m_vterm.KeyBytes(key);
    case Emulation::Ansi:
        if (keypad)
            break;
        // The key's enum value is the index, so value 1 sends ESC [ B.
        return std::string("\x1b[") + "ABCD"[static_cast<int>(key)];
    case Emulation::Vt52:
        if (!keypad)
            return std::string("\x1b") + "ABCD"[static_cast<int>(key)];
        if (m_vt52.AlternateKeypad())
            return std::string("\x1b?") + Vt52KeypadFinal(key);
        break;
    case Emulation::Tty:
    case Emulation::None:
        if (!keypad)
            return {};
        break;
    }
    return std::string(1, KeypadCharacter(key));
}

void CTerminalScreen::OnVTermDamage(int, int)
{
    m_bChanged = true;
}

void CTerminalScreen::OnVTermScrollOut()
{
    ++m_nScrolled;
    m_bChanged = true;
}

void CTerminalScreen::OnVTermOutput(std::string_view bytes)
{
    if (m_pListener)
        m_pListener->OnScreenAnswer(std::string(bytes));
}

void CTerminalScreen::OnVTermBell()
{
    if (m_pListener)
        m_pListener->OnScreenBell();
}
