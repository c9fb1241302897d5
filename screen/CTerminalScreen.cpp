// The terminal screen: emulations, scroll-back and keys over the libvterm wrapper.
#include "screen/CTerminalScreen.h"

#include "screen/ByteGlyphs.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsSevenBit(std::string_view bytes)
{
    return std::none_of(
        bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The end (after its LF) of the plain line that starts at `at`: printable ASCII characters, TAB, BS and
// BEL that keep to one row of `cols` columns, then CR LF, or a lone LF right after such a line; npos when
// there is none. TABs count only with the stops every 8 columns (`defaultTabs`); otherwise where they
// lead is not known here. `row`, when given, gets the text the line leaves on a blank row, blanks at its
// end left out.
std::size_t PlainLineEnd(
    std::string_view text, std::size_t at, int cols, bool defaultTabs, std::string* row = nullptr)
{
    if (at < text.size() && text[at] == '\n' && at >= 2 && text[at - 1] == '\n' && text[at - 2] == '\r') {
        if (row)
            row->clear();
        return at + 1;
    }
    if (row)
        row->assign(static_cast<std::size_t>(cols), ' ');
    // Backspaces make a line longer than its row, but not much longer.
    const std::size_t limit = std::min(text.size(), at + 4 * static_cast<std::size_t>(cols) + 2);
    int col = 0; // cols: after the last column, where the next character wraps
    for (std::size_t i = at; i < limit; ++i) {
        const char c = text[i];
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F) {
            if (col >= cols)
                return std::string_view::npos;
            if (row)
                (*row)[static_cast<std::size_t>(col)] = c;
            ++col;
        } else if (c == '\t') {
            if (!defaultTabs || col >= cols)
                return std::string_view::npos;
            col = std::min((col / 8 + 1) * 8, cols - 1);
        } else if (c == '\b') {
            if (col >= cols)
                return std::string_view::npos;
            col = std::max(col - 1, 0);
        } else if (c == '\a') {
            continue;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            if (row)
                row->erase(row->find_last_not_of(' ') + 1);
            return i + 2;
        } else {
            return std::string_view::npos;
        }
    }
    return std::string_view::npos;
}

// A byte that ends an escape or control sequence (0x40..0x7E), or none in the line.
bool HasFinalByte(std::string_view line)
{
    return std::any_of(line.begin(), line.end(), [](char c) { return c >= 0x40 && c < 0x7F; });
}

// Runs shorter than this many lines beyond what stays visible are interpreted whole.
constexpr std::size_t kMinLeftOut = 32;

// What a keypad key types when it sends no code of its own.
char KeypadCharacter(CVTerm::Key key)
{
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

// Enter, and the editing keys above the cursor keys: with their ANSI codes, or (VT52, TTY, None) only
// Delete, as DEL.
std::string EditingKey(CVTerm::Key key, bool ansi)
{
    switch (key) {
    case CVTerm::Key::Enter:
        return "\r";
    case CVTerm::Key::Delete:
        return ansi ? "\x1b[3~" : "\x7f";
    default:
        break;
    }
    if (!ansi)
        return {};
    switch (key) {
    case CVTerm::Key::Home:
        return "\x1b[H";
    case CVTerm::Key::End:
        return "\x1b[F";
    case CVTerm::Key::PageUp:
        return "\x1b[5~";
    case CVTerm::Key::PageDown:
        return "\x1b[6~";
    case CVTerm::Key::Insert:
        return "\x1b[2~";
    default:
        return {};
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
    if (emulation == m_emulation)
        return;
    m_emulation = emulation;
    m_vt52.Reset();
    m_vterm.SetVt100(emulation == Emulation::Vt100);
}

void CTerminalScreen::SetSize(int rows, int cols)
{
    rows = std::max(rows, 1);
    cols = std::max(cols, 1);
    m_vt52.SetSize(rows, cols);
    m_vterm.SetSize(rows, cols);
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
            WriteScrolling(bytes);
            return;
        }
        TranslateAnsiBytes(bytes, m_strBuffer);
        WriteScrolling(m_strBuffer);
        return;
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
    Write(m_strBuffer);
    if (!m_strAnswer.empty() && m_pListener)
        m_pListener->OnScreenAnswer(m_strAnswer);
}

void CTerminalScreen::Clear()
{
    Write("\x1b[2J");
}

void CTerminalScreen::Write(std::string_view utf8)
{
    m_vterm.Write(utf8);
    if (m_bChanged && m_pListener) {
        m_bChanged = false;
        m_pListener->OnScreenChanged();
    }
}

void CTerminalScreen::WriteScrolling(std::string_view text)
{
    const int limit = m_vterm.ScrollBackLimit();
    int rows = Rows();
    int cols = Columns();
    bool tabs = m_vterm.DefaultTabStops();
    std::size_t keep = static_cast<std::size_t>(rows) + static_cast<std::size_t>(limit);
    // Without scroll-back no row's leaving the screen can be seen; short texts are not worth a look.
    if (!m_bFloodShortcut || limit <= 0 || text.size() < (keep + kMinLeftOut) * 2) {
        Write(text);
        return;
    }
    std::size_t fed = 0; // text before this has been written
    std::size_t at = 0; // where the next run of plain lines may start: the text's start or after an LF
    bool secondTry = false; // the run's first line did not prove it; the next line may
    while (at < text.size()) {
        // The run of plain lines from `at`. Its first line with a byte in 0x40..0x7E is the one that
        // can prove the run safe to shorten (see below); lines are counted from it.
        std::size_t start = std::string_view::npos; // of that line
        std::size_t firstEnd = 0;
        std::size_t lines = 0;
        std::size_t end = at;
        for (std::size_t next; (next = PlainLineEnd(text, end, cols, tabs)) != std::string_view::npos;
             end = next) {
            if (start == std::string_view::npos && HasFinalByte(text.substr(end, next - end))) {
                start = end;
                firstEnd = next;
            }
            if (start != std::string_view::npos)
                ++lines;
        }
        if (lines >= keep + kMinLeftOut + 1) {
            // The first line, alone, must scroll exactly one row into the scroll-back and show as it
            // reads on the row above the cursor, with the cursor at column 0. A sequence that the line
            // came in the middle of ends at its first byte in 0x40..0x7E at the latest (strings aside,
            // which show nothing whatever is left out); so after it the parser is at rest, the cursor
            // is at the bottom of a scrolling region that starts at the top of the screen and spans its
            // width, and every further plain line scrolls that region by one row into the scroll-back,
            // as interpreting it would. Of the rows so scrolled only the last `keep` can still be seen.
            const std::string_view first = text.substr(start, firstEnd - start);
            // Written without telling the listener, which hears of the whole text once, at its end.
            m_vterm.Write(text.substr(fed, start - fed));
            fed = start;
            if (Rows() != rows || Columns() != cols || m_vterm.DefaultTabStops() != tabs) {
                // What came before the run changed where its lines land (DECCOLM, tab stops set or
                // cleared): the run is measured again from here.
                rows = Rows();
                cols = Columns();
                tabs = m_vterm.DefaultTabStops();
                keep = static_cast<std::size_t>(rows) + static_cast<std::size_t>(limit);
                at = start;
                secondTry = false;
                continue;
            }
            const std::uint64_t before = m_nScrolled;
            m_vterm.Write(first);
            fed = firstEnd;
            const int row = CursorRow();
            PlainLineEnd(first, 0, cols, tabs, &m_strLineText);
            if (m_nScrolled == before + 1 && row >= 1 && CursorColumn() == 0
                && LineText(row - 1) == m_strLineText) {
                const std::size_t skip = lines - 1 - keep;
                std::size_t from = firstEnd;
                for (std::size_t i = 0; i < skip; ++i)
                    from = PlainLineEnd(text, from, cols, tabs);
                // The bell of the lines left out rings once.
                if (m_pListener && std::memchr(text.data() + firstEnd, '\a', from - firstEnd))
                    m_pListener->OnScreenBell();
                m_nScrolled += skip;
                m_nLeftOut += skip;
                m_bChanged = true;
                fed = from;
            } else if (!secondTry) {
                // Most often a line cut by the split of the input, whose start was written before.
                secondTry = true;
                at = firstEnd;
                continue;
            }
        }
        secondTry = false;
        if (end == at) {
            // Not a plain line: go on after the next LF.
            const std::size_t lf = text.find('\n', at);
            at = lf == std::string_view::npos ? text.size() : lf + 1;
        } else {
            at = end;
        }
    }
    Write(text.substr(fed));
}

std::string CTerminalScreen::LineText(int line) const
{
    std::u32string chars;
    for (int col = 0; col < Columns(); ++col)
        chars += Cell(line, col).ch;
    chars.erase(chars.find_last_not_of(U' ') + 1);
    std::string out;
    for (char32_t c : chars)
        AppendUtf8(c, out);
    return out;
}

std::string CTerminalScreen::KeyBytes(Key key)
{
    const bool cursor = key <= Key::Left;
    const bool keypad = key >= Key::Kp0 && key <= Key::KpMinus;
    Emulation emulation = m_emulation;
    bool alternateKeypad = m_vt52.AlternateKeypad();
    if (emulation == Emulation::Vt100 && m_vterm.Vt52Mode()) {
        emulation = Emulation::Vt52;
        alternateKeypad = m_vterm.Vt52AlternateKeypad();
    }
    switch (emulation) {
    case Emulation::Vt100:
        return m_vterm.KeyBytes(key); // Enter is CR LF in newline mode
    case Emulation::Ansi:
        if (cursor)
            return std::string("\x1b[") + "ABCD"[static_cast<int>(key)];
        if (!keypad)
            return EditingKey(key, true);
        break;
    case Emulation::Vt52:
        if (cursor)
            return std::string("\x1b") + "ABCD"[static_cast<int>(key)];
        if (!keypad)
            return EditingKey(key, false);
        if (alternateKeypad)
            return std::string("\x1b?") + Vt52KeypadFinal(key);
        break;
    case Emulation::Tty:
    case Emulation::None:
        if (cursor)
            return {};
        if (!keypad)
            return EditingKey(key, false);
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

void CTerminalScreen::OnVTermResized()
{
    m_vt52.SetSize(Rows(), Columns());
    m_bChanged = true;
    if (m_pListener)
        m_pListener->OnScreenResized();
}

void CTerminalScreen::OnVTermBell()
{
    if (m_pListener)
        m_pListener->OnScreenBell();
}
