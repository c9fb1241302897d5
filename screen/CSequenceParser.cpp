// The DEC parser: ground, escape, control sequences and strings, with bounded memory.
#include "screen/CSequenceParser.h"

#include <algorithm>

namespace {

constexpr char kEsc = '\x1b';
constexpr char kCan = '\x18';
constexpr char kSub = '\x1a';
constexpr char kBel = '\x07';
constexpr char kDel = '\x7f';

// Bytes from 0x80 up count as printable, so UTF-8 text stays inside one run.
bool IsPrintable(unsigned char b)
{
    return b >= 0x20 && b != 0x7F;
}

bool IsIntermediate(unsigned char b)
{
    return b >= 0x20 && b <= 0x2F;
}

} // namespace

// Returns how many bytes were taken, which is less than the whole text when the handler asks to
// stop or untilGround is met. The state lives in members, so a sequence cut between two texts
// resumes with the next call.
std::size_t CSequenceParser::Parse(std::string_view text, IHandler& handler, bool untilGround)
{
    std::size_t i = 0;
    while (i < text.size()) {
        if (m_state == State::Ground) {
            // The common case: a run of text handed on in one piece.
            std::size_t end = i;
            while (end < text.size() && IsPrintable(static_cast<unsigned char>(text[end])))
                ++end;
            if (end > i) {
                handler.Print(text.substr(i, end - i));
                i = end;
                continue;
            }
        }
        // Set before the index moves on, since Byte needs the address of its own byte to mark
        // where a raw sequence starts and ends.
        m_pByte = text.data() + i;
        // The index has already passed the byte, so after a stop the caller resumes behind the
        // final byte of the sequence.
        if (Byte(text[i++], handler))
            break;
        // Takes digits and semicolons in a tight loop; a colon or anything else goes back through
        // Byte.
        if (m_state == State::CsiEntry || m_state == State::CsiParam)
            i = CsiParameters(text, i);
        // Runs of text skip this test by the continue above, so "ab" and CR are taken together and
        // parsing stops after the CR.
        if (untilGround && m_state == State::Ground)
            break;
    }
    // A sequence that goes on in the next text is handed on rebuilt from its parts.
    if (m_state != State::Ground)
        m_pRawStart = nullptr;
    return i;
}

std::size_t CSequenceParser::CsiParameters(std::string_view text, std::size_t i)
{
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            CsiDigit(c);
        else if (c == ';')
            CsiSeparator(c);
        else
            break;
        // Leaving CsiEntry even for a lone separator makes a leader byte after it invalid.
        m_state = State::CsiParam;
    }
    return i;
}

// One byte outside a run of text; true when the handler asked to stop.
bool CSequenceParser::Byte(char c, IHandler& handler)
{
    const auto b = static_cast<unsigned char>(c);
    // Inside strings, controls are part of the string (or end it).
    if (m_state == State::String || m_state == State::StringEscape) {
        if (m_state == State::StringEscape) {
            // ESC and a backslash form the string terminator; only now is the collected string
            // reported.
            if (c == '\\') {
                m_state = State::Ground;
                handler.String(m_stringIntroducer, m_strStringHead);
                return false;
            }
            // ESC and something else: the string is abandoned and a new sequence begins.
            m_state = State::Escape;
            m_nEscIntermediates = 0;
            m_bEscTooLong = false;
            m_pRawStart = nullptr;
            // The state is already Escape, so this call goes one level deep and treats the byte as
            // the one following ESC. The raw start stays null because the address of that ESC was
            // not kept.
            return Byte(c, handler);
        }
        if (c == kEsc) {
            m_state = State::StringEscape;
        } else if (c == kCan || c == kSub) {
            // A cancelled string is dropped without a call to the handler.
            m_state = State::Ground;
        } else if (c == kBel && m_stringIntroducer == ']') {
            // BEL ends only strings opened by ']'; in the other kinds it is stored like any other
            // byte.
            m_state = State::Ground;
            handler.String(m_stringIntroducer, m_strStringHead);
        } else if (m_strStringHead.size() < kStringHead) {
            m_strStringHead += c;
        }
        return false;
    }
    // Controls act in every other state; ESC starts over, CAN and SUB cancel.
    if (c == kEsc) {
        m_state = State::Escape;
        m_nEscIntermediates = 0;
        m_bEscTooLong = false;
        m_pRawStart = m_pByte;
        m_bRawClean = m_pByte != nullptr;
        return false;
    }
    if (c == kCan || c == kSub) {
        m_state = State::Ground;
        return false;
    }
    // A control inside a sequence acts at once and leaves the state alone, so the sequence goes on
    // after it. The raw bytes would then contain the control, so they are no longer offered.
    if (b < 0x20) {
        m_bRawClean = false;
        handler.Execute(c);
        return false;
    }
    if (c == kDel) {
        m_bRawClean = false;
        return false;
    }

    switch (m_state) {
    case State::Ground:
        handler.Print(std::string_view(&c, 1)); // only reached for single bytes; Parse takes runs
        return false;
    case State::Escape:
    case State::EscapeIntermediate:
        // A third intermediate does not fit the array; the sequence is still read to its final
        // byte but not reported.
        if (IsIntermediate(b)) {
            if (m_nEscIntermediates < 2)
                m_escIntermediates[m_nEscIntermediates++] = c;
            else
                m_bEscTooLong = true;
            m_state = State::EscapeIntermediate;
            return false;
        }
        if (m_state == State::Escape) {
            switch (c) {
            case '[':
                EnterCsi();
                return false;
            case 'P':
            case ']':
            case 'X':
            case '^':
            case '_':
                EnterString(c);
                return false;
            default:
                break;
            }
        }
        m_state = State::Ground;
        if (b < 0x7F && !m_bEscTooLong)
            handler.Escape(
                std::string_view(m_escIntermediates, static_cast<std::size_t>(m_nEscIntermediates)), c);
        return false;
    case State::CsiEntry:
        // Accepted only directly after the '[', because every parameter byte moves the state to
        // CsiParam.
        if (c == '<' || c == '=' || c == '>' || c == '?') {
            m_csi.leader = c;
            m_state = State::CsiParam;
            return false;
        }
        [[fallthrough]];
    case State::CsiParam:
        // Digits get here only as the first byte of a new text; otherwise CsiParameters has
        // already taken them.
        if (c >= '0' && c <= '9') {
            CsiDigit(c);
            m_state = State::CsiParam;
            return false;
        }
        if (c == ';' || c == ':') {
            CsiSeparator(c);
            m_state = State::CsiParam;
            return false;
        }
        if (b >= 0x3C && b <= 0x3F) { // a leader byte after the start
            m_csi.bad = true;
            m_state = State::CsiIgnore;
            return false;
        }
        [[fallthrough]];
    case State::CsiIntermediate:
        if (IsIntermediate(b)) {
            if (m_csi.intermediateCount < 2)
                m_csi.intermediates[m_csi.intermediateCount++] = c;
            else
                m_csi.bad = true;
            m_state = State::CsiIntermediate;
            return false;
        }
        // No need to set bad: CsiIgnore swallows everything up to the final byte and never calls
        // the handler.
        if (b >= 0x30 && b <= 0x3F) { // parameter bytes after an intermediate
            m_state = State::CsiIgnore;
            return false;
        }
        m_state = State::Ground;
        m_csi.final = c;
        if (m_csi.bad)
            return false;
        // The raw view needs the whole sequence within one text, with no control or DEL inside and
        // no clamped parameter. It includes the final byte, so ESC [ 3 1 m gives five bytes, and
        // it points into the text given to Parse.
        if (m_pRawStart && m_bRawClean && m_pByte)
            m_csi.raw = std::string_view(m_pRawStart, static_cast<std::size_t>(m_pByte + 1 - m_pRawStart));
        return handler.Control(m_csi);
    case State::CsiIgnore:
        if (b >= 0x40 && b <= 0x7E)
            m_state = State::Ground;
        return false;
    case State::String:
    case State::StringEscape:
        break; // handled above
    }
    return false;
}

void CSequenceParser::EnterCsi()
{
    m_state = State::CsiEntry;
    // Parameters and separators are written as they come; only the counts start over.
    m_csi.leader = 0;
    m_csi.count = 0;
    m_csi.intermediateCount = 0;
    m_csi.bad = false;
    m_csi.raw = {};
}

void CSequenceParser::CsiDigit(char c)
{
    if (m_csi.bad)
        return;
    // The first parameter comes into being with its first digit or separator, so ESC [ m reports
    // none and ESC [ ; m reports two omitted ones.
    if (m_csi.count == 0) {
        m_csi.count = 1;
        m_csi.params[0] = -1;
    }
    int& p = m_csi.params[m_csi.count - 1];
    // -1 marks a parameter without digits and counts as 0 here: "31" goes from -1 to 3 to 31,
    // while "0" gives 0 and stays distinct from an omitted one. Clamping after each digit keeps
    // the next multiplication bounded.
    const int value = std::max(p, 0) * 10 + (c - '0');
    if (value > kMaxParamValue)
        m_bRawClean = false;
    p = std::min(value, kMaxParamValue);
}

void CSequenceParser::CsiSeparator(char c)
{
    if (m_csi.bad)
        return;
    if (m_csi.count == 0) {
        m_csi.count = 1;
        m_csi.params[0] = -1;
    }
    if (m_csi.count == kMaxParams) {
        m_csi.bad = true; // a seventeenth parameter
        return;
    }
    // The separator is stored under the index of the parameter it precedes: "4:3" gives parameters
    // 4 and 3 with ':' at index 1. Index 0 is never written.
    m_csi.separators[m_csi.count] = c;
    m_csi.params[m_csi.count++] = -1;
}

void CSequenceParser::EnterString(char introducer)
{
    m_state = State::String;
    m_stringIntroducer = introducer;
    // Must be emptied here, since an abandoned or cancelled string leaves its bytes behind.
    m_strStringHead.clear();
}
