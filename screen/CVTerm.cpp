// The libvterm wrapper: the only file that includes libvterm's header.
#include "screen/CVTerm.h"

#include "screen/CScrollBack.h"

#include <vterm.h>

#include <algorithm>

struct CVTerm::Impl {
    CVTerm* self = nullptr;
    IVTermListener* listener = nullptr;
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    // Set while a key is encoded: what libvterm writes then is the key's code, not an answer.
    bool capturing = false;
    std::string captured;
    // Rows as libvterm hands them out; converted only when they are shown.
    CScrollBack<VTermScreenCell> scrollBack;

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
        VTermColor fg = c.fg;
        VTermColor bg = c.bg;
        out.fgDefault = VTERM_COLOR_IS_DEFAULT_FG(&fg);
        out.bgDefault = VTERM_COLOR_IS_DEFAULT_BG(&bg);
        if (!out.fgDefault) {
            vterm_screen_convert_color_to_rgb(screen, &fg);
            out.fg = (std::uint32_t(fg.rgb.red) << 16) | (std::uint32_t(fg.rgb.green) << 8) | fg.rgb.blue;
        }
        if (!out.bgDefault) {
            vterm_screen_convert_color_to_rgb(screen, &bg);
            out.bg = (std::uint32_t(bg.rgb.red) << 16) | (std::uint32_t(bg.rgb.green) << 8) | bg.rgb.blue;
        }
        return out;
    }

    static int Damage(VTermRect rect, void* user)
    {
        static_cast<Impl*>(user)->listener->OnVTermDamage(rect.start_row, rect.end_row);
        return 1;
    }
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
        p->listener->OnVTermDamage(std::min(pos.row, oldPos.row), std::max(pos.row, oldPos.row) + 1);
        return 1;
    }
    static int SetTermProp(VTermProp prop, VTermValue* value, void* user)
    {
        auto* p = static_cast<Impl*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) {
            p->self->m_bCursorVisible = value->boolean != 0;
            p->listener->OnVTermDamage(0, p->self->m_nRows);
        }
        return 1;
    }
    static int Bell(void* user)
    {
        static_cast<Impl*>(user)->listener->OnVTermBell();
        return 1;
    }
    static int PushLine(int cols, const VTermScreenCell* cells, void* user)
    {
        auto* p = static_cast<Impl*>(user);
        p->scrollBack.Push(cells, static_cast<std::size_t>(cols));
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

CVTerm::CVTerm(int rows, int cols, IVTermListener* listener)
    : m_p(std::make_unique<Impl>())
    , m_nRows(rows)
    , m_nCols(cols)
{
    m_p->self = this;
    m_p->listener = listener;
    Open();
}

CVTerm::~CVTerm()
{
    vterm_free(m_p->vt);
}

void CVTerm::Open()
{
    m_p->vt = vterm_new(m_nRows, m_nCols);
    vterm_set_utf8(m_p->vt, 1);
    vterm_output_set_callback(m_p->vt, &Impl::Output, m_p.get());
    m_p->screen = vterm_obtain_screen(m_p->vt);
    vterm_screen_set_callbacks(m_p->screen,
        m_p->scrollBack.Limit() > 0 ? &Impl::kCallbacks : &Impl::kCallbacksWithoutScrollBack, m_p.get());
    // Scrolls are reported as one damaged region per write, not as a repaint request per line.
    vterm_screen_set_damage_merge(m_p->screen, VTERM_DAMAGE_SCROLL);
    vterm_screen_enable_altscreen(m_p->screen, 1);
    vterm_screen_reset(m_p->screen, 1);
    m_bCursorVisible = true;
}

void CVTerm::Write(std::string_view utf8)
{
    if (utf8.empty())
        return;
    vterm_input_write(m_p->vt, utf8.data(), utf8.size());
    vterm_screen_flush_damage(m_p->screen);
}

// libvterm 0.1.4 does not bring its scroll region and saved cursor onto a smaller screen, and the next
// scroll or line attribute then writes outside its buffers. A new size is therefore a new terminal: the
// screen starts blank in its initial modes (the scroll-back stays). Sizes change with the settings only,
// before a window shows anything.
void CVTerm::SetSize(int rows, int cols)
{
    if (rows == m_nRows && cols == m_nCols)
        return;
    m_nRows = rows;
    m_nCols = cols;
    vterm_free(m_p->vt);
    Open();
    m_p->listener->OnVTermDamage(0, rows);
}

CTermCell CVTerm::Cell(int row, int col) const
{
    if (row < 0) {
        const int i = m_p->scrollBack.Count() + row;
        if (i < 0)
            return {};
        const auto& cells = m_p->scrollBack.Row(i);
        return col >= 0 && col < static_cast<int>(cells.size())
            ? m_p->Convert(cells[static_cast<std::size_t>(col)])
            : CTermCell {};
    }
    VTermScreenCell cell;
    if (row >= m_nRows || col < 0 || col >= m_nCols
        || !vterm_screen_get_cell(m_p->screen, VTermPos { row, col }, &cell))
        return {};
    return m_p->Convert(cell);
}

void CVTerm::SetScrollBackLimit(int rows)
{
    m_p->scrollBack.SetLimit(rows);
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

std::string CVTerm::KeyBytes(Key key)
{
    static constexpr VTermKey kKeys[]
        = { VTERM_KEY_UP, VTERM_KEY_DOWN, VTERM_KEY_RIGHT, VTERM_KEY_LEFT, VTERM_KEY_KP_0, VTERM_KEY_KP_1,
              VTERM_KEY_KP_2, VTERM_KEY_KP_3, VTERM_KEY_KP_4, VTERM_KEY_KP_5, VTERM_KEY_KP_6, VTERM_KEY_KP_7,
              VTERM_KEY_KP_8, VTERM_KEY_KP_9, VTERM_KEY_KP_PERIOD, VTERM_KEY_KP_ENTER, VTERM_KEY_KP_MINUS };
    m_p->captured.clear();
    m_p->capturing = true;
    vterm_keyboard_key(m_p->vt, kKeys[static_cast<int>(key)], VTERM_MOD_NONE);
    m_p->capturing = false;
    return std::move(m_p->captured);
}
