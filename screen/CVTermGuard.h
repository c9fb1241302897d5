// CVTermGuard: everything from the line passes here on its way to libvterm. Each sequence is parsed
// first (CSequenceParser) and handed on only in a form that libvterm 0.1.4 handles safely; what that
// version gets wrong or does not do as a VT100 does is done here instead.
//
// Kept from libvterm 0.1.4: a control sequence with more than 16 parameters (it writes past its
// argument array), a repeat (REP) before any character was printed or beyond the screen's cells (it
// loops for ever), its own DECRQSS reply (a format that reads an int as a string), string sequences
// (strings cut by a read are answered or not depending on the split), and numbers beyond 65535.
//
// Done here: the character sets (G0 and G1, SO and SI, DEC special graphics with 0x5F blank, the UK set)
// saved and restored with the cursor by DECSC / DECRC; the cursor position report relative to the
// scrolling region in origin mode; DECREQTPARM and DECRQSS answered; and, for the VT100 emulation, DECANM
// (VT52 mode until ESC <) and DECCOLM (a screen of 132 or 80 columns, cleared).
//
// What needs none of that (text, controls, the common control sequences) is handed on as it came, in
// one piece, without being parsed into its parts. Escape sequences that are not a VT100's (single and
// locking shifts, G2 and G3, 8-bit controls) and DECSTR are dropped; libvterm 0.1.4 shows nothing of
// DECSTR either.
//
// Errors: none; what cannot be handled safely is dropped.
//
// Threads: one thread (the screen's). Host calls happen inside Write and Reset.
#pragma once

#include "screen/CSequenceParser.h"
#include "screen/CVt52Translator.h"

#include <string>
#include <string_view>

class IVTermGuardHost {
public:
    virtual ~IVTermGuardHost() = default;
    // Interprets bytes in libvterm now.
    virtual void Interpret(std::string_view bytes) = 0;
    // Bytes that the terminal sends back to the line.
    virtual void Answer(std::string_view bytes) = 0;
    virtual int HostRows() const = 0;
    virtual int HostColumns() const = 0;
    virtual int HostCursorRow() const = 0;
    virtual int HostCursorColumn() const = 0;
    // The pen as SGR parameters, "0" first ("0;1;31").
    virtual std::string PenParameters() const = 0;
    // A blank screen of `cols` columns in libvterm's initial modes; the guard sets its own modes again.
    virtual void Renew(int cols) = 0;
};

class CVTermGuard : private CSequenceParser::IHandler {
public:
    explicit CVTermGuard(IVTermGuardHost& host)
        : m_host(host)
    {
    }

    // Parses the text and has the host interpret what is safe of it.
    void Write(std::string_view utf8);
    // The initial state of a new terminal (libvterm's was made anew).
    void Reset();
    // DECANM and DECCOLM act only in the VT100 emulation.
    void SetVt100(bool on);

    // The screen is in VT52 mode (DECANM reset, no ESC < since): its keys are VT52 keys.
    bool Vt52Mode() const { return m_bVt52; }
    bool Vt52AlternateKeypad() const { return m_vt52.AlternateKeypad(); }
    // No tab stop was set or cleared since the terminal was made: the stops are every 8 columns.
    bool DefaultTabStops() const { return m_bDefaultTabs; }

private:
    enum class Charset { Ascii, Graphics, Uk };
    struct Charsets {
        Charset g[2] = { Charset::Ascii, Charset::Ascii };
        int gl = 0; // 0: G0 (SI), 1: G1 (SO)
    };
    // Modes that a new screen (DECCOLM) keeps.
    struct Modes {
        bool origin = false; // DECOM
        bool autowrap = true; // DECAWM
        bool newline = false; // LNM
        bool insert = false; // IRM
        bool cursorKeys = false; // DECCKM
        bool reverse = false; // DECSCNM
        bool cursorVisible = true; // DECTCEM
        bool keypad = false; // DECKPAM
    };

    void Print(std::string_view text) override;
    void Execute(char control) override;
    void Escape(std::string_view intermediates, char final) override;
    bool Control(const CSequenceParser::Csi& csi) override;
    void String(char introducer, std::string_view head) override;

    // Handlers named after the sequences they carry out.
    bool DecPrivateMode(const CSequenceParser::Csi& csi, bool set);
    void AnsiMode(const CSequenceParser::Csi& csi, bool set);
    void DECSTBM(const CSequenceParser::Csi& csi);
    void CPR(bool dec);
    void DECREQTPARM(int request);
    void DECRQSS(std::string_view request);
    void DECCOLM(int cols);
    void REP(const CSequenceParser::Csi& csi);
    void Designate(int set, char final);

    std::size_t PlainPrefix(std::string_view text);
    static bool PassesUnchanged(char final);
    void Pass(const CSequenceParser::Csi& csi);
    void Flush();
    void AnswerNow(const std::string& bytes);
    std::string ModeSequences() const;

    IVTermGuardHost& m_host;
    CSequenceParser m_parser;
    CVt52Translator m_vt52;
    std::string m_strOut; // what libvterm is to interpret next
    std::string m_strVt52Out;
    std::string m_strAnswer;
    Charsets m_charsets;
    Charsets m_savedCharsets;
    bool m_savedCursorVisible = true; // libvterm saves the cursor's visibility with it
    Modes m_modes;
    int m_nTop = 0; // the scrolling region, 0-based, as libvterm keeps it
    int m_nBottom = -1; // -1: the last row
    bool m_bPrinted = false;
    bool m_bDefaultTabs = true;
    bool m_bVt100 = false;
    bool m_bVt52 = false;
};
