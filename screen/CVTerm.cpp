// The libvterm wrapper: the only file that includes libvterm's header.
#include "screen/CVTerm.h"

#include "screen/CScrollBack.h"

#include <vterm.h>

#include <algorithm>
#include <vector>

// Adapts libvterm to CVTerm and its listener. Text given to Write goes through m_guard, which
// reaches libvterm through the IVTermGuardHost methods below; libvterm then calls the static
// callbacks with the Impl as `user`, and these turn its events into listener calls and rows for
// the scroll-back. Cell, RowSize and the cursor methods read libvterm's present state on demand. A
// terminal is never resized in place: Renew and SetSize free it and call Open for a new one, while
// the scroll-back, held outside libvterm, lives on.
struct CVTerm::Impl : IVTermGuardHost {
    CVTerm* self = nullptr;
    IVTermListener* listener = nullptr;
    // Owned here and replaced by Renew and SetSize, so no copy of this pointer may be kept across
    // them.
    VTerm* vt = nullptr;
    // Belongs to `vt` and goes with it; Open fetches it again for each new terminal.
    VTermScreen* screen = nullptr;
    // Set while a key is encoded: what libvterm writes then is the key's code, not an answer.
    bool capturing = false;
    std::string captured;
    CScrollBack scrollBack;
    std::vector<CTermCell> pushed; // a row on its way into the scroll-back, kept for its memory

    // Takes the colour by value because the conversion rewrites it in place. The result is
    // 0xRRGGBB: red 0x12, green 0x34, blue 0x56 give 0x123456.
    static std::uint32_t Rgb(VTermScreen* screen, VTermColor color)
    {
        vterm_screen_convert_color_to_rgb(screen, &color);
        return (std::uint32_t(color.rgb.red) << 16) | (std::uint32_t(color.rgb.green) << 8) | color.rgb.blue;
    }

    CTermCell Convert(const VTermScreenCell& c) const
    {
        CTermCell out;
        // 0 is an erased cell, (uint32_t)-1 the right half of a wide character.
        out.ch = c.chars[0] && c.chars[0] != static_cast<uint32_t>(-1) ? static_cast<char32_t>(c.chars[0])
                                                                       : U' ';
        out.bold = c.attrs.bold;
        out.underline = c.attrs.underline != VTERM_UNDERLINE_OFF;
        out.italic = c.attrs.italic;
        out.reverse = c.attrs.reverse;
        // A default colour is kept as a flag and leaves fg or bg at its initial value, so the
        // flags must be looked at before the colours.
        out.fgDefault = VTERM_COLOR_IS_DEFAULT_FG(&c.fg);
        out.bgDefault = VTERM_COLOR_IS_DEFAULT_BG(&c.bg);
        if (!out.fgDefault)
            out.fg = Rgb(screen, c.fg);
        if (!out.bgDefault)
            out.bg = Rgb(screen, c.bg);
        return out;
    }

    // True only for a cell that would show nothing: a space with a coloured background, an
    // underline or reverse video is visible and must stay in the row.
    static bool IsBlank(const VTermScreenCell& c)
    {
        return (c.chars[0] == 0 || c.chars[0] == ' ') && VTERM_COLOR_IS_DEFAULT_FG(&c.fg)
            && VTERM_COLOR_IS_DEFAULT_BG(&c.bg) && !c.attrs.bold && !c.attrs.underline && !c.attrs.italic
            && !c.attrs.reverse;
    }

    // ---- IVTermGuardHost ---------------------------------------------------------------------------
    void Interpret(std::string_view bytes) override { vterm_input_write(vt, bytes.data(), bytes.size()); }
    // Goes straight to the listener and ignores `capturing`, unlike what libvterm itself writes
    // through Output.
    void Answer(std::string_view bytes) override { listener->OnVTermOutput(bytes); }
    int HostRows() const override { return self->m_nRows; }
    int HostColumns() const override { return self->m_nCols; }
    int HostCursorRow() const override { return self->CursorRow(); }
    int HostCursorColumn() const override { return self->CursorColumn(); }
    std::string PenParameters() const override;
    // Changes the width by starting a new terminal. Unlike SetSize it does not reset m_guard, and
    // it tells the listener of the resize.
    void Renew(int cols) override
    {
        // Merged damage still pending would be lost with the old terminal, so it is reported
        // first.
        vterm_screen_flush_damage(screen);
        // Must come before Open, which creates the terminal from this field, and before
        // OnVTermResized, whose receiver may ask for the new width.
        self->m_nCols = cols;
        vterm_free(vt);
        self->Open();
        listener->OnVTermResized();
        listener->OnVTermDamage(0, self->m_nRows);
    }

    // ---- libvterm's callbacks ----------------------------------------------------------------------
    static int Damage(VTermRect rect, void* user)
    {
        static_cast<Impl*>(user)->listener->OnVTermDamage(rect.start_row, rect.end_row);
        return 1;
    }
    // Reports the rows of source and destination as one range: rows 1 to 24 moved to 0 to 23 give
    // 0 to 24. Returning 1 tells libvterm the move is dealt with; otherwise it would report the
    // destination as damage too.
    static int MoveRect(VTermRect dest, VTermRect src, void* user)
    {
        static_cast<Impl*>(user)->listener->OnVTermDamage(
            std::min(dest.start_row, src.start_row), std::max(dest.end_row, src.end_row));
        return 1;
    }
    static int MoveCursor(VTermPos pos, VTermPos oldPos, int visible, void* user)
    {
        auto* p = static_cast<Impl*>(user);
        p->self->m_bCursorVisible = visible != 0;
        // Both the row the cursor left and the one it reached need painting. The end row is
        // exclusive, hence the + 1: from row 5 to row 2 gives 2 to 6.
        p->listener->OnVTermDamage(std::min(pos.row, oldPos.row), std::max(pos.row, oldPos.row) + 1);
        return 1;
    }
    static int SetTermProp(VTermProp prop, VTermValue* value, void* user)
    {
        auto* p = static_cast<Impl*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) {
            p->self->m_bCursorVisible = value->boolean != 0;
            p->listener->OnVTermDamage(0, p->self->m_nRows);
        } else if (prop == VTERM_PROP_REVERSE) {
            p->listener->OnVTermDamage(0, p->self->m_nRows);
        }
        return 1;
    }
    static int Bell(void* user)
    {
        static_cast<Impl*>(user)->listener->OnVTermBell();
        return 1;
    }
    // Gets the row that is leaving the top of the screen. Of an 80-column row reading "ls" only
    // two cells are stored; a wholly blank row is still pushed, with no cells, so that the row
    // count stays right.
    static int PushLine(int cols, const VTermScreenCell* cells, void* user)
    {
        auto* p = static_cast<Impl*>(user);
        // Blanks at the row's end are not kept; they are not converted either.
        while (cols > 0 && IsBlank(cells[cols - 1]))
            --cols;
        p->pushed.resize(static_cast<std::size_t>(std::max(cols, 0)));
        for (int c = 0; c < cols; ++c)
            p->pushed[static_cast<std::size_t>(c)] = p->Convert(cells[c]);
        p->scrollBack.Push(p->pushed.data(), p->pushed.size());
        // Comes after Push, so the listener already finds the row in the scroll-back.
        p->listener->OnVTermScrollOut();
        return 1;
    }
    static void Output(const char* bytes, std::size_t len, void* user)
    {
        auto* p = static_cast<Impl*>(user);
        if (p->capturing)
            p->captured.append(bytes, len);
        else
            p->listener->OnVTermOutput(std::string_view(bytes, len));
    }

    // libvterm keeps the pointer to this table rather than a copy, so it needs static storage.
    static constexpr VTermScreenCallbacks kCallbacks = {
        .damage = &Damage,
        .moverect = &MoveRect,
        .movecursor = &MoveCursor,
        .settermprop = &SetTermProp,
        .bell = &Bell,
        .resize = nullptr,
        .sb_pushline = &PushLine,
        .sb_popline = nullptr,
    };
    // Without scroll-back libvterm need not copy out every row that leaves the screen.
    static constexpr VTermScreenCallbacks kCallbacksWithoutScrollBack = {
        .damage = &Damage,
        .moverect = &MoveRect,
        .movecursor = &MoveCursor,
        .settermprop = &SetTermProp,
        .bell = &Bell,
        .resize = nullptr,
        .sb_pushline = nullptr,
        .sb_popline = nullptr,
    };
};

namespace {

// Appends the SGR parameters that select a colour, each with a leading ';', so `out` must already
// hold one. Foreground index 1 gives ;31, index 9 gives ;91 (30 + 60 + 9 - 8) and index 200 gives
// ;38;5;200; for a background the same indexes give ;41, ;101 and ;48;5;200. A default colour adds
// nothing.
void AppendColour(const VTermColor& c, bool foreground, std::string& out)
{
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c))
        return;
    const int base = foreground ? 30 : 40;
    if (VTERM_COLOR_IS_INDEXED(&c)) {
        const int index = c.indexed.idx;
        if (index < 8)
            out += ';' + std::to_string(base + index);
        else if (index < 16)
            out += ';' + std::to_string(base + 60 + index - 8);
        else
            out += ';' + std::to_string(base + 8) + ";5;" + std::to_string(index);
    } else {
        out += ';' + std::to_string(base + 8) + ";2;" + std::to_string(c.rgb.red) + ';'
            + std::to_string(c.rgb.green) + ';' + std::to_string(c.rgb.blue);
    }
}

} // namespace

// Describes the current pen as SGR parameters. The leading 0 clears every attribute, so only those
// that are set need to follow: bold red text gives 0;1;31.
std::string CVTerm::Impl::PenParameters() const
{
    VTermState* state = vterm_obtain_state(vt);
    VTermValue v;
    std::string out = "0";
    const auto flag = [&](VTermAttr attr, const char* code) {
        if (vterm_state_get_penattr(state, attr, &v) && v.boolean)
            out += code;
    };
    flag(VTERM_ATTR_BOLD, ";1");
    flag(VTERM_ATTR_ITALIC, ";3");
    // Underline is a number, not a boolean, as it has several styles; each of them becomes the
    // plain 4.
    if (vterm_state_get_penattr(state, VTERM_ATTR_UNDERLINE, &v) && v.number)
        out += ";4";
    flag(VTERM_ATTR_BLINK, ";5");
    flag(VTERM_ATTR_REVERSE, ";7");
    flag(VTERM_ATTR_STRIKE, ";9");
    if (vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &v))
        AppendColour(v.color, true, out);
    if (vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &v))
        AppendColour(v.color, false, out);
    return out;
}

CVTerm::CVTerm(int rows, int cols, IVTermListener* listener)
    : m_p(std::make_unique<Impl>())
    , m_nRows(rows)
    , m_nCols(cols)
    , m_guard(*m_p)
{
    // Both pointers must be set before Open, because its reset already runs callbacks that use
    // them.
    m_p->self = this;
    m_p->listener = listener;
    Open();
}

CVTerm::~CVTerm()
{
    vterm_free(m_p->vt);
}

// Creates a terminal from m_nRows, m_nCols and the scroll-back limit. It frees nothing: whoever
// replaces a terminal must free the old one first.
void CVTerm::Open()
{
    m_p->vt = vterm_new(m_nRows, m_nCols);
    vterm_set_utf8(m_p->vt, 1);
    vterm_output_set_callback(m_p->vt, &Impl::Output, m_p.get());
    m_p->screen = vterm_obtain_screen(m_p->vt);
    // Set before the reset below, so that the initial properties reach SetTermProp.
    vterm_screen_set_callbacks(m_p->screen,
        m_p->scrollBack.Limit() > 0 ? &Impl::kCallbacks : &Impl::kCallbacksWithoutScrollBack, m_p.get());
    // Scrolls are reported as one damaged region per write, not as a repaint request per line.
    vterm_screen_set_damage_merge(m_p->screen, VTERM_DAMAGE_SCROLL);
    vterm_screen_enable_altscreen(m_p->screen, 1);
    // A new screen must be reset before it is used; 1 asks for a hard reset.
    vterm_screen_reset(m_p->screen, 1);
    m_bCursorVisible = true;
}

void CVTerm::Write(std::string_view utf8)
{
    if (utf8.empty())
        return;
    m_guard.Write(utf8);
    // With merged damage libvterm holds reports back; without this flush the listener might not
    // hear of the last changes until a later write.
    vterm_screen_flush_damage(m_p->screen);
}

// libvterm 0.1.4 does not bring its scroll region and saved cursor onto a smaller screen, and the next
// scroll or line attribute then writes outside its buffers. A new size is therefore a new terminal: the
// screen starts blank in its initial modes (the scroll-back stays). Sizes change with the settings only,
// before a window shows anything, and with DECCOLM, which clears the screen anyway.
void CVTerm::SetSize(int rows, int cols)
{
    // An unchanged size returns early, which also keeps the screen's contents from being blanked.
    if (rows == m_nRows && cols == m_nCols)
        return;
    m_nRows = rows;
    m_nCols = cols;
    vterm_free(m_p->vt);
    Open();
    // The guard starts over with the new terminal, so nothing it tracked for the freed one carries
    // across.
    m_guard.Reset();
    m_p->listener->OnVTermDamage(0, rows);
}

CTermCell CVTerm::Cell(int row, int col) const
{
    if (row < 0) {
        // Row -1 is the newest row kept. With 100 rows, -1 gives index 99 and -100 gives index 0;
        // -101 falls before the oldest and yields an empty cell.
        const int i = m_p->scrollBack.Count() + row;
        return i < 0 ? CTermCell {} : m_p->scrollBack.Cell(i, col);
    }
    VTermScreenCell cell;
    if (row >= m_nRows || col < 0 || col >= m_nCols
        || !vterm_screen_get_cell(m_p->screen, VTermPos { row, col }, &cell))
        return {};
    return m_p->Convert(cell);
}

CVTerm::LineSize CVTerm::RowSize(int row) const
{
    if (row < 0 || row >= m_nRows)
        return LineSize::Single;
    const VTermLineInfo* info = vterm_state_get_lineinfo(vterm_obtain_state(m_p->vt), row);
    // Height counts only on a double-width row, so a row of single width is Single whatever its
    // doubleheight says.
    if (!info || !info->doublewidth)
        return LineSize::Single;
    switch (info->doubleheight) {
    case 1:
        return LineSize::DoubleTop;
    case 2:
        return LineSize::DoubleBottom;
    default:
        return LineSize::DoubleWidth;
    }
}

void CVTerm::SetScrollBackLimit(int rows)
{
    m_p->scrollBack.SetLimit(rows);
    // Swaps the callback table on the running terminal, making the same choice as Open, so rows
    // start or stop being pushed at once.
    vterm_screen_set_callbacks(
        m_p->screen, rows > 0 ? &Impl::kCallbacks : &Impl::kCallbacksWithoutScrollBack, m_p.get());
}

int CVTerm::ScrollBackLimit() const
{
    return m_p->scrollBack.Limit();
}

int CVTerm::ScrollBackCount() const
{
    return m_p->scrollBack.Count();
}

int CVTerm::CursorRow() const
{
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(m_p->vt), &pos);
    return pos.row;
}

int CVTerm::CursorColumn() const
{
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(m_p->vt), &pos);
    return pos.col;
}

// Lets libvterm encode the key in its current modes and catches the bytes in Output, which runs
// before vterm_keyboard_key returns. A key for which libvterm writes nothing gives an empty
// string.
std::string CVTerm::KeyBytes(Key key)
{
    // Indexed by the value of Key, so the order here must match that enumeration exactly.
    static constexpr VTermKey kKeys[] = { VTERM_KEY_UP, VTERM_KEY_DOWN, VTERM_KEY_RIGHT, VTERM_KEY_LEFT,
        VTERM_KEY_KP_0, VTERM_KEY_KP_1, VTERM_KEY_KP_2, VTERM_KEY_KP_3, VTERM_KEY_KP_4, VTERM_KEY_KP_5,
        VTERM_KEY_KP_6, VTERM_KEY_KP_7, VTERM_KEY_KP_8, VTERM_KEY_KP_9, VTERM_KEY_KP_PERIOD,
        VTERM_KEY_KP_ENTER, VTERM_KEY_KP_MINUS, VTERM_KEY_HOME, VTERM_KEY_END, VTERM_KEY_PAGEUP,
        VTERM_KEY_PAGEDOWN, VTERM_KEY_INS, VTERM_KEY_DEL, VTERM_KEY_ENTER };
    // The move at the end leaves this string in an unspecified state, so each call clears it
    // first.
    m_p->captured.clear();
    m_p->capturing = true;
    vterm_keyboard_key(m_p->vt, kKeys[static_cast<int>(key)], VTERM_MOD_NONE);
    m_p->capturing = false;
    return std::move(m_p->captured);
}
