// The guard in front of libvterm: sequences checked, clamped or carried out here, the rest passed on.
#include "screen/CVTermGuard.h"

#include "screen/ByteGlyphs.h"

#include <algorithm>
#include <array>

namespace {

// DEC special graphics for 0x5F to 0x7E: 0x5F is a blank, 0x60 to 0x7E are line drawing and symbols.
constexpr std::array<char32_t, 32> kGraphics = { U' ', U'\u25C6', U'\u2592', U'\u2409', U'\u240C', U'\u240D',
    U'\u240A', U'\u00B0', U'\u00B1', U'\u2424', U'\u240B', U'\u2518', U'\u2510', U'\u250C', U'\u2514',
    U'\u253C', U'\u23BA', U'\u23BB', U'\u2500', U'\u23BC', U'\u23BD', U'\u251C', U'\u2524', U'\u2534',
    U'\u252C', U'\u2502', U'\u2264', U'\u2265', U'\u03C0', U'\u2260', U'\u00A3', U'\u00B7' };

void AppendNumber(int n, std::string& out)
{
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0 && count < 12);
    while (count > 0)
        out += digits[--count];
}

} // namespace

void CVTermGuard::Write(std::string_view utf8)
{
    while (!utf8.empty()) {
        std::size_t taken;
        if (m_bVt52) {
            m_strVt52Out.clear();
            m_strAnswer.clear();
            taken = m_vt52.Translate(utf8, m_strVt52Out, m_strAnswer);
            // The translation holds whole sequences only, which leave the parser where it was: at rest.
            m_parser.Parse(m_strVt52Out, *this);
            if (!m_strAnswer.empty())
                AnswerNow(m_strAnswer);
            if (m_vt52.TakeAnsiRequest()) {
                m_bVt52 = false;
                // The keypad mode is one for both modes.
                if (m_vt52.AlternateKeypad() != m_modes.keypad) {
                    m_modes.keypad = m_vt52.AlternateKeypad();
                    m_strOut += m_modes.keypad ? "\x1b=" : "\x1b>";
                }
            }
        } else {
            // What passes unchanged is taken in one piece; the parser handles the rest, one item at a time,
            // while the text needs no translation of its character set.
            const bool ascii = m_charsets.g[m_charsets.gl] == Charset::Ascii;
            taken = ascii && m_parser.InGround() ? PlainPrefix(utf8) : 0;
            m_strOut.append(utf8.substr(0, taken));
            if (taken == 0)
                taken = m_parser.Parse(utf8, *this, ascii);
        }
        utf8.remove_prefix(taken);
    }
    Flush();
}

// The length of the text at the start that the parser and the handlers here would pass on unchanged:
// text, controls other than SO, SI, CAN, SUB and DEL, and whole control sequences of up to 16 parameters
// of up to four digits whose final byte needs nothing done here. The common case of a busy screen, taken
// without parsing each sequence into its parts.
std::size_t CVTermGuard::PlainPrefix(std::string_view text)
{
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0x20 && b != 0x7F) {
            m_bPrinted = true;
            ++i;
            continue;
        }
        if (b == 0x0E || b == 0x0F || b == 0x18 || b == 0x1A || b == 0x7F)
            return i;
        if (b != 0x1B) {
            ++i;
            continue;
        }
        // ESC [ (?) parameters final
        std::size_t j = i + 1;
        if (j >= size || text[j] != '[')
            return i;
        ++j;
        const bool dec = j < size && text[j] == '?';
        if (dec)
            ++j;
        int params = 1;
        int digits = 0;
        for (; j < size; ++j) {
            const char c = text[j];
            if (c >= '0' && c <= '9') {
                if (++digits > 4)
                    return i;
            } else if (c == ';') {
                if (++params > CSequenceParser::kMaxParams)
                    return i;
                digits = 0;
            } else {
                break;
            }
        }
        if (j >= size)
            return i;
        const char final = text[j];
        if (dec ? final != 'J' && final != 'K' : !PassesUnchanged(final))
            return i;
        i = j + 1;
    }
    return i;
}

// Final bytes of control sequences without leader or intermediates that are passed as they came.
bool CVTermGuard::PassesUnchanged(char final)
{
    if (final < 0x40 || final > 0x7E)
        return false;
    switch (final) {
    case 'b': // REP
    case 'n': // DSR
    case 'x': // DECREQTPARM
    case 'r': // DECSTBM
    case 'h': // SM
    case 'l': // RM
    case 'g': // TBC
    case 'W': // CTC
        return false;
    default:
        return true;
    }
}

void CVTermGuard::Reset()
{
    m_parser.Reset();
    m_vt52.Reset();
    m_strOut.clear();
    m_charsets = {};
    m_savedCharsets = {};
    m_savedCursorVisible = true;
    m_modes = {};
    m_nTop = 0;
    m_nBottom = -1;
    m_bPrinted = false;
    m_bDefaultTabs = true;
    m_bVt52 = false;
}

void CVTermGuard::SetVt100(bool on)
{
    m_bVt100 = on;
    m_vt52.SetVt100Mode(true);
    if (!on)
        m_bVt52 = false;
}

void CVTermGuard::Flush()
{
    if (m_strOut.empty())
        return;
    m_host.Interpret(m_strOut);
    m_strOut.clear();
}

// An answer follows what came before it: that is interpreted first, so libvterm's own answers to it go
// out before this one.
void CVTermGuard::AnswerNow(const std::string& bytes)
{
    Flush();
    m_host.Answer(bytes);
}

// ---- Text and controls -----------------------------------------------------------------------------

void CVTermGuard::Print(std::string_view text)
{
    m_bPrinted = true;
    const Charset set = m_charsets.g[m_charsets.gl];
    if (set == Charset::Ascii) {
        m_strOut.append(text);
        return;
    }
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (set == Charset::Graphics && b >= 0x5F && b <= 0x7E)
            AppendUtf8(kGraphics[b - 0x5F], m_strOut);
        else if (set == Charset::Uk && c == '#')
            AppendUtf8(U'\u00A3', m_strOut);
        else
            m_strOut += c;
    }
}

void CVTermGuard::Execute(char control)
{
    switch (control) {
    case '\x0e': // SO: G1 into GL
        m_charsets.gl = 1;
        return;
    case '\x0f': // SI: G0 into GL
        m_charsets.gl = 0;
        return;
    default:
        m_strOut += control;
        return;
    }
}

void CVTermGuard::Designate(int set, char final)
{
    // Without the alternate character ROM both of its sets show the standard characters, as in xterm;
    // other sets leave the designation as it was.
    switch (final) {
    case 'B':
    case '1':
    case '2':
        m_charsets.g[set] = Charset::Ascii;
        break;
    case '0':
        m_charsets.g[set] = Charset::Graphics;
        break;
    case 'A':
        m_charsets.g[set] = Charset::Uk;
        break;
    default:
        break;
    }
}

void CVTermGuard::Escape(std::string_view intermediates, char final)
{
    if (intermediates.size() == 1) {
        switch (intermediates[0]) {
        case '(':
            Designate(0, final);
            return;
        case ')':
            Designate(1, final);
            return;
        case '#': // DECDHL, DECSWL, DECDWL, DECALN
            if (final == '3' || final == '4' || final == '5' || final == '6' || final == '8') {
                m_strOut += "\x1b#";
                m_strOut += final;
            }
            return;
        default:
            return; // G2 and G3, 8-bit controls, other encodings: not a VT100's
        }
    }
    if (!intermediates.empty())
        return;
    switch (final) {
    case '7': // DECSC, with the character sets
        m_savedCharsets = m_charsets;
        m_savedCursorVisible = m_modes.cursorVisible;
        break;
    case '8': // DECRC
        m_charsets = m_savedCharsets;
        m_modes.cursorVisible = m_savedCursorVisible;
        break;
    case 'c': { // RIS
        const bool vt100 = m_bVt100;
        m_strOut += "\x1b"
                    "c";
        Flush();
        Reset();
        m_bVt100 = vt100;
        return;
    }
    case '=': // DECKPAM
        m_modes.keypad = true;
        break;
    case '>': // DECKPNM
        m_modes.keypad = false;
        break;
    case 'H': // HTS
        m_bDefaultTabs = false;
        break;
    case 'Z': // DECID: answered as device attributes
        AnswerNow("\x1b[?1;2c");
        return;
    case 'D': // IND
    case 'E': // NEL
    case 'M': // RI
        break;
    default:
        return; // single shifts and the rest: not a VT100's
    }
    m_strOut += '\x1b';
    m_strOut += final;
}

void CVTermGuard::String(char introducer, std::string_view head)
{
    if (introducer == 'P' && head.substr(0, 2) == "$q")
        DECRQSS(head.substr(2));
    // Every other string shows nothing on a VT100 and is dropped.
}

// ---- Control sequences -----------------------------------------------------------------------------

bool CVTermGuard::Control(const CSequenceParser::Csi& csi)
{
    const char inter = csi.Intermediate();
    if (csi.intermediateCount == 0) {
        if (csi.leader == '?') {
            if (csi.final == 'h' || csi.final == 'l')
                return DecPrivateMode(csi, csi.final == 'h');
            if (csi.final == 'n' && csi.Param(0, 0) == 6) {
                CPR(true);
                return false;
            }
        } else if (csi.leader == 0) {
            switch (csi.final) {
            case 'b':
                REP(csi);
                return false;
            case 'n':
                if (csi.Param(0, 0) == 6) {
                    CPR(false);
                    return false;
                }
                break;
            case 'x':
                DECREQTPARM(csi.Param(0, 0));
                return false;
            case 'r':
                DECSTBM(csi);
                return false;
            case 'h':
            case 'l':
                AnsiMode(csi, csi.final == 'h');
                break;
            case 'g': // TBC
            case 'W': // CTC
                m_bDefaultTabs = false;
                break;
            default:
                break;
            }
        }
    } else if (inter == '!' && csi.final == 'p') {
        return false; // DECSTR: not a VT100's, and libvterm 0.1.4 does nothing with it either
    }
    Pass(csi);
    return false;
}

void CVTermGuard::Pass(const CSequenceParser::Csi& csi)
{
    if (!csi.raw.empty()) {
        m_strOut.append(csi.raw);
        return;
    }
    m_strOut += "\x1b[";
    if (csi.leader)
        m_strOut += csi.leader;
    for (int i = 0; i < csi.count; ++i) {
        if (i > 0)
            m_strOut += csi.separators[i];
        if (csi.params[i] >= 0)
            AppendNumber(csi.params[i], m_strOut);
    }
    m_strOut.append(csi.intermediates, static_cast<std::size_t>(csi.intermediateCount));
    m_strOut += csi.final;
}

bool CVTermGuard::DecPrivateMode(const CSequenceParser::Csi& csi, bool set)
{
    CSequenceParser::Csi passed = csi;
    passed.count = 0;
    passed.raw = {};
    int columns = 0;
    bool vt52 = false;
    for (int i = 0; i < csi.count; ++i) {
        const int mode = csi.params[i];
        switch (mode) {
        case 1:
            m_modes.cursorKeys = set;
            break;
        case 2: // DECANM
            vt52 = m_bVt100 && !set;
            continue;
        case 3: // DECCOLM
            if (m_bVt100)
                columns = set ? 132 : 80;
            continue;
        case 5:
            m_modes.reverse = set;
            break;
        case 6:
            m_modes.origin = set;
            break;
        case 7:
            m_modes.autowrap = set;
            break;
        case 25:
            m_modes.cursorVisible = set;
            break;
        default:
            if (mode < 0)
                continue;
            break;
        }
        passed.separators[passed.count] = ';';
        passed.params[passed.count++] = mode;
    }
    if (passed.count > 0)
        Pass(passed);
    if (columns > 0)
        DECCOLM(columns);
    if (!vt52)
        return false;
    m_bVt52 = true;
    m_vt52.Reset();
    m_vt52.SetSize(m_host.HostRows(), m_host.HostColumns());
    m_vt52.SetAlternateKeypad(m_modes.keypad);
    return true; // the rest of the text is VT52
}

void CVTermGuard::AnsiMode(const CSequenceParser::Csi& csi, bool set)
{
    for (int i = 0; i < csi.count; ++i) {
        if (csi.params[i] == 4)
            m_modes.insert = set;
        else if (csi.params[i] == 20)
            m_modes.newline = set;
    }
}

// As a VT100: 0 or left out is the first or last row; a region of less than two rows is ignored.
void CVTermGuard::DECSTBM(const CSequenceParser::Csi& csi)
{
    const int rows = m_host.HostRows();
    const int top = std::max(csi.Param(0, 1), 1);
    int bottom = csi.Param(1, rows);
    if (bottom == 0 || bottom > rows)
        bottom = rows;
    if (bottom <= top)
        return;
    m_nTop = top - 1;
    m_nBottom = bottom == rows ? -1 : bottom;
    m_strOut += "\x1b[";
    AppendNumber(top, m_strOut);
    m_strOut += ';';
    AppendNumber(bottom, m_strOut);
    m_strOut += 'r';
}

void CVTermGuard::CPR(bool dec)
{
    Flush();
    int row = m_host.HostCursorRow();
    if (m_modes.origin)
        row -= m_nTop;
    std::string answer = dec ? "\x1b[?" : "\x1b[";
    AppendNumber(std::max(row, 0) + 1, answer);
    answer += ';';
    AppendNumber(m_host.HostCursorColumn() + 1, answer);
    answer += 'R';
    m_host.Answer(answer);
}

// The answer of a VT100 without parity at 8 bits and 38400 baud, solicited (3) or not (2).
void CVTermGuard::DECREQTPARM(int request)
{
    if (request == 0)
        AnswerNow("\x1b[2;1;1;128;128;1;0x");
    else if (request == 1)
        AnswerNow("\x1b[3;1;1;128;128;1;0x");
}

// As xterm answers: 1 for a setting it reports, 0 for one it does not.
void CVTermGuard::DECRQSS(std::string_view request)
{
    std::string answer;
    if (request == "m") {
        Flush();
        answer = "\x1bP1$r" + m_host.PenParameters() + "m\x1b\\";
    } else if (request == "r") {
        answer = "\x1bP1$r";
        AppendNumber(m_nTop + 1, answer);
        answer += ';';
        AppendNumber(m_nBottom < 0 ? m_host.HostRows() : m_nBottom, answer);
        answer += "r\x1b\\";
    } else {
        answer = "\x1bP0$r\x1b\\";
    }
    AnswerNow(answer);
}

// A new screen of that width, cleared, the cursor at home and the scrolling region the whole screen; the
// modes and the pen stay.
void CVTermGuard::DECCOLM(int cols)
{
    Flush();
    const std::string pen = m_host.PenParameters();
    m_host.Renew(cols);
    m_nTop = 0;
    m_nBottom = -1;
    m_bPrinted = false;
    m_bDefaultTabs = true;
    m_strOut += ModeSequences();
    m_strOut += "\x1b[" + pen + "m";
}

std::string CVTermGuard::ModeSequences() const
{
    std::string out;
    if (m_modes.origin)
        out += "\x1b[?6h";
    if (!m_modes.autowrap)
        out += "\x1b[?7l";
    if (m_modes.newline)
        out += "\x1b[20h";
    if (m_modes.insert)
        out += "\x1b[4h";
    if (m_modes.cursorKeys)
        out += "\x1b[?1h";
    if (m_modes.reverse)
        out += "\x1b[?5h";
    if (!m_modes.cursorVisible)
        out += "\x1b[?25l";
    if (m_modes.keypad)
        out += "\x1b=";
    return out;
}

// libvterm 0.1.4 loops for ever repeating before a first character, or counts beyond the screen.
void CVTermGuard::REP(const CSequenceParser::Csi& csi)
{
    if (!m_bPrinted)
        return;
    const int cells = m_host.HostRows() * m_host.HostColumns();
    m_strOut += "\x1b[";
    AppendNumber(std::clamp(csi.Param(0, 1), 1, cells), m_strOut);
    m_strOut += 'b';
}
