// The VT52 sequences and their ANSI equivalents.
#include "screen/CVt52Translator.h"

#include "screen/ByteGlyphs.h"

#include <algorithm>

namespace {

constexpr char kEsc = '\x1b';

bool ActsOnVt52(unsigned char b)
{
    return b == '\r' || b == '\n' || b == '\b' || b == '\t' || b == '\a';
}

} // namespace

void CVt52Translator::SetSize(int rows, int cols)
{
    m_nRows = rows;
    m_nCols = cols;
}

void CVt52Translator::Reset()
{
    m_state = State::Ground;
    m_bAlternateKeypad = false;
    m_bAnsiRequested = false;
}

std::size_t CVt52Translator::Translate(std::string_view in, std::string& screen, std::string& answer)
{
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char ch = in[i];
        const auto b = static_cast<unsigned char>(ch);
        switch (m_state) {
        case State::Ground:
            if (b == kEsc)
                m_state = State::Escape;
            else if (b >= 0x20 && b < 0x7F)
                screen += ch;
            else if (b >= 0x80 && m_bVt100Mode)
                screen += ch;
            else if (b >= 0x80)
                AppendByteGlyph(b, screen);
            else if (ActsOnVt52(b))
                screen += ch;
            break;
        case State::Escape:
            if (b == kEsc)
                break; // a new sequence begins
            m_state = State::Ground;
            if (ch == 'Y') {
                m_state = State::RowWanted;
            } else if (ch == '<' && m_bVt100Mode) {
                m_bAnsiRequested = true;
                return i + 1;
            } else {
                Escape(ch, screen, answer);
            }
            break;
        case State::RowWanted:
            m_nRowByte = b;
            m_state = State::ColumnWanted;
            break;
        case State::ColumnWanted:
            m_state = State::Ground;
            EscY(m_nRowByte - 32, b - 32, screen);
            break;
        }
    }
    return in.size();
}

void CVt52Translator::Escape(char final, std::string& screen, std::string& answer)
{
    switch (final) {
    case 'A':
        EscA(screen);
        break;
    case 'B':
        EscB(screen);
        break;
    case 'C':
        EscC(screen);
        break;
    case 'D':
        EscD(screen);
        break;
    case 'F':
        EscF(screen);
        break;
    case 'G':
        EscG(screen);
        break;
    case 'H':
        EscH(screen);
        break;
    case 'I':
        EscI(screen);
        break;
    case 'J':
        EscJ(screen);
        break;
    case 'K':
        EscK(screen);
        break;
    case 'Z':
        EscZ(answer);
        break;
    case '=':
        EscEquals();
        break;
    case '>':
        EscGreater();
        break;
    default:
        break; // not a VT52 sequence (ESC < outside a VT100 asks for ANSI mode, which the settings choose)
    }
}

// The ANSI cursor motions stop at the margins, as the VT52 ones do.
void CVt52Translator::EscA(std::string& screen)
{
    screen += "\x1b[A";
}
void CVt52Translator::EscB(std::string& screen)
{
    screen += "\x1b[B";
}
void CVt52Translator::EscC(std::string& screen)
{
    screen += "\x1b[C";
}
void CVt52Translator::EscD(std::string& screen)
{
    screen += "\x1b[D";
}
// The graphics set of a VT100 in VT52 mode is its special graphics set.
void CVt52Translator::EscF(std::string& screen)
{
    screen += "\x1b(0";
}
void CVt52Translator::EscG(std::string& screen)
{
    screen += "\x1b(B";
}
void CVt52Translator::EscH(std::string& screen)
{
    screen += "\x1b[H";
}
void CVt52Translator::EscI(std::string& screen)
{
    screen += "\x1bM";
}
void CVt52Translator::EscJ(std::string& screen)
{
    screen += "\x1b[J";
}
void CVt52Translator::EscK(std::string& screen)
{
    screen += "\x1b[K";
}

// A line outside the screen leaves the cursor on its line; a column beyond the last one is the last one.
void CVt52Translator::EscY(int row, int col, std::string& screen) const
{
    const int column = std::clamp(col, 0, m_nCols - 1) + 1;
    if (row >= 0 && row < m_nRows)
        screen += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column) + 'H';
    else
        screen += "\x1b[" + std::to_string(column) + 'G';
}

// A VT52 identifies itself with ESC / Z.
void CVt52Translator::EscZ(std::string& answer)
{
    answer += "\x1b/Z";
}
