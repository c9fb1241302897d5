// CSequenceParser: splits the text bound for the screen keeper into runs of printable text, C0 controls and
// complete escape, control and string sequences, after the DEC parser that VT100-compatible terminals
// share. A sequence that one read cut in two is kept until its end comes, so what it hands on does not
// depend on where the reads split.
//
// Memory is bounded whatever the input: numeric parameters are clamped as their digits come, a control
// sequence keeps at most kMaxParams parameters and two intermediates (more mark it as too long), and a
// string (DCS, OSC, SOS, PM, APC) keeps only its first kStringHead bytes however long it runs.
//
// Errors: none; malformed sequences are reported as such (Csi::bad) or dropped.
//
// Threads: one thread (the screen's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CSequenceParser {
public:
    static constexpr int kMaxParams = 16;
    static constexpr int kMaxParamValue = 65535;
    static constexpr std::size_t kStringHead = 64;

    // A complete control sequence: CSI, a leader (one of < = > ?), parameters, intermediates, final.
    struct Csi {
        char leader = 0;
        char final = 0;
        int count = 0; // parameters given (an empty one counts once a separator follows it)
        int params[kMaxParams] = {}; // -1: left out
        char separators[kMaxParams] = {}; // before parameter i (i > 0): ';' or ':'
        char intermediates[2] = {};
        int intermediateCount = 0;
        // More than kMaxParams parameters or two intermediates, or parameter bytes after an intermediate
        // or a leader in the middle: nothing a terminal acts on.
        bool bad = false;
        // The sequence's bytes as they came, when they came in one piece with nothing clamped and no
        // control among them; empty otherwise. Valid during the Control call only.
        std::string_view raw;

        // Parameter i, or `fallback` when it is left out or missing.
        int Param(int i, int fallback) const { return i < count && params[i] >= 0 ? params[i] : fallback; }
        char Intermediate() const { return intermediateCount == 1 ? intermediates[0] : 0; }
    };

    // What the sequences go to. Each call reports one item; Csi may ask the parser to stop after it.
    class IHandler {
    public:
        virtual ~IHandler() = default;
        // Printable text: bytes from 0x20 up except DEL (UTF-8 sequences included), never a control.
        virtual void Print(std::string_view text) = 0;
        // A C0 control other than ESC, CAN and SUB, also one that came in the middle of a sequence.
        virtual void Execute(char control) = 0;
        // ESC, up to two intermediates (0x20 to 0x2F) and a final byte (0x30 to 0x7E).
        virtual void Escape(std::string_view intermediates, char final) = 0;
        // true: stop parsing right after this sequence (the rest of the text is for someone else).
        virtual bool Control(const Csi& csi) = 0;
        // A string sequence ended by ST (or BEL for OSC): its introducer ('P' DCS, ']' OSC, 'X' SOS, '^' PM,
        // '_' APC) and its first bytes.
        virtual void String(char introducer, std::string_view head) = 0;
    };

    // Parses text into the handler; returns the bytes taken (all of them unless a Control asked to stop,
    // or with `untilGround` as soon as one item other than text has been handled and the parser is at
    // rest again).
    std::size_t Parse(std::string_view text, IHandler& handler, bool untilGround = false);
    // Back to the ground state; a sequence in progress is dropped.
    void Reset() { m_state = State::Ground; }
    bool InGround() const { return m_state == State::Ground; }

private:
    enum class State {
        Ground,
        Escape, // after ESC
        EscapeIntermediate, // ESC and intermediates
        CsiEntry, // after CSI
        CsiParam,
        CsiIntermediate,
        CsiIgnore, // a malformed sequence, dropped at its final byte
        String, // inside DCS, OSC, SOS, PM or APC
        StringEscape, // ESC inside a string: ST when a backslash follows
    };

    bool Byte(char c, IHandler& handler);
    // Digits and separators of a control sequence, taken in one loop; returns where they end.
    std::size_t CsiParameters(std::string_view text, std::size_t i);
    void EnterCsi();
    void CsiDigit(char c);
    void CsiSeparator(char c);
    void EnterString(char introducer);

    State m_state = State::Ground;
    Csi m_csi;
    const char* m_pByte = nullptr; // the byte Byte() is given, in the text being parsed
    const char* m_pRawStart = nullptr; // the ESC of the sequence in progress, while it stays whole
    bool m_bRawClean = false;
    char m_escIntermediates[2] = {};
    int m_nEscIntermediates = 0;
    bool m_bEscTooLong = false;
    char m_stringIntroducer = 0;
    std::string m_strStringHead;
};
